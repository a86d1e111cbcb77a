#pragma once

// What the private-data tests share: quiet scanner services and the found names of a scan (from
// the scanner tests' common support), a scan of bytes, and a recorder of the progress posted for
// a document.

#include "inspection/ByteSource.h"
#include "inspection/PrivateDataScanner.h"
#include "inspection/VDDocumentScanner.h"
#include "tests/support/fixtures/DocumentFixtures.h"
#include "tests/support/scanning/ScanTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestora::test::privatedata {

// The found names and the quiet services are shared with the other scanner tests.
using test::Found;
using test::QuietServices;

// The progress fractions posted for one document while it lives.
class ProgressRecorder {
public:
    explicit ProgressRecorder(const void *document);
    ~ProgressRecorder();
    const std::vector<double> &fractions() const { return m_fractions; }

private:
    std::vector<double> m_fractions;
    std::uint64_t m_token = 0;
};

struct ScanResult {
    Found found;
    inspection::PrivateDataScanReport report;
    QStringList notes; // the context's
};

// A time source for a scan's progress rule that moves on by step at every reading, so that
// progress is posted whenever the fraction has moved on far enough.
inspection::ScanContext::Clock steppingClock(std::chrono::milliseconds step = std::chrono::milliseconds(100));

// Scans bytes as a PDF-based document, with the stepping clock unless a context is given.
ScanResult scanBytes(const std::string &bytes, inspection::ScanContext *context = nullptr);

// --- Hostile documents ---

// A PDF whose one stream object is listed by `entries` cross-reference entries pointing in turn
// at it and at the byte after it: the gathered text holds the stream entries / 2 times.
std::string repeatedEntriesPdf(std::string_view dictionaryEntries, std::string_view data, int entries);
std::string repeated(std::string_view unit, std::size_t times);
// A PDF 1.5 file whose "startxref" names a cross-reference stream.
std::string crossReferenceStreamPdf();

// The progress rule: fractions below 1, each at least 1% beyond the one before.
void expectProgressSteps(const std::vector<double> &fractions);

class PrivateDataTest : public ::testing::Test {
protected:
    QuietServices m_services;
};

} // namespace kestora::test::privatedata
