/*
 * Shows the collection's notes settings in a window-modal dialog and hands back what the user made
 * of them. The constructor copies a settings value into the controls, and settings() builds a new
 * value from them, so the controls hold the only working copy while the sheet is open. The Done
 * button, accept() and reject() all lead to notesAction(), which closes the sheet only once the
 * instructions file name has passed its check.
 */
#include "document/NotesSheet.h"

#include "document/PrintingInstructions.h"
#include "platform/core/Localization.h"
#include "widgets/VDTextField.h"

#include "ui_NotesSheet.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Stands in when the constructor gets no presenter. It blocks in exec() until the box is
// dismissed.
void showMessageBox(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    // Set before exec(), which would otherwise make the box modal for the whole application.
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

qint32 stateOf(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return -1;
    default:
        return 0;
    }
}

// Values other than 0 and 1 all show as mixed, and stateOf() reads mixed back as -1: a stored 2
// returns as -1.
void setState(QCheckBox *box, qint32 state)
{
    // A mixed state only comes from a file; the box then offers it as a third state.
    box->setTristate(state != 0 && state != 1);
    box->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

} // namespace

NotesSheet::NotesSheet(QWidget *documentWindow, const CollectionSettings &settings, const QString &displayName,
                       AlertPresenter presenter)
    : QDialog(documentWindow)
    , m_ui(std::make_unique<Ui::NotesSheet>())
    , m_displayName(displayName)
    , m_presenter(presenter ? std::move(presenter) : AlertPresenter(showMessageBox))
{
    // Creates the controls, so it must come before anything that reaches through m_ui.
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    // The grey texts of the empty fields (string-table keys, the misspelt one included).
    const std::pair<VDTextField *, const char *> placeholders[] = {
        {m_ui->notesFilename, "Filename"},           {m_ui->notesCIContact, "Contact Name"},
        {m_ui->notesCICompany, "Company Name"},      {m_ui->notesCIAddress1, "Street Adress"},
        {m_ui->notesCIAddress2, "Suite Number"},     {m_ui->notesCIAddress3, "City, State Zip"},
        {m_ui->notesCIPhone, "Phone Number"},        {m_ui->notesCIMobile, "Cell Phone Number"},
        {m_ui->notesCIFax, "Fax Number"},            {m_ui->notesCIEmail, "Email Address"},
    };
    for (const auto &[field, text] : placeholders)
        field->setNilString(kestora::platform::localizedString(text));
    connect(m_ui->doneButton, &QPushButton::clicked, this, [this] { notesAction(); });
    setSettings(settings);
}

NotesSheet::~NotesSheet() = default;

// Leaves 100 in each direction to the window's frame but never goes below the minimum: a 900 x 500
// window with a minimum of 600 x 450 gives 800 x 450.
QSize NotesSheet::contentSizeFor(const QSize &minimumSize, const QSize &windowFrameSize)
{
    return {std::max(minimumSize.width(), windowFrameSize.width() - 100),
            std::max(minimumSize.height(), windowFrameSize.height() - 100)};
}

// Returns while the sheet is still open, since open() doesn't wait. Without a parent window the
// sheet keeps its present size.
void NotesSheet::showNotes()
{
    if (const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr)
        resize(contentSizeFor(minimumSize(), window->frameGeometry().size()));
    open();
}

// Can be called at any time, but the file name is the checked one only after notesAction() has
// returned true.
CollectionSettings NotesSheet::settings() const
{
    CollectionSettings s;
    s.includeInstructions = stateOf(m_ui->notesIncludeInstructions);
    s.includeContactInfo = stateOf(m_ui->notesIncludeCICheck);
    s.includeNotes = stateOf(m_ui->notesIncludeNotes);
    s.includeLog = stateOf(m_ui->notesIncludeLog);
    s.instructionsFilename = m_ui->notesFilename->text();
    s.ciContact = m_ui->notesCIContact->text();
    s.ciCompany = m_ui->notesCICompany->text();
    s.ciAddress1 = m_ui->notesCIAddress1->text();
    s.ciAddress2 = m_ui->notesCIAddress2->text();
    s.ciAddress3 = m_ui->notesCIAddress3->text();
    s.ciPhone = m_ui->notesCIPhone->text();
    s.ciMobile = m_ui->notesCIMobile->text();
    s.ciFax = m_ui->notesCIFax->text();
    s.ciEmail = m_ui->notesCIEmail->text();
    s.notesText = m_ui->notesSheetTextView->toPlainText();
    return s;
}

void NotesSheet::setSettings(const CollectionSettings &s)
{
    setState(m_ui->notesIncludeInstructions, s.includeInstructions);
    setState(m_ui->notesIncludeCICheck, s.includeContactInfo);
    setState(m_ui->notesIncludeNotes, s.includeNotes);
    setState(m_ui->notesIncludeLog, s.includeLog);
    m_ui->notesFilename->setText(s.instructionsFilename);
    m_ui->notesCIContact->setText(s.ciContact);
    m_ui->notesCICompany->setText(s.ciCompany);
    m_ui->notesCIAddress1->setText(s.ciAddress1);
    m_ui->notesCIAddress2->setText(s.ciAddress2);
    m_ui->notesCIAddress3->setText(s.ciAddress3);
    m_ui->notesCIPhone->setText(s.ciPhone);
    m_ui->notesCIMobile->setText(s.ciMobile);
    m_ui->notesCIFax->setText(s.ciFax);
    m_ui->notesCIEmail->setText(s.ciEmail);
    m_ui->notesSheetTextView->setPlainText(s.notesText);
}

// True when the sheet has closed. A refused name leaves it open with the user's entries untouched.
bool NotesSheet::notesAction()
{
    const KSInstructionsFilenameCheck check =
        checkInstructionsFilename(m_ui->notesFilename->text(), stateOf(m_ui->notesIncludeInstructions));
    if (!check.accepted) {
        m_presenter(this, instructionsFilenameAlertTitle(m_displayName), instructionsFilenameAlertMessage());
        return false;
    }
    // The check may hand back another name than the one typed; it goes into the field before
    // closing so that settings() returns it.
    m_ui->notesFilename->setText(check.filename);
    // The base class is called directly because accept() is overridden to come back here and would
    // recurse without end.
    QDialog::done(QDialog::Accepted);
    return true;
}

void NotesSheet::accept()
{
    notesAction();
}

// Escape and the window's close button arrive here too, so dismissing the sheet keeps the edits
// and ends with Accepted, and a refused name holds it open.
void NotesSheet::reject()
{
    notesAction();
}
