#pragma once

// Helpers for the scanner-entry tests: a scripted set of scanner services that records what the
// scanner asked for, a recorder of the scanning-status notifications, and defaults of their own.

#include "inspection/ByteSource.h"
#include "inspection/CompatibilityPanelHook.h"
#include "inspection/ScanContext.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/EntryNames.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestora::test::scanner {

// One installed font of the scripted registry.
struct ScriptedFont {
    QString path;        // null: not installed
    QString formatCode;  // "'true'", "'LWFN'", ... or null
    QString outlinePath; // printer-font file, or null
};

// Defaults over a file of their own, with the scanner's registered values.
class ScannerDefaults {
public:
    ScannerDefaults()
        : m_defaults(m_dir.filePath(QStringLiteral("defaults.conf")))
    {
        m_defaults.registerDefaults({{VDQNEnableDeepScanningDefaultsKey, false},
                                     {VDQNAutoActivateMissingFontsDefaultsKey, true}});
    }
    platform::Defaults &defaults() { return m_defaults; }
    void set(const QString &key, bool value) { m_defaults.setBool(key, value); }

private:
    QTemporaryDir m_dir;
    platform::Defaults m_defaults;
};

// Services whose answers the test writes and whose calls it can count afterwards. Installed
// while it lives.
class ScriptedServices {
public:
    enum class Route { PDF, PostScript };

    ScriptedServices() = default;
    ScriptedServices(const ScriptedServices &) = delete;
    ScriptedServices &operator=(const ScriptedServices &) = delete;

    // --- Scripting ---
    QMap<QString, QVariantMap> xmpInfo;         // by path; absent: no information
    QMap<QString, std::string> files;           // by path; absent: cannot be opened
    QMap<QString, ScriptedFont> fonts;          // by PostScript name
    QStringList fontsInstalledOnActivation;     // become installed when asked for
    QMap<QString, ScriptedFont> activatedFonts; // what those become
    // What the file scans find (names and paths as they would pass them on).
    QStringList pdfFonts, postScriptFonts, postScriptPlaced;

    // --- Records ---
    QStringList openedPaths;
    std::vector<Route> routes;
    int fileLookups = 0;
    int activations = 0;

    ScannerDefaults defaults;

    // Installs the services (call after scripting what the test needs up front; the maps may
    // still be changed later).
    void install();
    ~ScriptedServices();

private:
    std::unique_ptr<inspection::ScopedScannerServices> m_scope;
    mutable std::mutex m_mutex;
};

// The scanning-status notifications posted for one object.
class StatusRecorder {
public:
    explicit StatusRecorder(const void *object);
    ~StatusRecorder();
    StatusRecorder(const StatusRecorder &) = delete;
    StatusRecorder &operator=(const StatusRecorder &) = delete;

    QStringList messages() const;
    std::vector<double> progress() const;
    // Every notification's name, in order.
    QStringList names() const;

private:
    mutable std::mutex m_mutex;
    std::vector<platform::Notification> m_seen;
    platform::ObserverToken m_token = 0;
};

// Records each panel shown, and on which thread.
class RecordingPresenter : public VDQNCompatibilityPanelPresenter {
public:
    struct Shown {
        QString title, creator;
        QObject *document = nullptr;
        bool onMainThread = false;
    };
    void showCompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                QObject *document) override;
    std::vector<Shown> shown;
};

// Installs a presenter while it lives.
class ScopedPresenter {
public:
    ScopedPresenter() : presenter(std::make_shared<RecordingPresenter>()) { VDQNSetCompatibilityPanelPresenter(presenter); }
    ~ScopedPresenter() { VDQNSetCompatibilityPanelPresenter(nullptr); }
    std::shared_ptr<RecordingPresenter> presenter;
};

// Names and paths of a list of entries.
using kestora::test::namesOf;
QStringList pathsOf(const KSDocFileList &list);

} // namespace kestora::test::scanner
