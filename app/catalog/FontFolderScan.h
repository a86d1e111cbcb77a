#pragma once

// The catalogue's scan: every saved folder is walked, and every font file found is entered with
// the PostScript names of all its faces (a suitcase, whose data holds no font, with the names its
// family resources declare). The walk takes a file when its type code says suitcase ('FFIL') or
// PostScript outline ('LWFN'), or when its extension, in lower case, is "otf", "ttf" or "ttc";
// it never follows a symbolic link, reads regular files only, skips alias files ('slnk'), and enters a subfolder only where
// the folder is saved with recursion.
//
// The whole scan is one transaction on the connection it is given: other connections see its
// rows when it commits. Afterwards the rows of files that no longer exist are removed and each
// folder's "lastScan" is set. A stop request is honoured between files; what was found until
// then is committed.

#include "platform/database/Database.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace kestora::catalog {

struct ScanReport {
    qint64 filesTaken = 0;   // files the walk handed to the font reader
    qint64 namesStored = 0;  // (name, file) pairs entered
    qint64 rowsRemoved = 0;  // rows of vanished files
    bool stopped = false;    // ended early on request
    bool committed = false;
};

class FontFolderScan {
public:
    explicit FontFolderScan(platform::Database &database);

    // Polled between files; the scan ends early once it reads true.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    // Told each file the walk takes, before it is read, on the scanning thread.
    void setFileObserver(std::function<void(const QString &path)> observer) { m_observer = std::move(observer); }

    // Every folder of "font_directories", in the order the table gives them, in one transaction.
    ScanReport scanSavedDirectories();

    // One folder (a file address); always false, as the catalogue has always answered.
    bool scanFontsInDirectory(const QUrl &folder, bool recurse);
    // Enters the names of one file; true when its data made a font.
    bool scanFontFile(const QString &path);

    const ScanReport &report() const { return m_report; }

private:
    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    void walk(const QString &folder, bool recurse);
    void removeVanishedFiles();

    platform::Database &m_database;
    const std::atomic<bool> *m_stop = nullptr;
    std::function<void(const QString &)> m_observer;
    QSet<QString> m_listedFolders;
    ScanReport m_report;
};

} // namespace kestora::catalog
