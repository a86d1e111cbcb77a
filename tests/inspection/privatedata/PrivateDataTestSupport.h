#pragma once

// What the private-data tests share: scanner services that look nothing up, the found names of
// a scan, and a recorder of the progress posted for a document.

#include "inspection/ByteSource.h"
#include "inspection/PrivateDataScanner.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kestora::test::privatedata {

// The names of the fonts and the paths of the placed and embedded images, each in list order.
struct Found {
    QStringList fonts;
    QStringList placed;
    QStringList embedded;

    static Found of(const inspection::ScanLists &lists);
    bool operator==(const Found &other) const = default;
};
void PrintTo(const Found &found, std::ostream *out);

// Services without font look-ups, font activation or XMP information, for its lifetime.
class QuietServices {
public:
    QuietServices();
    ~QuietServices();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Defaults> m_defaults;
    std::unique_ptr<inspection::ScopedScannerServices> m_scope;
};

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
