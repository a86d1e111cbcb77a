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

#include <cstdint>
#include <string>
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
};

// Scans bytes as a PDF-based document.
ScanResult scanBytes(const std::string &bytes);

class PrivateDataTest : public ::testing::Test {
protected:
    QuietServices m_services;
};

} // namespace kestora::test::privatedata
