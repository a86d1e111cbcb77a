/*
 * Ties the widgets of a preferences page to keys in the Defaults store, in both directions. The
 * constructor builds the page, connects the widgets and fills them through updateUI(), with the
 * notes connected last. Switches, file name and notes write their own key from the widget's
 * signal, while the contact fields are written together by contactInfoSave(). checkBox() and
 * ContactFields::of() hold the pairing of key and widget, and loading, storing and look-up of
 * those widgets go through them.
 */
#include "app/PrefDefaultsPane.h"

#include "app/DefaultsTable.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "widgets/VDTextField.h"

#include "ui_PrefDefaults.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

using kestora::platform::Defaults;
using kestora::platform::localizedString;

namespace {

const QString IncludeInstructions = QStringLiteral("Include Instructions");
const QString InstructionsFilename = QStringLiteral("Instructions Filename");
const QString IncludeNotes = QStringLiteral("Include Notes");
const QString DefaultNotes = QStringLiteral("Default Notes");
const QString IncludeContactInfo = QStringLiteral("Include Contact Info");
const QString IncludeLog = QStringLiteral("Include Log");

// One row of the contact table. The widget is borrowed from the page, so a row must not be used
// after the page is gone.
struct ContactField {
    VDTextField *field;
    QString key;
    QString placeholder;
};

} // namespace

// Builds the contact table anew at each call from the widgets of the given page. Placeholders,
// saving, reverting and look-up by key all walk this table, so a row added here takes part in all
// four. The order of the rows is the order in which the texts are stored.
struct ContactFields {
    static std::vector<ContactField> of(const Ui::PrefDefaults &ui)
    {
        // "Street Adress" is the text's look-up key as well; both stay as they are.
        return {
            {ui.ciContact, QStringLiteral("Contact Info Contact"), localizedString("Contact Name")},
            {ui.ciCompany, QStringLiteral("Contact Info Company"), localizedString("Company Name")},
            {ui.ciAddress1, QStringLiteral("Contact Info Address 1"), localizedString("Street Adress")},
            {ui.ciAddress2, QStringLiteral("Contact Info Address 2"), localizedString("Suite Number")},
            {ui.ciAddress3, QStringLiteral("Contact Info Address 3"), localizedString("City, State Zip")},
            {ui.ciPhone, QStringLiteral("Contact Info Phone"), localizedString("Phone Number")},
            {ui.ciMobile, QStringLiteral("Contact Info Mobile"), localizedString("Cell Phone Number")},
            {ui.ciFax, QStringLiteral("Contact Info Fax"), localizedString("Fax Number")},
            {ui.ciEmail, QStringLiteral("Contact Info Email"), localizedString("Email Address")},
        };
    }
};

QVariantMap PrefDefaultsController::userDefaults()
{
    return kestora::app::PrefDefaultsControllerUserDefaults();
}

