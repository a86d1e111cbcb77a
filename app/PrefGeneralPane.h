#pragma once

// The "General" pane of the preferences window: the start-up and document-window switches and
// the automatic update behaviour. Every change goes to the defaults at once.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QRadioButton;

namespace Ui {
class PrefGeneral;
}

namespace kestora::platform {
class Defaults;
}

namespace kestora::app {

// Which update radio button shows on, and whether the three can be used at all: only with an
// updater whose own setting is in the defaults.
struct UpdateRadioState {
    bool enabled = false;
    bool none = false;
    bool notify = false;
    bool download = false;
    friend bool operator==(const UpdateRadioState &, const UpdateRadioState &) = default;
};
UpdateRadioState updateRadioState(bool updaterExists, bool ownSettingPresent, bool checks, bool downloads);

} // namespace kestora::app

class PrefGeneralController : public QObject {
    Q_OBJECT

public:
    static QVariantMap userDefaults();

    explicit PrefGeneralController(kestora::platform::Defaults &defaults, QObject *parent = nullptr);
    ~PrefGeneralController() override;

    // Deleted with the controller unless its new parent deleted it first.
    QWidget *view() const { return m_view; }

    void updateUI();
    // A check box stores its state; the defaults button puts back every registered value.
    void checkAction(QObject *sender);
    // A radio button sets the updater's automatic checks and downloads.
    void checkForUpdateAction(QObject *sender);

    QCheckBox *checkBox(const QString &key) const;
    QAbstractButton *defaultsButton() const;
    QRadioButton *checkForUpdateRadioNone() const;
    QRadioButton *checkForUpdateRadioNotify() const;
    QRadioButton *checkForUpdateRadioDownload() const;

private:
    kestora::platform::Defaults &m_defaults;
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::PrefGeneral> m_ui;
};
