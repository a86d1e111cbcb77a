/*
 * Keeps one scan's shared state: a latched cancel flag, throttled progress posts, two byte budgets
 * and the reasons for incomplete reading. Both budgets take their limit from the file size but are
 * spent separately. Callers ask for an allowance, inflate, then report what they spent.
 */
#include "inspection/ScanContext.h"

#include "inspection/StreamDecoders.h"
#include "inspection/VDDocumentScanner.h"

#include <algorithm>

namespace kestora::inspection {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kMemoryFloor = 64 * kMiB;
constexpr std::uint64_t kMemoryCeiling = 1024 * kMiB;
constexpr std::uint64_t kMemoryPerFileByte = 32;

} // namespace

std::uint64_t scanMemoryLimitForFileSize(std::uint64_t fileSize)
{
    // Dividing the ceiling keeps the product from overflowing: 10 MiB gives 320 MiB, up to 2 MiB
    // gets the floor, from 32 MiB the ceiling.
    const std::uint64_t scaled =
        fileSize > kMemoryCeiling / kMemoryPerFileByte ? kMemoryCeiling : fileSize * kMemoryPerFileByte;
    return std::min(kMemoryCeiling, std::max(kMemoryFloor, scaled));
}

// m_clock must stay declared before m_lastPostTime, whose initializer calls it.
ScanContext::ScanContext(QObject *document, std::uint64_t fileSize, const std::atomic<bool> *cancel)
    : m_document(document), m_cancel(cancel), m_clock([] { return std::chrono::steady_clock::now(); }),
      m_lastPostTime(m_clock()), m_memoryLimit(scanMemoryLimitForFileSize(fileSize))
{
}

bool ScanContext::cancelled() const
{
    if (!m_cancelSeen && m_cancel && m_cancel->load(std::memory_order_relaxed))
        m_cancelSeen = true;
    return m_cancelSeen;
}

void ScanContext::setClock(Clock clock)
{
    if (!clock)
        return;
    m_clock = std::move(clock);
    // Restarts the interval, since times from two clocks may not be comparable.
    m_lastPostTime = m_clock();
}

void ScanContext::reportProgress(double fraction)
{
    // The negated test also turns away NaN; a fraction below the last post fails the step test.
    if (!(fraction < 1.0) || fraction - m_lastPostFraction < kProgressStep)
        return;
    const auto now = m_clock();
    if (now - m_lastPostTime < kProgressInterval)
        return;
    m_lastPostFraction = fraction;
    m_lastPostTime = now;
    VDQNPostScanningProgress(m_document, fraction);
}

bool ScanContext::holdMemory(std::uint64_t bytes)
{
    // Comparing with what is left avoids overflow and keeps m_memoryUsed within the limit, so
    // memoryLeft() cannot wrap.
    if (bytes > memoryLeft())
        return false;
    m_memoryUsed += bytes;
    return true;
}

std::size_t ScanContext::inflateAllowance() const
{
    const std::uint64_t left = m_memoryLimit - std::min(m_inflateUsed, m_memoryLimit);
    return static_cast<std::size_t>(std::min<std::uint64_t>(left, DecodingExtensions::kFlateOutputCeiling));
}

void ScanContext::spendInflate(std::uint64_t bytes)
{
    // Overspending stops at the limit, after which inflateAllowance() answers 0.
    m_inflateUsed = std::min(m_memoryLimit, m_inflateUsed + bytes);
}

void ScanContext::notePartlyRead(const QString &why)
{
    m_partlyRead = true;
    addNote(why);
}

void ScanContext::noteNotReadable(const QString &why)
{
    m_notReadable = true;
    addNote(why);
}

void ScanContext::addNote(const QString &why)
{
    if (!why.isEmpty() && !m_notes.contains(why))
        m_notes << why;
}

} // namespace kestora::inspection
