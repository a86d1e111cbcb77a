#include "PrivateDataTestSupport.h"

#include "platform/core/NotificationCenter.h"

namespace kestora::test::privatedata {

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

void PrintTo(const Found &found, std::ostream *out)
{
    *out << "fonts [" << found.fonts.join(", ").toStdString() << "] placed [" << found.placed.join(", ").toStdString()
         << "] embedded [" << found.embedded.join(", ").toStdString() << "]";
}

QuietServices::QuietServices()
{
    m_defaults = std::make_unique<platform::Defaults>(m_dir.filePath("defaults.ini"));
    inspection::ScannerServices services;
    services.defaults = m_defaults.get();
    m_scope = std::make_unique<inspection::ScopedScannerServices>(std::move(services));
}

QuietServices::~QuietServices() { m_scope.reset(); }

ProgressRecorder::ProgressRecorder(const void *document)
{
    m_token = platform::NotificationCenter::defaultCenter().addObserver(
        VDQNScanningStatusChangedNotification, document, [this](const platform::Notification &notification) {
            m_fractions.push_back(notification.userInfo.value(VDQNScanningStatusCompleteKey).toDouble());
        });
}

ProgressRecorder::~ProgressRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }

ScanResult scanBytes(const std::string &bytes)
{
    const inspection::MemoryByteSource source{bytes};
    inspection::ScanLists lists;
    ScanResult result;
    result.report = inspection::scanPrivateData(nullptr, source, lists);
    result.found = Found::of(lists);
    return result;
}

} // namespace kestora::test::privatedata
