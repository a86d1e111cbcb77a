/*
 * Runs a whole scan over bytes in memory and hands back the names it found, so a test can compare
 * them in one step. Next to that, it logs the reads made on a byte source and turns a line end
 * into text for test names and failure messages.
 */
#include "PostScriptTestSupport.h"

#include "inspection/PostScriptScanner.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace kestora::test::postscript {

std::string lineEndName(const ::testing::TestParamInfo<LineEnd> &param)
{
    // Goes through PrintTo so that test names and failure messages use the same words.
    std::ostringstream name;
    PrintTo(param.param, &name);
    return name.str();
}

Found scanPostScript(const std::string &bytes)
{
    inspection::ScanLists lists;
    const inspection::MemoryByteSource source(bytes);
    VDQNScanPostScriptDocument(nullptr, source, lists);
    return Found::of(lists);
}

std::size_t RecordingByteSource::readInto(std::uint64_t offset, char *buffer, std::size_t length) const
{
    // Logged before the range check, so reads past the end are recorded too, with the length asked
    // for and not the length delivered.
    m_reads.emplace_back(offset, length);
    if (offset >= m_bytes.size())
        return 0;
    // The check above keeps this subtraction from wrapping. With 10 bytes, offset 8 and length 4,
    // two bytes are copied.
    const std::size_t n = std::min<std::uint64_t>(length, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, n);
    return n;
}

std::vector<std::uint64_t> RecordingByteSource::readOffsets() const
{
    std::vector<std::uint64_t> offsets;
    for (const auto &read : m_reads)
        offsets.push_back(read.first);
    return offsets;
}

std::size_t RecordingByteSource::largestRead() const
{
    std::size_t largest = 0;
    for (const auto &read : m_reads)
        largest = std::max(largest, read.second);
    return largest;
}

} // namespace kestora::test::postscript

namespace kestora::test {

void PrintTo(LineEnd lineEnd, std::ostream *out)
{
    switch (lineEnd) {
    case LineEnd::CR:
        *out << "CR";
        return;
    case LineEnd::LF:
        *out << "LF";
        return;
    case LineEnd::CRLF:
        *out << "CRLF";
        return;
    }
    *out << "Unknown";
}

} // namespace kestora::test
