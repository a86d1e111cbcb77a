#include "platform/files/FileFacts.h"

#include "platform/files/MacFile.h"

namespace kestora::platform {

namespace {

thread_local FileFactsPass *t_current = nullptr;

} // namespace

FileFactsPass::FileFactsPass()
    : m_outer(t_current)
    , m_macOSXFolders(std::make_unique<MacOSXFolderCache>())
    , m_folderResolutions([this](const QString &path, bool *isLink) {
        const ItemStatus &item = itemStatus(path);
        *isLink = item.error == 0 && S_ISLNK(item.status.st.st_mode);
        return item.error == 0;
    })
{
    // A pass inside a pass adds nothing: the outer one keeps the facts until it ends.
    if (!m_outer)
        t_current = this;
}

FileFactsPass::~FileFactsPass()
{
    if (!m_outer)
        t_current = nullptr;
}

FileFactsPass *FileFactsPass::current()
{
    return t_current;
}

FileFactsPass::PathFacts &FileFactsPass::facts(const QString &path)
{
    if (m_last && m_lastPath == path)
        return *m_last;
    PathFacts *&record = m_byPath[path];
    if (!record)
        record = &m_records.emplace_back();
    m_lastPath = path;
    m_last = record;
    return *record;
}

const FileFactsPass::ItemStatus &FileFactsPass::itemStatus(const QString &path)
{
    return itemStatus(facts(path), path);
}

const FileFactsPass::ItemStatus &FileFactsPass::itemStatus(PathFacts &facts, const QString &path)
{
    if (!facts.item) {
        ItemStatus item;
        item.error = posix::status(path, false, &item.status);
        facts.item = item;
    }
    return *facts.item;
}

} // namespace kestora::platform
