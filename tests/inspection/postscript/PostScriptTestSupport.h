#pragma once

// What the PostScript tests share: quiet scanner services and the found names of a scan (from
// the scanner tests' common support), a scan of bytes, and a byte source that records where it
// was read.

#include "inspection/ByteSource.h"
#include "inspection/VDDocumentScanner.h"
#include "tests/support/fixtures/DocumentFixtures.h"
#include "tests/support/scanning/ScanTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kestora::test::postscript {

// The found names and the quiet services are shared with the other scanner tests.
using test::Found;
using test::QuietServices;

class PostScriptTest : public ::testing::Test {
protected:
    QuietServices m_services;
};

// "CR", "LF" or "CRLF": the name of a line-end test parameter.
std::string lineEndName(const ::testing::TestParamInfo<LineEnd> &param);

// Runs VDQNScanPostScriptDocument over bytes.
Found scanPostScript(const std::string &bytes);

// Bytes in memory that remember every read (offset, length asked).
class RecordingByteSource final : public inspection::ByteSource {
public:
    explicit RecordingByteSource(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readInto(std::uint64_t offset, char *buffer, std::size_t length) const override;

    std::vector<std::uint64_t> readOffsets() const;
    // The most bytes any single read asked for.
    std::size_t largestRead() const;

private:
    std::string m_bytes;
    mutable std::vector<std::pair<std::uint64_t, std::size_t>> m_reads;
};

} // namespace kestora::test::postscript

namespace kestora::test {
// Line-end parameters print by name in failure messages.
void PrintTo(LineEnd lineEnd, std::ostream *out);
} // namespace kestora::test
