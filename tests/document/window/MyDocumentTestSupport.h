#pragma once

// Fixtures of the collection-document tests: prompts and hooks that record what the document
// asked, defaults of the application's table in a temporary file, and the declared types.

#include "app/DefaultsTable.h"
#include "document/MyDocument.h"
#include "platform/core/Defaults.h"
#include "platform/ui/DocumentPrompts.h"
#include "platform/ui/DocumentTypes.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace kestora::test {

struct RecordedAlert {
    QString title;
    QString message;
    bool hadWindow = false;
};

class RecordingPrompts : public MyDocumentPrompts {
public:
    void showAlert(QWidget *window, const QString &title, const QString &message) override
    {
        // An alert shown while another is still up would be stacked.
        EXPECT_EQ(m_showing, 0) << "an alert was shown while another was still up";
        ++m_showing;
        alerts.push_back({title, message, window != nullptr});
        --m_showing;
    }
    void showAlertWithDetails(QWidget *window, const QString &title, const QString &message,
                              const QString &details) override
    {
        EXPECT_EQ(m_showing, 0) << "an alert was shown while another was still up";
        detailedAlerts.push_back({{title, message, window != nullptr}, details});
    }
    bool confirm(QWidget *window, const QString &title, const QString &message, const QString &defaultButton,
                 const QString &alternateButton) override
    {
        confirms.push_back({title, message, window != nullptr});
        buttons.append({defaultButton, alternateButton});
        return confirmAnswer;
    }
    QStringList chooseDocuments(QWidget *, const QString &prompt, const QStringList &types) override
    {
        lastPrompt = prompt;
        lastTypes = types;
        return chosen;
    }

    struct DetailedAlert {
        RecordedAlert alert;
        QString details;
    };
    std::vector<RecordedAlert> alerts;
    std::vector<DetailedAlert> detailedAlerts;
    std::vector<RecordedAlert> confirms;
    QList<QStringList> buttons;
    bool confirmAnswer = true;
    QStringList chosen;
    QString lastPrompt;
    QStringList lastTypes;

private:
    int m_showing = 0;
};

// The default hooks, counted.
class RecordingHooks : public MyDocumentHooks {
public:
    void scanDocumentsInArray(MyDocument &document, const KSDocFileList &docFiles) override
    {
        scans.push_back(docFiles);
        MyDocumentHooks::scanDocumentsInArray(document, docFiles);
    }
    void updateCollectionFiles(MyDocument &document) override
    {
        ++updates;
        MyDocumentHooks::updateCollectionFiles(document);
    }
    void initToolbar(MyDocument &) override { ++toolbars; }
    void setImageFlowVisible(MyDocument &, bool visible, bool) override { imageFlowVisible.push_back(visible); }
    bool applicationIsActive() const override { return active; }

    std::vector<KSDocFileList> scans;
    int updates = 0;
    int toolbars = 0;
    std::vector<bool> imageFlowVisible;
    bool active = false;
};

// What the framework asks: never save, always revert.
class FrameworkPrompts : public platform::DocumentPrompts {
public:
    SaveAnswer askToSaveChanges(platform::Document &) override { return SaveAnswer::DontSave; }
    bool confirmRevert(platform::Document &) override { return true; }
    QString chooseSavePath(platform::Document &, const platform::DocumentType &) override { return {}; }
    QStringList chooseFilesToOpen(QWidget *, const QStringList &) override { return {}; }
    void showAlert(QWidget *, const QString &title, const QString &message) override
    {
        alerts.push_back({title, message, false});
    }
    std::vector<RecordedAlert> alerts;
};

inline std::shared_ptr<const platform::DocumentTypes> declaredTypes()
{
    platform::DocumentType collection;
    collection.name = QStringLiteral("DocumentType");
    collection.role = platform::DocumentType::Role::Editor;
    collection.extensions = {QStringLiteral("kestora")};
    platform::DocumentType illustrator;
    illustrator.name = QStringLiteral("IllustratorType");
    illustrator.role = platform::DocumentType::Role::Viewer;
    illustrator.extensions = {QStringLiteral("ai"), QStringLiteral("AI")};
    illustrator.osTypes = {QStringLiteral("ART5")};
    return std::make_shared<const platform::DocumentTypes>(std::vector<platform::DocumentType>{collection, illustrator});
}

// Runs the event loop until done answers true (or a second has passed).
inline bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class MyDocumentTest : public TempDirTest {
protected:
    MyDocumentTest() : m_defaults(m_defaultsDir.filePath(QStringLiteral("defaults.ini")))
    {
        // Windows load previews, which look fonts up: in a folder of the test's own, since the
        // machine's font configuration loses memory in fontconfig as it is read.
        platform::FontRegistry::setShared(m_fontFolder.registry());
        app::KSRegisterDefaults(m_defaults, QStringLiteral("3.0.0"));
        // Scanning is plugged in later; most cases look at the plain rebuild.
        m_defaults.setBool(QStringLiteral("Scan Document When Added"), false);
    }

    MyDocumentServices services()
    {
        MyDocumentServices s;
        s.hooks = hooks;
        s.prompts = prompts;
        s.defaults = &m_defaults;
        s.documentTypes = declaredTypes();
        return s;
    }
    std::unique_ptr<MyDocument> makeDocument() { return std::make_unique<MyDocument>(services()); }

    // A file with some bytes (an Illustrator document as far as its name goes).
    QString makeFile(const QString &name, const QByteArray &bytes = QByteArrayLiteral("%!PS-Adobe-3.0\n"))
    {
        const QString p = path(name);
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }

    ~MyDocumentTest() override { platform::FontRegistry::setShared(nullptr); }

    platform::Defaults &defaults() { return m_defaults; }

    std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();

private:
    fonts::FontFolder m_fontFolder;
    QTemporaryDir m_defaultsDir;
    platform::Defaults m_defaults;
};

} // namespace kestora::test
