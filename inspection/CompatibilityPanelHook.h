#pragma once

// How the document scanner shows the compatibility panel without knowing any window: the
// application installs a presenter (the panel itself lives with the windows); the scanner calls
// VDQNShowCompatibilityPanel when it refuses a document made by an unsupported Illustrator
// version. Without a presenter (headless tools, tests that install none) nothing is shown.

#include <QString>

#include <memory>

class QObject;

class VDQNCompatibilityPanelPresenter {
public:
    virtual ~VDQNCompatibilityPanelPresenter() = default;

    // Shows the panel for the document titled documentTitle, made by documentCreator, modally
    // over the window of document (on its own when document is nullptr or has no window), and
    // returns when the user has closed it. Always called on the main thread.
    virtual void showCompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                        QObject *document) = 0;
};

// The presenter every later panel goes to (nullptr: none).
void VDQNSetCompatibilityPanelPresenter(std::shared_ptr<VDQNCompatibilityPanelPresenter> presenter);
std::shared_ptr<VDQNCompatibilityPanelPresenter> VDQNCompatibilityPanelPresenterInstalled();

// Shows the panel through the installed presenter on the main thread and returns when it is
// closed; from a worker thread the call is handed to the main thread, which must be running its
// event loop, and the worker waits. Does nothing without a presenter.
void VDQNShowCompatibilityPanel(const QString &documentTitle, const QString &documentCreator, QObject *document);
