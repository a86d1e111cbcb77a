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

const FileFactsPass::Existence *FileFactsPass::existence(const QString &path) const
{
    const auto found = m_existence.constFind(path);
    return found == m_existence.cend() ? nullptr : &found.value();
}

void FileFactsPass::setExistence(const QString &path, Existence existence)
{
    m_existence.insert(path, existence);
}

const FileFactsPass::ItemStatus &FileFactsPass::itemStatus(const QString &path)
{
    auto found = m_itemStatus.find(path);
    if (found == m_itemStatus.end()) {
        ItemStatus item;
        item.error = posix::status(path, false, &item.status);
        found = m_itemStatus.insert(path, item);
    }
    return found.value();
}

const MacFile::Facts *FileFactsPass::macFacts(const QString &path) const
{
    const auto found = m_macFacts.constFind(path);
    return found == m_macFacts.cend() ? nullptr : &found.value();
}

void FileFactsPass::setMacFacts(const QString &path, const MacFile::Facts &facts)
{
    m_macFacts.insert(path, facts);
}

} // namespace kestora::platform