PrefDefaultsController::PrefDefaultsController(Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_view(new QWidget), m_ui(std::make_unique<Ui::PrefDefaults>())
{
    m_ui->setupUi(m_view);
    // clicked comes from the user's action and not from setChecked(), so updateUI() can set the
    // boxes without writing to the defaults.
    for (QCheckBox *box : {m_ui->includeInstructionsCheck, m_ui->includeNotesCheck, m_ui->includeContactInfoCheck,
                           m_ui->includeLogCheck})
        connect(box, &QCheckBox::clicked, this, [this, box] { checkAction(box); });
    // editingFinished fires on Return or when the field loses focus, not at each key press, so a
    // half-typed name is not stored on the way.
    connect(m_ui->instructionsFilenameText, &QLineEdit::editingFinished, this,
            &PrefDefaultsController::instructionsFilenameAction);
    connect(m_ui->contactInfoSaveButton, &QPushButton::clicked, this, &PrefDefaultsController::contactInfoSave);
    connect(m_ui->contactInfoRevertButton, &QPushButton::clicked, this, &PrefDefaultsController::contactInfoRevert);
    updateUI();
    // After updateUI, or showing the stored notes would store them straight back.
    connect(m_ui->notesTextView, &QPlainTextEdit::textChanged, this, &PrefDefaultsController::instructionsNotesAction);
}

PrefDefaultsController::~PrefDefaultsController()
{
    // The view may already have been deleted by a parent widget it was placed in. The QPointer is
    // null then, and deleting null does nothing.
    delete m_view.data();
}

// Gives nullptr for a key without a switch. updateUI() and checkAction() use the result untested,
// so each key in their lists needs a branch here.
QCheckBox *PrefDefaultsController::checkBox(const QString &key) const
{
    if (key == IncludeInstructions)
        return m_ui->includeInstructionsCheck;
    if (key == IncludeNotes)
        return m_ui->includeNotesCheck;
    if (key == IncludeContactInfo)
        return m_ui->includeContactInfoCheck;
    if (key == IncludeLog)
        return m_ui->includeLogCheck;
    return nullptr;
}

VDTextField *PrefDefaultsController::instructionsFilenameField() const { return m_ui->instructionsFilenameText; }
QPlainTextEdit *PrefDefaultsController::notesView() const { return m_ui->notesTextView; }
QAbstractButton *PrefDefaultsController::contactSaveButton() const { return m_ui->contactInfoSaveButton; }
QAbstractButton *PrefDefaultsController::contactRevertButton() const { return m_ui->contactInfoRevertButton; }

VDTextField *PrefDefaultsController::contactField(const QString &key) const
{
    for (const ContactField &c : ContactFields::of(*m_ui)) {
        if (c.key == key)
            return c.field;
    }
    return nullptr;
}

void PrefDefaultsController::updateUI()
{
    for (const QString &key : {IncludeInstructions, IncludeNotes, IncludeContactInfo, IncludeLog})
        checkBox(key)->setChecked(m_defaults.boolForKey(key));
    m_ui->instructionsFilenameText->setNilString(localizedString("Filename"));
    m_ui->instructionsFilenameText->setText(m_defaults.stringForKey(InstructionsFilename));
    const QString notes = m_defaults.stringForKey(DefaultNotes);
    // Setting the same text again would lose the cursor position and the undo history, and would
    // send textChanged, which stores the notes once more.
    if (m_ui->notesTextView->toPlainText() != notes)
        m_ui->notesTextView->setPlainText(notes);
    for (const ContactField &c : ContactFields::of(*m_ui))
        c.field->setNilString(c.placeholder);
    // Fills the contact fields from the store, so calling updateUI() also discards contact details
    // typed but not saved.
    contactInfoRevert();
}

void PrefDefaultsController::checkAction(QObject *sender)
{
    for (const QString &key : {IncludeInstructions, IncludeNotes, IncludeContactInfo, IncludeLog}) {
        if (sender == checkBox(key)) {
            // The box has already changed when clicked arrives, so isChecked() is the new state.
            m_defaults.setBool(key, checkBox(key)->isChecked());
            return;
        }
    }
}

void PrefDefaultsController::contactInfoRevert()
{
    for (const ContactField &c : ContactFields::of(*m_ui))
        c.field->setText(m_defaults.stringForKey(c.key));
}

void PrefDefaultsController::contactInfoSave()
{
    // Each field is written, whether or not it was edited.
    for (const ContactField &c : ContactFields::of(*m_ui))
        m_defaults.setValue(c.key, c.field->text());
}

void PrefDefaultsController::instructionsFilenameAction()
{
    const QString name = m_ui->instructionsFilenameText->text();
    // Only an empty text is turned down: nothing is trimmed here, so a name made of spaces would
    // be stored. Putting the old name back with setText() does not send editingFinished, so this
    // method is not entered again.
    if (name.isEmpty())
        m_ui->instructionsFilenameText->setText(m_defaults.stringForKey(InstructionsFilename));
    else
        m_defaults.setValue(InstructionsFilename, name);
}

void PrefDefaultsController::instructionsNotesAction()
{
    m_defaults.setValue(DefaultNotes, m_ui->notesTextView->toPlainText());
}
