#pragma once

// The "Defaults" pane of the preferences window: what every new collection starts with. The
// switches and the instructions file name are stored as they change, the notes at every edit;
// the contact details only when Save is pressed (Revert puts back the stored ones), so the
// two buttons sit right under the fields.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class VDTextField;

namespace Ui {
class PrefDefaults;
}

namespace kestora::platform {
class Defaults;
}

class PrefDefaultsController : public QObject {
    Q_OBJECT

public:
    static QVariantMap userDefaults();

    explicit PrefDefaultsController(kestora::platform::Defaults &defaults, QObject *parent = nullptr);
    ~PrefDefaultsController() override;

    QWidget *view() const { return m_view; }

    void updateUI();
    // One of the four Include switches stores its state; another sender does nothing.
    void checkAction(QObject *sender);
    // The nine fields take their stored texts.
    void contactInfoRevert();
    // The nine fields' texts are stored, in field order.
    void contactInfoSave();
    // A name is stored as typed; an empty one puts the stored name back into the field.
    void instructionsFilenameAction();
    // The notes are stored whole.
    void instructionsNotesAction();

    QCheckBox *checkBox(const QString &key) const;
    VDTextField *instructionsFilenameField() const;
    QPlainTextEdit *notesView() const;
    // The contact field of a "Contact Info …" key, or nullptr.
    VDTextField *contactField(const QString &key) const;
    QAbstractButton *contactSaveButton() const;
    QAbstractButton *contactRevertButton() const;

private:
    kestora::platform::Defaults &m_defaults;
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::PrefDefaults> m_ui;
};
