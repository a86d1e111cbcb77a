/*
 * Finds files of one exact name by walking folders on a thread pool while plocate, if installed,
 * is asked the same question. execute() fills a FileSearchState, queues the roots and starts a
 * timer; a folder's job queues its subfolders in turn, and both sources pass candidates to
 * offerHit(), which drops repeats. The timer calls deliver(), which moves new hits from the state
 * into the results and emits the signals. Jobs hold the state by shared pointer and never touch
 * the FileSearch; the gathering is complete when the pending count falls to 0.
 */
#include "platform/files/FileSearch.h"

#include "platform/core/PoolJobs.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include <sys/stat.h>

namespace kestora::platform {

using FileIdentity = std::pair<quint64, quint64>;

struct FileSearchState {
    // The name, the pruned paths and the opener are set before the first job starts and only read
    // after that, so they need no lock.
    QByteArray name;
    QSet<QByteArray> pruned;
    FileSearch::DirectoryOpener opener;
    std::atomic<bool> cancelled{false};
    // Folders queued or being read, plus the index look-up while it runs; 0 = gathering complete.
    std::atomic<qint64> pending{0};
    std::atomic<qint64> foldersRead{0};

    // Guards newHits and the two seen sets.
    std::mutex mutex;
    QStringList newHits;
    QSet<FileIdentity> seenFiles;
    QSet<FileIdentity> seenFolders;
};

namespace {

constexpr int kDeliveryIntervalMs = 100;

// Shared by every search and never destroyed: a walker stuck in a hung mount must not hold up
// the program's exit.
QThreadPool &walkerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

void startWalker(std::function<void()> job)
{
    kestora::platform::startOnPool(walkerPool(), std::move(job));
}

// Adds a slash only where the folder lacks one: "/" and "etc" give "/etc", not "//etc". Pruned
// folders are matched by their exact path bytes, so a doubled slash would let them through.
QByteArray childPath(const QByteArray &folder, const char *name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

// Records path as a hit when it is a regular file (through links) not seen before.
void offerHit(FileSearchState &state, const QByteArray &path)
{
    // stat() follows links and decides whether this is a file; lstat() describes the entry itself
    // and gives its identity. A link and its target therefore count as two hits, while one file
    // reached through two mounts counts once.
    struct stat target {};
    struct stat self {};
    if (::stat(path.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return;
    if (::lstat(path.constData(), &self) != 0)
        return;
    const FileIdentity identity{quint64(self.st_dev), quint64(self.st_ino)};
    std::lock_guard lock(state.mutex);
    if (state.seenFiles.contains(identity))
        return;
    state.seenFiles.insert(identity);
    state.newHits.append(QFile::decodeName(path));
}

void walkFolder(const std::shared_ptr<FileSearchState> &state, const QByteArray &folder);

// Queues a folder once per device and inode. The check and the insertion share one lock, so two
// walkers that meet the same folder can't both queue it.
void queueFolder(const std::shared_ptr<FileSearchState> &state, const QByteArray &folder, const struct stat &info)
{
    {
        std::lock_guard lock(state->mutex);
        const FileIdentity identity{quint64(info.st_dev), quint64(info.st_ino)};
        if (state->seenFolders.contains(identity))
            return; // a bind mount or a second root over the same folder
        state->seenFolders.insert(identity);
    }
    // Counted before the job is handed over, while the caller still holds a count of its own, so
    // pending can't touch 0 while subfolders are being added. A root with two subfolders goes 1,
    // 2, 3, then back to 2 when it is done, if neither of them has ended yet.
    state->pending.fetch_add(1);
    startWalker([state, folder] {
        walkFolder(state, folder);
        // Reached however walkFolder() returns, cancelled or unreadable included; otherwise the
        // count would never fall to 0.
        state->pending.fetch_sub(1);
    });
}

void walkFolder(const std::shared_ptr<FileSearchState> &state, const QByteArray &folder)
{
    if (state->cancelled.load())
        return;
    DIR *dir = state->opener ? state->opener(folder) : ::opendir(folder.constData());
    if (!dir)
        return; // unreadable: skipped, the rest of the walk goes on
    state->foldersRead.fetch_add(1);
    while (const dirent *entry = ::readdir(dir)) {
        if (state->cancelled.load())
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const bool nameMatches = state->name == name;
        unsigned char type = entry->d_type;
        // An entry that is neither a folder nor of the wanted name is dropped without building its
        // path or asking for its status. DT_UNKNOWN goes on, since some file systems report no
        // type here.
        if (type != DT_DIR && type != DT_UNKNOWN && !nameMatches)
            continue;
        const QByteArray path = childPath(folder, name);
        if (nameMatches)
            offerHit(*state, path);
        if (type == DT_UNKNOWN || type == DT_DIR) {
            // Links to folders are not followed: that is how a link loop is never walked.
            struct stat info {};
            if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            if (!state->pruned.contains(path))
                queueFolder(state, path, info);
        }
    }
    ::closedir(dir);
}

void askIndex(const std::shared_ptr<FileSearchState> &state, const QString &program, const QString &database,
              const QList<QByteArray> &roots)
{
    QProcess process;
    // An argument list, never a shell: the name is data.
    QStringList arguments{QStringLiteral("-0"), QStringLiteral("-b"), QStringLiteral("-r"),
                          FileSearch::indexPatternForFileName(QFile::decodeName(state->name))};
    if (!database.isEmpty())
        arguments += {QStringLiteral("-d"), database};
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return;
    QByteArray output;
    // Waits in steps of 100 ms, so that cancelling is noticed while the program runs, and drains
    // its output each time.
    while (!process.waitForFinished(100)) {
        if (state->cancelled.load() || process.state() == QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
            return;
        }
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return; // no database, or unreadable: no index
    // With -0 each path ends in a NUL, so names holding line breaks stay whole; the piece after
    // the last NUL is empty and skipped.
    for (const QByteArray &path : output.split('\0')) {
        if (path.isEmpty() || state->cancelled.load())
            continue;
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0 || path.mid(slash + 1) != state->name)
            continue;
        bool inside = false;
        // The added slash keeps "/data/a" from taking in "/data/ab/x". The root "/" is used as it
        // is, since no path would start with "//".
        for (const QByteArray &root : roots)
            inside = inside || path.startsWith(root == "/" ? root : root + '/');
        if (inside)
            offerHit(*state, path);
    }
}

} // namespace

FileSearch::FileSearch(const QString &fileName, QObject *parent) : QObject(parent), m_fileName(fileName) {}

FileSearch::~FileSearch()
{
    if (m_state)
        m_state->cancelled.store(true);
}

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

QString FileSearch::indexPatternForFileName(const QString &fileName)
{
    // Bracketed characters are literal in basic and extended expressions alike; a pattern that
    // admits a little more is harmless, since every hit's name is compared exactly afterwards.
    QString pattern(u'^');
    for (const QChar c : fileName) {
        // A closing bracket is literal only when it comes first in the brackets. A caret there
        // would negate the set, so it gets a backslash instead: "a.b^c" becomes "^a[.]b\^c$".
        if (c == u']')
            pattern += QStringLiteral("[]]");
        else if (c == u'\\')
            pattern += QStringLiteral("[\\]");
        else if (c == u'^')
            pattern += QStringLiteral("\\^");
        else if (QStringView(u".[*$+?(){}|").contains(c))
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    return pattern + u'$';
}

QString FileSearch::indexProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("plocate"));
}

QString FileSearch::scopeText(Scope scope)
{
    switch (scope) {
    case Scope::Home:
        return QStringLiteral("kMDQueryScopeHome");
    case Scope::Computer:
        return QStringLiteral("kMDQueryScopeComputer");
    case Scope::Network:
        return QStringLiteral("kMDQueryScopeNetwork");
    }
    return {};
}

std::optional<FileSearch::Scope> FileSearch::scopeFromText(const QString &text)
{
    for (const Scope scope : {Scope::Home, Scope::Computer, Scope::Network})
        if (scopeText(scope) == text)
            return scope;
    return std::nullopt;
}

void FileSearch::setSearchScopes(const QList<Scope> &scopes)
{
    m_scopes = scopes;
}

void FileSearch::setSearchRoots(const QStringList &roots)
{
    m_roots = roots;
}

void FileSearch::setDirectoryOpener(DirectoryOpener opener)
{
    m_opener = std::move(opener);
}

bool FileSearch::execute()
{
    // A finished search can't be run again, and a name with a slash could never equal a single
    // folder entry.
    if (m_started || m_gatheringComplete || m_fileName.isEmpty() || m_fileName.contains(u'/'))
        return false;
    // Given roots replace the scopes, but the plan for the whole computer is still made, for its
    // set of pruned folders.
    SearchPlan plan = SearchScopes::currentPlan(m_roots.isEmpty() ? m_scopes : QList<Scope>{Scope::Computer});
    if (!m_roots.isEmpty()) {
        plan.roots.clear();
        for (const QString &root : std::as_const(m_roots)) {
            QByteArray r = QFile::encodeName(root);
            while (r.size() > 1 && r.endsWith('/'))
                r.chop(1);
            plan.roots.append(r);
            plan.pruned.remove(r);
        }
    }
    if (plan.roots.isEmpty())
        return false;

    m_state = std::make_shared<FileSearchState>();
    m_state->name = QFile::encodeName(m_fileName);
    m_state->pruned = plan.pruned;
    m_state->opener = m_opener;
    m_started = true;

    // Held while the roots are queued, so a quick walk cannot look complete before they all are.
    m_state->pending.fetch_add(1);
    const QString program = m_usesIndex ? indexProgram() : QString();
    if (!program.isEmpty()) {
        m_state->pending.fetch_add(1);
        startWalker([state = m_state, program, database = m_indexDatabase, roots = plan.roots] {
            askIndex(state, program, database, roots);
            state->pending.fetch_sub(1);
        });
    }
    for (const QByteArray &root : std::as_const(plan.roots)) {
        // stat() lets a root be a link to a folder, unlike the folders met below it. A missing
        // root is passed over; with no usable root and no index to ask, the first timer tick
        // reports the finish without hits.
        struct stat info {};
        if (::stat(root.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            queueFolder(m_state, root, info);
    }
    m_state->pending.fetch_sub(1);

    m_timer = new QTimer(this);
    m_timer->setInterval(kDeliveryIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &FileSearch::deliver);
    m_timer->start();
    return true;
}

void FileSearch::stop()
{
    if (m_state)
        m_state->cancelled.store(true);
    if (m_timer)
        m_timer->stop();
    m_started = false;
}

QString FileSearch::resultPathAtIndex(qsizetype index) const
{
    return index >= 0 && index < m_results.size() ? m_results.at(index) : QString();
}

void FileSearch::disableUpdates()
{
    // A count, not a switch: two calls need two of enableUpdates().
    ++m_updatesDisabled;
}

void FileSearch::enableUpdates()
{
    if (m_updatesDisabled > 0)
        --m_updatesDisabled;
}

void FileSearch::deliver()
{
    // While updates are disabled the finish is held back too, until a tick after the last
    // enableUpdates().
    if (!m_started || !m_state || m_updatesDisabled > 0)
        return;
    // Completion is read before the hits are taken, so that every hit of a finished walk is in.
    const bool complete = m_state->pending.load() == 0;
    QStringList hits;
    {
        std::lock_guard lock(m_state->mutex);
        hits.swap(m_state->newHits);
    }
    if (!hits.isEmpty()) {
        m_results += hits;
        emit updated(this);
    } else if (!complete) {
        emit progressed(this);
    }
    // m_started is tested again because a slot called just above may have stopped the search.
    if (complete && m_started) {
        m_gatheringComplete = true;
        m_started = false;
        m_timer->stop();
        emit finished(this);
    }
}

} // namespace kestora::platform
