#pragma once

// What the PostScript tests share: scanner services that look nothing up (the scan's results
// do not depend on the fonts of the machine), the found names of a scan, and a byte source that
// records where it was read.

#include "inspection/ByteSource.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kestora::test::postscript {

// The names of the fonts and the paths of the placed and embedded images, each in list order.
struct Found {
    QStringList fonts;
    QStringList placed;
    QStringList embedded;

    static Found of(const inspection::ScanLists &lists);
    bool operator==(const Found &other) const = default;
};
std::ostream &operator<<(std::ostream &out, const Found &found);
void PrintTo(const Found &found, std::ostream *out);

// Installs services without font look-ups, font activation or XMP information for its lifetime.
class QuietServices {
public:
    QuietServices();
    ~QuietServices();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Defaults> m_defaults;
    std::unique_ptr<inspection::ScopedScannerServices> m_scope;
};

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
