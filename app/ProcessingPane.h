#pragma once

// The "Processing" pane of the preferences window: seven switches for scanning, collecting and
// locating, the default search scope of the locate sheet, and the custom names of the fonts and
// images folders of a collected folder. Every change is written to the defaults at once; the pane
// holds no copy of them. The preferences window hosts view().
//
// A name field cannot be left with a name that is not valid or that would name the other folder
// too: leaving it (focus moving away, Return) raises the alert and keeps the focus in the field,
// and nothing is stored.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLineEdit;

namespace Ui {
class PrefProcessing;
}

namespace kestora::platform {
class Defaults;
}

class PrefProcessingController : public QObject {
    Q_OBJECT

public:
    // Shows an alert with the one button "OK" over the pane's window and waits for it.
    using AlertPresenter = std::function<void(QWidget *parent, const QString &title, const QString &message)>;

    // The Spotlight scopes as the "Locate File Default Search Scopes" array stores them.
    static const QString ScopeHome;     // "kMDQueryScopeHome"
    static const QString ScopeComputer; // "kMDQueryScopeComputer"
    static const QString ScopeNetwork;  // "kMDQueryScopeNetwork"

    // The registered values of the pane's keys (the folder names are not registered).
    static QVariantMap userDefaults();

    // Builds the view and shows the stored settings. Without a presenter, alerts are window-modal
    // message boxes.
    explicit PrefProcessingController(kestora::platform::Defaults &defaults, AlertPresenter presenter = {},
                                      QObject *parent = nullptr);
    ~PrefProcessingController() override;

    // The pane's view; deleted with the controller unless its new parent deleted it first.
    QWidget *view() const { return m_view; }

    // Shows the stored settings.
    void updateUI();

    // The defaults key a control edits; null for the controls that have none here.
    QString prefKeyFromControl(const QObject *control) const;

    // A check box stores its state; the defaults button removes every key of the pane.
    void checkAction(QObject *sender);
    // Segment 0, 1 or 2 stores its one-element scope array; anything else nothing.
    void segmentedAction(int segment);
    // A name field stores its cleaned name (removes the key for a blank one).
    void fieldAction(QLineEdit *field);
    // Whether editing of the name field may end with its text; otherwise the alert is shown.
    bool textShouldEndEditing(QLineEdit *field);

    // The controls, for the window and for tests.
    QCheckBox *checkBox(const QString &key) const;
    QLineEdit *customFontsFolderNameField() const;
    QLineEdit *customImagesFolderNameField() const;
    QAbstractButton *defaultsButton() const;
    QAbstractButton *segment(int index) const;
    // The selected segment, -1 when none.
    int selectedSegment() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void alert(const QString &title, const QString &message);
    // The check boxes with their keys, in the pane's order.
    std::vector<std::pair<QCheckBox *, QString>> checkBoxes() const;

    kestora::platform::Defaults &m_defaults;
    AlertPresenter m_presenter;
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::PrefProcessing> m_ui;
    bool m_alerting = false;
};
