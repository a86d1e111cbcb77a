#pragma once

// A search for files by their exact name, in the manner of a Spotlight file-name query: the name
// to find, the scopes to look in (the home folder, the computer's local file systems, network
// mounts) and whether the search has been started.
//
// The name is taken literally: no character of it is a wildcard or an operator, so a name holding
// "*" or "\"" finds only files of exactly that name. queryText() gives the query in Spotlight's
// text form (for display and logs), with every backslash and double quote escaped.
//
// A FileSearch is made, scoped, started and dropped on the main thread.

#include <QList>
#include <QString>

namespace kestora::platform {

class FileSearch {
public:
    enum class Scope { Home, Computer, Network };

    explicit FileSearch(const QString &fileName);
    FileSearch(const FileSearch &) = delete;
    FileSearch &operator=(const FileSearch &) = delete;
    ~FileSearch();

    // The exact file name searched for.
    const QString &fileName() const { return m_fileName; }
    // `kMDItemFSName == "NAME"`, with every \ and " of NAME preceded by a \.
    QString queryText() const { return queryTextForFileName(m_fileName); }
    static QString queryTextForFileName(const QString &fileName);

    // The scopes the search looks in; none until set.
    void setSearchScopes(const QList<Scope> &scopes);
    const QList<Scope> &searchScopes() const { return m_scopes; }

    // Whether the search has been started and not stopped since. The walk of the scopes and the
    // delivery of results belong to the locate sheet's search runner, which drives this state.
    bool isStarted() const { return m_started; }
    void start();
    void stop();

private:
    QString m_fileName;
    QList<Scope> m_scopes;
    bool m_started = false;
};

} // namespace kestora::platform
