#pragma once

// The panel that tells the user a document was made by an Illustrator version the application
// can't scan, and offers the compatibility page. Its two texts are formats the interface file
// holds: the title takes the document's title and its creator tool, the version text the
// application's version. It runs application-modal over the document's window (or centred on
// the main screen) until the user closes it, with its button, Esc or the window's close button;
// opening the page leaves it open. The button is disabled when the bundle names no page.
//
// CompatibilityPanelPresenter is what the application installs for the document scanner.
// Main thread only.

#include "inspection/CompatibilityPanelHook.h"
#include "platform/core/Bundle.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class CompatibilityPanelView;
}

class CompatibilityPanel : public QDialog {
    Q_OBJECT

public:
    CompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                       const kestora::platform::Bundle &bundle = kestora::platform::Bundle::main(),
                       QWidget *parent = nullptr);
    ~CompatibilityPanel() override;

    QString documentTitle() const { return m_documentTitle; }
    void setDocumentTitle(const QString &title);
    QString documentCreator() const { return m_documentCreator; }
    void setDocumentCreator(const QString &creator);

    // Over window's frame, kept on its screen (the main screen when it has none); returns when
    // the panel is closed.
    void showForWindow(const QWidget *window);
    // Centred on the main screen; returns when the panel is closed.
    void showOnMainScreen();

    // The page the button opens; empty without a page in the bundle.
    QString compatibilityUrl() const;
    void checkForUpdate();

    QString titleText() const;
    QString versionText() const;
    bool canOpenCompatibilityPage() const;

    // How the page is opened; the desktop's browser by default (tests hand in their own).
    using UrlOpener = std::function<bool(const QUrl &)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

private:
    void updateUI();
    void runModal(const QRectF &frame);

    std::unique_ptr<Ui::CompatibilityPanelView> m_ui;
    QString m_titleFormatString;
    QString m_versionFormatString;
    QString m_documentTitle;
    QString m_documentCreator;
    QString m_appVersion;
    QString m_page;
    UrlOpener m_openUrl;
};

class CompatibilityPanelPresenter : public VDQNCompatibilityPanelPresenter {
public:
    explicit CompatibilityPanelPresenter(const kestora::platform::Bundle &bundle = kestora::platform::Bundle::main());
    // Over the window of document when it is a document with a window, else on the main screen.
    void showCompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                QObject *document) override;

private:
    const kestora::platform::Bundle &m_bundle;
};
