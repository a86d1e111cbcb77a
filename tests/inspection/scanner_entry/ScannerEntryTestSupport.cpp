/*
 * Plays the part of the scanner's outside services and records what the scanner does with them.
 * install() wraps callbacks around the public maps of ScriptedServices, so a test scripts the
 * answers beforehand and reads the counts and lists afterwards; the services stay in force until
 * the destructor drops the scope object. StatusRecorder works alongside it, collecting the two
 * scanning-status notifications of one object between its construction and destruction and sorting
 * them out only when a test asks.
 */
#include "ScannerEntryTestSupport.h"

#include <QCoreApplication>

namespace kestora::test::scanner {

using inspection::ByteSource;
using inspection::MemoryByteSource;
using inspection::ScanContext;
using inspection::ScanLists;

// The callbacks capture this and read the maps at call time, so an entry changed after install()
// shows in the next call.
void ScriptedServices::install()
{
    inspection::ScannerServices services;
    services.xmpInfoAtPath = [this](const QString &path) -> std::optional<QVariantMap> {
        std::lock_guard lock(m_mutex);
        const auto found = xmpInfo.constFind(path);
        if (found == xmpInfo.constEnd())
            return std::nullopt;
        return *found;
    };
    services.openFile = [this](const QString &path) -> std::unique_ptr<ByteSource> {
        std::lock_guard lock(m_mutex);
        // Noted before the lookup, so a path that cannot be opened is recorded too.
        openedPaths << path;
        const auto found = files.constFind(path);
        if (found == files.constEnd())
            return nullptr;
        return std::make_unique<MemoryByteSource>(*found);
    };
    services.scanPDF = [this](QObject *document, const ByteSource &, ScanLists &lists, ScanContext &) {
        routes.push_back(Route::PDF);
        for (const QString &name : pdfFonts)
            VDQNAddFoundFont(document, name, lists.fonts);
    };
    services.scanPostScript = [this](QObject *document, const ByteSource &, ScanLists &lists, ScanContext &) {
        routes.push_back(Route::PostScript);
        for (const QString &name : postScriptFonts)
            VDQNAddFoundFont(document, name, lists.fonts);
        for (const QString &path : postScriptPlaced)
            VDQNAddFoundImage(document, path, lists.placed, false);
        return false;
    };
    services.fontFilePath = [this](const QString &name) {
        std::lock_guard lock(m_mutex);
        ++fileLookups;
        // An unknown name yields a default ScriptedFont, whose null path means not installed.
        return fonts.value(name).path;
    };
    services.outlineFontFilePath = [this](const QString &name) {
        std::lock_guard lock(m_mutex);
        return fonts.value(name).outlinePath;
    };
    services.fontFormatCode = [this](const QString &name) {
        std::lock_guard lock(m_mutex);
        return fonts.value(name).formatCode;
    };
    services.activateFont = [this](const QString &name) {
        std::lock_guard lock(m_mutex);
        ++activations;
        // Other names are counted but change nothing. A listed name with no entry in
        // activatedFonts gets a default font, so its path stays null.
        if (fontsInstalledOnActivation.contains(name))
            fonts.insert(name, activatedFonts.value(name));
    };
    services.defaults = &defaults.defaults();
    m_scope = std::make_unique<inspection::ScopedScannerServices>(std::move(services));
}

ScriptedServices::~ScriptedServices()
{
    // Members die in reverse order, which would destroy m_mutex before m_scope. Dropping the scope
    // here ends the services while the mutex, maps and defaults they use still exist.
    m_scope.reset();
}

StatusRecorder::StatusRecorder(const void *object)
{
    m_token = platform::NotificationCenter::defaultCenter().addObserver(
        QString(), object, [this](const platform::Notification &notification) {
            // One observer serves both notification names, so the choice is made here and other
            // names are dropped.
            if (notification.name != VDQNScanningStatusChangedNotification &&
                notification.name != VDQNScanningStatusMessageNotification)
                return;
            std::lock_guard lock(m_mutex);
            m_seen.push_back(notification);
        });
}

StatusRecorder::~StatusRecorder()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_token);
}

QStringList StatusRecorder::messages() const
{
    std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const auto &seen : m_seen)
        if (seen.name == VDQNScanningStatusMessageNotification)
            texts << seen.userInfo.value(VDQNScanningStatusMessageKey).toString();
    return texts;
}

std::vector<double> StatusRecorder::progress() const
{
    std::lock_guard lock(m_mutex);
    std::vector<double> values;
    for (const auto &seen : m_seen)
        if (seen.name == VDQNScanningStatusChangedNotification) {
            const QVariant value = seen.userInfo.value(VDQNScanningStatusCompleteKey);
            EXPECT_EQ(value.metaType(), QMetaType::fromType<double>());
            values.push_back(value.toDouble());
        }
    return values;
}

QStringList StatusRecorder::names() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const auto &seen : m_seen)
        names << seen.name;
    return names;
}

void RecordingPresenter::showCompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                                QObject *document)
{
    // Without an application object there is no main thread to compare with, and the record says
    // false.
    const bool onMain = QCoreApplication::instance() &&
                        QThread::currentThread() == QCoreApplication::instance()->thread();
    shown.push_back({documentTitle, documentCreator, document, onMain});
}

QStringList pathsOf(const KSDocFileList &list)
{
    QStringList paths;
    for (const auto &entry : list)
        paths << entry->path();
    return paths;
}

} // namespace kestora::test::scanner
