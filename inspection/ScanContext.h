#pragma once

// What the parsers of one document's file scan share beside the result lists:
// - the run's Cancel: an atomic the run owns, polled by every long loop (reading, inflating,
//   searching, chunk passes), so Cancel and closing a window end a scan within a fraction of a
//   second;
// - progress by the bytes read and inflated: a post when both 1% of the document and 0.1 s have
//   passed since the last one, so a large document moves the bar and a small one posts little;
// - the memory the scan may hold: the text gathered from objects and the inflated private data
//   together stop at min(1 GiB, max(64 MiB, 32 x the file's size)); inflating object streams
//   draws on an allowance of the same size, so a file of many entries pointing at one
//   compressed bomb costs time in proportion to its size, not to its entries;
// - what could not be read: a document read only in part, or one whose structure this scanner
//   does not read, each with a line saying why (the scan's details carry them on).
//
// One context per document scan, used on the scanning thread; only the cancel flag is shared.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

class QObject;

namespace kestora::inspection {

// The most a scan may hold for a file of that size: min(1 GiB, max(64 MiB, 32 x size)).
std::uint64_t scanMemoryLimitForFileSize(std::uint64_t fileSize);

class ScanContext {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The least progress, and the least time, between two posts.
    static constexpr double kProgressStep = 0.01;
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    // A scan of a file of fileSize bytes for document (the progress posts' object); cancel may be
    // null (the scan cannot be cancelled).
    explicit ScanContext(QObject *document = nullptr, std::uint64_t fileSize = 0,
                         const std::atomic<bool> *cancel = nullptr);

    QObject *document() const { return m_document; }

    // --- Cancel ---
    // True once the run's Cancel was seen; stays true.
    bool cancelled() const;

    // --- Progress ---
    // The part of the document done (0 to 1): posted (VDQNPostScanningProgress) when it is at
    // least kProgressStep beyond the last post and kProgressInterval has passed since (the
    // scan's start counts as a post of 0). Values of 1 or more are never posted.
    void reportProgress(double fraction);
    // Tests: the time source of the progress rule (steady_clock::now by default).
    void setClock(Clock clock);

    // --- Memory held: gathered text and inflated private data ---
    std::uint64_t memoryLimit() const { return m_memoryLimit; }
    std::uint64_t memoryLeft() const { return m_memoryLimit - m_memoryUsed; }
    // Counts bytes more as held; false, counting nothing, when they would pass the limit.
    bool holdMemory(std::uint64_t bytes);

    // --- Inflating object streams ---
    // What the next object stream may inflate to (never above the Flate ceiling).
    std::size_t inflateAllowance() const;
    void spendInflate(std::uint64_t bytes);

    // --- What could not be read ---
    // The document was read in part: what was found is kept, more may be missing.
    void notePartlyRead(const QString &why);
    // The document's structure is one this scanner does not read: nothing of it was read.
    void noteNotReadable(const QString &why);
    bool partlyRead() const { return m_partlyRead; }
    bool notReadable() const { return m_notReadable; }
    // One line per reason, each once, in the order they were met.
    const QStringList &notes() const { return m_notes; }

private:
    void addNote(const QString &why);

    QObject *m_document;
    const std::atomic<bool> *m_cancel;
    mutable bool m_cancelSeen = false;

    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastPostTime;
    double m_lastPostFraction = 0.0;

    std::uint64_t m_memoryLimit;
    std::uint64_t m_memoryUsed = 0;
    std::uint64_t m_inflateUsed = 0;

    bool m_partlyRead = false;
    bool m_notReadable = false;
    QStringList m_notes;
};

// One pass of a scan that makes up a part of its progress (start to start + width): a pass over
// the file reports how far it came, and asks whether to go on. Without a context it does
// neither.
struct ScanPass {
    ScanContext *context = nullptr;
    double start = 0.0;
    double width = 1.0;

    // done: the part of this pass done (0 to 1).
    void reportProgress(double done) const
    {
        if (context)
            context->reportProgress(start + width * done);
    }
    bool cancelled() const { return context && context->cancelled(); }
};

} // namespace kestora::inspection
