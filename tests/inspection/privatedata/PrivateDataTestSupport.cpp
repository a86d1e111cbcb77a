/*
 * Runs the private-data scan over bytes held in memory, builds small PDFs for it and checks the
 * progress it posts. A recorder has to exist before the scan starts, since it collects only what
 * is posted during its lifetime; its fractions then go to `expectProgressSteps`. Unless the caller
 * brings a context, the scan runs on a clock that moves with each reading, so progress does not
 * depend on real time. Both PDF builders take offsets from the string's size just before appending
 * an object, so a longer header shifts the cross-reference data with it.
 */
#include "PrivateDataTestSupport.h"

#include "platform/core/NotificationCenter.h"

#include <cstdio>

namespace kestora::test::privatedata {

ProgressRecorder::ProgressRecorder(const void *document)
{
    // The callback holds `this`, so the recorder must stay at one address until its destructor
    // removes the observer.
    m_token = platform::NotificationCenter::defaultCenter().addObserver(
        VDQNScanningStatusChangedNotification, document, [this](const platform::Notification &notification) {
            m_fractions.push_back(notification.userInfo.value(VDQNScanningStatusCompleteKey).toDouble());
        });
}

ProgressRecorder::~ProgressRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }

inspection::ScanContext::Clock steppingClock(std::chrono::milliseconds step)
{
    // Copies of the returned clock share this time point. Each reading advances it first: with a
    // step of 100 ms the readings are 100 ms, 200 ms, 300 ms after the epoch.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

ScanResult scanBytes(const std::string &bytes, inspection::ScanContext *context)
{
    const inspection::MemoryByteSource source{bytes};
    inspection::ScanContext own(nullptr, bytes.size());
    own.setClock(steppingClock());
    // A caller's context keeps its own clock; the stepping clock is set on the fallback alone.
    inspection::ScanContext &used = context ? *context : own;
    inspection::ScanLists lists;
    ScanResult result;
    result.report = inspection::scanPrivateData(nullptr, source, lists, used);
    result.found = Found::of(lists);
    result.notes = used.notes();
    return result;
}

// A PDF whose one stream object is listed by `entries` cross-reference entries pointing in turn
// at it and at the byte after it: each entry of the second kind lies below the one before, so
// its object is read with the full length cap and holds the whole stream, and the gathered text
// holds the stream `entries` / 2 times.
std::string repeatedEntriesPdf(std::string_view dictionaryEntries, std::string_view data, int entries)
{
    std::string pdf = "%PDF-1.4\r";
    const std::size_t object = pdf.size();
    pdf += "1 0 obj\r<<" + std::string(dictionaryEntries) + "/Length " + std::to_string(data.size()) + ">>stream\r\n";
    pdf += data;
    pdf += "\rendstream\rendobj\r";
    const std::size_t xref = pdf.size();
    pdf += "xref\r0 " + std::to_string(entries + 1) + "\r0000000000 65535 f\r\n";
    for (int k = 0; k < entries; ++k) {
        char entry[32];
        // The header takes 9 bytes, so the offsets alternate between 0000000009 and 0000000010.
        // Each entry is 20 bytes long, line end included, as the table format demands.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", object + std::size_t(k % 2));
        pdf += entry;
    }
    pdf += "trailer\r<</Size " + std::to_string(entries + 1) + ">>\rstartxref\r" + std::to_string(xref) + "\r%%EOF\r";
    return pdf;
}

std::string repeated(std::string_view unit, std::size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t k = 0; k < times; ++k)
        out += unit;
    return out;
}

// A PDF 1.5 file whose "startxref" names a cross-reference stream.
std::string crossReferenceStreamPdf()
{
    std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    const std::size_t catalog = pdf.size();
    pdf += "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    const std::size_t pages = pdf.size();
    pdf += "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n";
    std::string table;
    // Four bytes as in /W[1 2 1], the offset's high byte first: the catalog at 15 gives 01 00 0F
    // 00. Offsets must stay below 65,536.
    const auto row = [&](int type, std::size_t field2, int field3) {
        table.push_back(char(type));
        table.push_back(char((field2 >> 8) & 0xFF));
        table.push_back(char(field2 & 0xFF));
        table.push_back(char(field3));
    };
    row(0, 0, 255);
    row(1, catalog, 0);
    row(1, pages, 0);
    const std::size_t xref = pdf.size();
    // The stream lists itself as object 3, so this row must be in place before the table is
    // compressed and its length written.
    row(1, xref, 0);
    const std::string data = zlibCompress(table);
    pdf += "3 0 obj\n<</Type /XRef/Size 4/W[1 2 1]/Root 1 0 R/Filter/FlateDecode/Length " +
           std::to_string(data.size()) + ">>stream\n" + data + "\nendstream\nendobj\n";
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void expectProgressSteps(const std::vector<double> &fractions)
{
    // Starting at zero holds the first fraction to a full step too. An empty list passes, so a
    // test that needs posts must check for them itself.
    double last = 0.0;
    for (const double fraction : fractions) {
        EXPECT_LT(fraction, 1.0);
        EXPECT_GE(fraction, last + inspection::ScanContext::kProgressStep) << fraction;
        last = fraction;
    }
}

} // namespace kestora::test::privatedata
