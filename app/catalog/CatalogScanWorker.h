#pragma once

// Runs the catalogue's scan on a thread of its own, with its own connection to the database
// file, so that the panel's connection on the main thread reads while the scan writes. One scan
// at a time; stopping asks the scan to end after the file it is reading, and the worker is always
// joined before it goes, so no connection closes under a running scan.

#include "app/catalog/FontFolderScan.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kestora::catalog {

class CatalogScanWorker {
public:
    // Called on the worker thread once the scan has committed (or failed) and its connection has
    // closed; the worker counts as running until it returns.
    using Finished = std::function<void(const ScanReport &report)>;

    explicit CatalogScanWorker(QString databasePath);
    ~CatalogScanWorker();
    CatalogScanWorker(const CatalogScanWorker &) = delete;
    CatalogScanWorker &operator=(const CatalogScanWorker &) = delete;

    // Starts a scan unless one is running; answers whether it started.
    bool start(Finished finished, std::function<void(const QString &)> fileObserver = {});
    bool isRunning() const { return m_running.load(); }
    void requestStop() { m_stop.store(true); }
    // Waits for the running scan to end (at once when none runs).
    void wait();

    static constexpr int BusyTimeoutMs = 5000;

private:
    const QString m_databasePath;
    std::mutex m_mutex; // guards m_thread
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

} // namespace kestora::catalog
