#include "platform/files/FileSearch.h"

namespace kestora::platform {

FileSearch::FileSearch(const QString &fileName) : m_fileName(fileName) {}

FileSearch::~FileSearch() = default;

QString FileSearch::queryTextForFileName(const QString &fileName)
{
    QString escaped;
    escaped.reserve(fileName.size() + 8);
    for (const QChar c : fileName) {
        if (c == u'\\' || c == u'"')
            escaped += u'\\';
        escaped += c;
    }
    return QStringLiteral("kMDItemFSName == \"") + escaped + u'"';
}

void FileSearch::setSearchScopes(const QList<Scope> &scopes)
{
    m_scopes = scopes;
}

void FileSearch::start()
{
    m_started = true;
}

void FileSearch::stop()
{
    m_started = false;
}

} // namespace kestora::platform
