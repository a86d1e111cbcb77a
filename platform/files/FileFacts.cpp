#include "platform/files/FileFacts.h"

#include "platform/files/MacFile.h"

namespace kestora::platform {

namespace {

thread_local FileFactsPass *t_current = nullptr;

} // namespace

FileFactsPass::FileFactsPass()
    : m_outer(t_current)
    , m_macOSXFolders(std::make_unique<MacOSXFolderCache>())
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

} // namespace kestora::platform
