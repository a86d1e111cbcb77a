#pragma once

// A search for files by their exact name, in the manner of a Spotlight file-name query: the name
// to find, the scopes to look in (the home folder, the computer's local file systems, network
// mounts), and the live results.
//
// The name is taken literally: no character of it is a wildcard or an operator, so a name holding
// "*" or "\"" finds only files of exactly that name. queryText() gives the query in Spotlight's
// text form (for display and logs), with every backslash and double quote escaped.
//
// Hits come from two sources: the plocate index when one is installed (fast, but it knows only
// what its last update saw) and a parallel walk of the scopes on the shared walker pool (finds
// what the index missed). A hit is a regular file, or a link to one; a file seen twice (a bind
// mount, or both sources) is listed once.
//
// A FileSearch lives on the main thread and reports there, with itself as argument: progress and
// updates at most every 100 ms, then one finish; nothing after that, nor after stop(). Its walkers
// share only a state block with it, so dropping a search never waits for one (a walker may sit in
// a hung mount).

#include "platform/files/SearchScopes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <dirent.h>

class QTimer;

namespace kestora::platform {

struct FileSearchState;

class FileSearch : public QObject {
    Q_OBJECT
public:
    using Scope = SearchScopes::Scope;
    // Opens a folder for reading; the seam through which tests make a folder unreadable.
    using DirectoryOpener = std::function<DIR *(const QByteArray &path)>;

    explicit FileSearch(const QString &fileName, QObject *parent = nullptr);
    FileSearch(const FileSearch &) = delete;
    FileSearch &operator=(const FileSearch &) = delete;
    ~FileSearch() override;

    // The exact file name searched for.
    const QString &fileName() const { return m_fileName; }
    // `kMDItemFSName == "NAME"`, with every \ and " of NAME preceded by a \.
    QString queryText() const { return queryTextForFileName(m_fileName); }
    static QString queryTextForFileName(const QString &fileName);

    // The text a scope is stored as in the defaults ("kMDQueryScopeHome", …), and back; none
    // for any other text.
    static QString scopeText(Scope scope);
    static std::optional<Scope> scopeFromText(const QString &text);

    // The scopes the search looks in; none until set.
    void setSearchScopes(const QList<Scope> &scopes);
    const QList<Scope> &searchScopes() const { return m_scopes; }
    // Folders searched in place of the scopes (for a chosen folder, tests and measurements).
    void setSearchRoots(const QStringList &roots);
    void setDirectoryOpener(DirectoryOpener opener);
    // Whether the plocate index is asked as well (on by default, when plocate is installed).
    void setUsesIndex(bool uses) { m_usesIndex = uses; }
    // The index database to read in place of plocate's own (tests build one for their tree).
    void setIndexDatabase(const QString &path) { m_indexDatabase = path; }

    // Starts the search; false when it cannot start (no name, nowhere to look, already running).
    bool execute();
    // Stops it for good: no further signals, the walkers drop their work at their next folder.
    void stop();
    bool isStarted() const { return m_started; }
    bool isGatheringComplete() const { return m_gatheringComplete; }

    // The hits so far, in the order they were found; indexes stay stable.
    qsizetype resultCount() const { return m_results.size(); }
    QString resultPathAtIndex(qsizetype index) const;
    const QStringList &resultPaths() const { return m_results; }

    // While updates are disabled new hits are held back (the table is reloading).
    void disableUpdates();
    void enableUpdates();

    // The plocate program when installed, else empty.
    static QString indexProgram();
    // The pattern handed to plocate -r for an exact base name.
    static QString indexPatternForFileName(const QString &fileName);

signals:
    void progressed(kestora::platform::FileSearch *search);
    void updated(kestora::platform::FileSearch *search);
    void finished(kestora::platform::FileSearch *search);

private:
    void deliver();

    QString m_fileName;
    QList<Scope> m_scopes;
    QStringList m_roots;
    DirectoryOpener m_opener;
    bool m_usesIndex = true;
    QString m_indexDatabase;
    bool m_started = false;
    bool m_gatheringComplete = false;
    int m_updatesDisabled = 0;
    QStringList m_results;
    std::shared_ptr<FileSearchState> m_state;
    QTimer *m_timer = nullptr;
};

} // namespace kestora::platform
