#include "PrivateDataTestSupport.h"

#include "platform/core/NotificationCenter.h"

namespace kestora::test::privatedata {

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
