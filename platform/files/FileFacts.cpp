#include "platform/files/FileFacts.h"

#include "platform/files/MacFile.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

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

FileFactsPass::PathFacts &FileFactsPass::newRecord()
{
    if (m_usedInLastBlock == RecordsPerBlock) {
        m_blocks.push_back(std::make_unique<PathFacts[]>(RecordsPerBlock));
        m_usedInLastBlock = 0;
    }
    return m_blocks.back()[m_usedInLastBlock++];
}

FileFactsPass::PathFacts &FileFactsPass::facts(const QString &path)
{
    // The same text is the same path; other texts are compared only when their lengths agree.
    if (m_last && (m_lastPath.constData() == path.constData() ? m_lastPath.size() == path.size() : m_lastPath == path))
        return *m_last;
    PathFacts *&record = m_byPath[path];
    if (!record)
        record = &newRecord();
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

namespace {

// Below this many unknown paths the threads cost more than they save.
constexpr size_t LookAheadMinimum = 512;
// Paths a thread claims at a time: few enough that the threads finish together.
constexpr qsizetype LookAheadBatch = 64;

struct Unknown {
    QString path;
    FileFactsPass::PathFacts *facts;
};

// What the first asks of the pass would learn of the path: the item itself and, for a file or a
// folder, what files::attributesOfItem reads of its Finder info and fork. Runs inside a pass of
// the looking thread's own, which learns each folder's __MACOSX folder once.
void lookAt(const Unknown &unknown)
{
    FileFactsPass::ItemStatus item;
    item.error = posix::status(unknown.path, false, &item.status);
    unknown.facts->item = item;
    if (item.error == 0 && (S_ISREG(item.status.st.st_mode) || S_ISDIR(item.status.st.st_mode)))
        unknown.facts->mac = MacFile(unknown.path).lookAtFacts();
}

} // namespace

void FileFactsPass::lookAhead(const QStringList &paths)
{
    // Only the outermost pass keeps what is learnt.
    if (m_outer) {
        m_outer->lookAhead(paths);
        return;
    }
    m_byPath.reserve(m_byPath.size() + paths.size());
    std::vector<Unknown> unknown;
    // Entries of one font often hold one text of its path: met again, the text itself is known
    // (the list keeps it alive, so nothing else can be where it is) without hashing it again.
    QStringView seen[64];
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        QStringView &slot = seen[(quintptr(path.constData()) >> 4) % std::size(seen)];
        if (slot.data() == path.constData() && slot.size() == path.size())
            continue;
        slot = path;
        PathFacts &record = facts(path);
        // A path asked already keeps its answer.
        if (!record.item && !record.mac) {
            record.item = ItemStatus(); // claimed, so a path listed twice is looked at once
            unknown.push_back({path, &record});
        }
    }
    if (unknown.size() < LookAheadMinimum) {
        for (const Unknown &u : unknown)
            u.facts->item.reset();
        return;
    }
    // Each record is written by one thread only, and this one reads them once all have ended
    // (the threads are started and joined here, so what each wrote is seen).
    const qsizetype count = qsizetype(unknown.size());
    std::atomic<qsizetype> next{0};
    const auto look = [&] {
        const FileFactsPass own;
        for (qsizetype from = next.fetch_add(LookAheadBatch); from < count; from = next.fetch_add(LookAheadBatch)) {
            const qsizetype to = std::min(count, from + LookAheadBatch);
            for (qsizetype i = from; i < to; ++i)
                lookAt(unknown[size_t(i)]);
        }
    };
    // This thread looks too; a thread the system won't start leaves its share to the others.
    const qsizetype helpers = std::min<qsizetype>(QThread::idealThreadCount(), (count + LookAheadBatch - 1) / LookAheadBatch) - 1;
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max<qsizetype>(helpers, 0)));
    for (qsizetype t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(look);
        } catch (const std::system_error &) {
            break;
        }
    }
    look();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace kestora::platform
