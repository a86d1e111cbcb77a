// Every input is read as raw XMP packet text: the scan must not crash, hang or read outside the
// text, and what it finds must keep the result lists' rules: every name and path non-empty, no
// entry twice, placed files never internal.

#include "inspection/VDDocumentScanner.h"

#include <QObject>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestora::inspection;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The look-ups answer "not installed" without asking the system, and nothing is activated, so
// that only the text scan is exercised (and each input runs in microseconds).
const bool g_setUp = [] {
    qInstallMessageHandler(quiet);
    ScannerServices services;
    services.fontFilePath = [](const QString &) { return QString(); };
    services.outlineFontFilePath = [](const QString &) { return QString(); };
    services.fontFormatCode = [](const QString &) { return QString(); };
    setScannerServices(std::make_shared<const ScannerServices>(std::move(services)));
    return true;
}();

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkList(const KSDocFileList &list, bool placed)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        check(list[i] != nullptr);
        check(placed ? !list[i]->path().isEmpty() : !list[i]->name().isEmpty());
        check(!placed || !list[i]->isInternal());
        for (std::size_t j = i + 1; j < list.size(); ++j)
            check(!list[i]->isEqual(*list[j]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ScanLists lists;
    const bool answer = VDQNScanXMPPacketText(nullptr, text, lists);
    check(answer == !text.empty());
    checkList(lists.fonts, false);
    checkList(lists.placed, true);
    check(lists.embedded.empty());
    return 0;
}
