#pragma once

// Loads that run when asked and announcements that wait until the test delivers them, and
// sources that record what they were asked, for tests of entry records without threads.

#include "inspection/KSDocFileInfoManager.h"

#include <QImage>
#include <QStringList>

#include <deque>
#include <mutex>
#include <functional>
#include <vector>

namespace kestora::test {

class ManualQueue {
public:
    std::function<void(std::function<void()>)> submitter()
    {
        return [this](std::function<void()> task) { m_tasks.push_back(std::move(task)); };
    }
    // Runs what was queued, and what that queues in turn.
    void runAll()
    {
        while (!m_tasks.empty()) {
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            task();
        }
    }
    bool empty() const { return m_tasks.empty(); }

private:
    std::deque<std::function<void()>> m_tasks;
};

// Every call a source gets, as "kind:argument" ("fontInfo:Helvetica"); the sources may run on
// several threads at once.
struct FakeSources {
    QStringList calls;
    std::mutex mutex;
    std::optional<KSInfoDictionary> info = KSInfoDictionary{{QStringLiteral("key"), QStringLiteral("value")}};
    QImage image = [] {
        QImage red(10, 10, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        return red;
    }();

    void log(const QString &call)
    {
        const std::lock_guard lock(mutex);
        calls.append(call);
    }

    KSDocFileInfoSources sources()
    {
        KSDocFileInfoSources s;
        s.fontInfo = [this](const QString &name) { log(QStringLiteral("fontInfo:") + name); return info; };
        s.fileInfo = [this](const QString &path) { log(QStringLiteral("fileInfo:") + path); return info; };
        s.fontSample = [this](const QString &name) { log(QStringLiteral("fontSample:") + name); return image; };
        s.filePreview = [this](const QString &path) { log(QStringLiteral("filePreview:") + path); return image; };
        return s;
    }
};

// A manager whose loads run when loads.runAll() is called and whose announcements reach the
// centre when mainThread.runAll() is called.
struct ManualManager {
    FakeSources fakes;
    ManualQueue loads;
    ManualQueue mainThread;
    kestora::platform::NotificationCenter center;
    std::unique_ptr<KSDocFileInfoManager> manager;

    explicit ManualManager(qint64 previewByteLimit = KSDocFileInfoManager::kDefaultPreviewByteLimit)
    {
        KSDocFileInfoManager::Options options;
        options.sources = fakes.sources();
        options.execute = loads.submitter();
        options.toMainThread = mainThread.submitter();
        options.center = &center;
        options.previewByteLimit = previewByteLimit;
        manager = std::make_unique<KSDocFileInfoManager>(std::move(options));
    }
    void settle()
    {
        loads.runAll();
        mainThread.runAll();
    }
};

} // namespace kestora::test
