#include "PostScriptTestSupport.h"

#include "inspection/PostScriptScanner.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace kestora::test::postscript {

Found Found::of(const inspection::ScanLists &lists)
{
    Found found;
    for (const KSDocFileRef &font : lists.fonts)
        found.fonts << font->name();
    for (const KSDocFileRef &image : lists.placed) {
        EXPECT_FALSE(image->isInternal()) << image->path().toStdString();
        found.placed << image->path();
    }
    for (const KSDocFileRef &image : lists.embedded) {
        EXPECT_TRUE(image->isInternal()) << image->path().toStdString();
        found.embedded << image->path();
    }
    return found;
}

std::ostream &operator<<(std::ostream &out, const Found &found)
{
    return out << "fonts [" << found.fonts.join(", ").toStdString() << "] placed ["
               << found.placed.join(", ").toStdString() << "] embedded [" << found.embedded.join(", ").toStdString()
               << "]";
}

void PrintTo(const Found &found, std::ostream *out)
{
    *out << found;
}

QuietServices::QuietServices()
{
    m_defaults = std::make_unique<platform::Defaults>(m_dir.filePath("defaults.ini"));
    inspection::ScannerServices services;
    services.defaults = m_defaults.get();
    m_scope = std::make_unique<inspection::ScopedScannerServices>(std::move(services));
}

QuietServices::~QuietServices()
{
    m_scope.reset();
}

std::string lineEndName(const ::testing::TestParamInfo<LineEnd> &param)
{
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
    m_reads.emplace_back(offset, length);
    if (offset >= m_bytes.size())
        return 0;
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
