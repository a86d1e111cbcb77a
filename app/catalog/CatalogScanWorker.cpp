/*
 * Runs one folder scan at a time on a background thread, from opening the database to reporting
 * the result. The mutex serialises starting and joining the thread, while two atomic flags carry
 * the stop request and the running state between threads.
 */
#include "app/catalog/CatalogScanWorker.h"

#include "app/catalog/AssetsDatabase.h"
#include "app/catalog/CatalogLog.h"

namespace kestora::catalog {

CatalogScanWorker::CatalogScanWorker(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

CatalogScanWorker::~CatalogScanWorker()
{
    requestStop();
    wait();
}

bool CatalogScanWorker::start(Finished finished, std::function<void(const QString &)> fileObserver)
{
    const std::lock_guard lock(m_mutex);
    if (m_running.load())
        return false;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    // A stop requested earlier would otherwise end the new scan at once.
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread([this, finished = std::move(finished), fileObserver = std::move(fileObserver)] {
        ScanReport report;
        {
            platform::Database database(m_databasePath);
            if (openCatalogConnection(database, BusyTimeoutMs)) {
                FontFolderScan scan(database);
                scan.setStopFlag(&m_stop);
                scan.setFileObserver(fileObserver);
                report = scan.scanSavedDirectories();
            } else {
                qCWarning(catalogLog, "Unable to open Assets database.");
            }
        }
        if (finished)
            finished(report);
        m_running.store(false);
    });
    return true;
}

void CatalogScanWorker::wait()
{
    const std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace kestora::catalog
