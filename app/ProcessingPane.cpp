/*
 * Connects the controls of one pane to the defaults in both directions: updateUI() reads stored
 * values into the controls, and checkAction(), segmentedAction() and fieldAction() write the
 * user's changes back. Check boxes and segments write on a click. The two name fields go through
 * eventFilter(), which watches for Return and loss of focus, gets a verdict on the text and stores
 * it only when accepted; otherwise an alert appears through the presenter and the field gets the
 * focus back. While the alert is open, m_alerting makes the filter ignore the fields.
 */
#include "app/ProcessingPane.h"

#include "app/DefaultsTable.h"
#include "document/CollectionFolderNames.h"
#include "platform/core/Defaults.h"

#include "ui_ProcessingPane.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using kestora::platform::Defaults;

namespace {

const QString ScopesKey = QStringLiteral("Locate File Default Search Scopes");

const char *const ScanDocumentWhenAdded = "Scan Document When Added";
const char *const ScanPlacedImagesForFonts = "Scan Placed Images For Fonts";
const char *const ScanForEmbeddedImages = "Scan for Embedded Images";
const char *const RevealFolderAfterCollection = "Reveal Folder After Collection";
const char *const LocateMissingImagesInSameFolder = "Locate Missing Images in Same Folder as Document";
const char *const EnableDeepScanning = "Enable Deep Scanning";
const char *const AutoActivateMissingFonts = "Auto Activate Missing Fonts";

// The presenter used when the constructor gets none. exec() returns only once the box is closed,
// which alert() relies on; the title doubles as the main text.
void showMessageBox(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace

const QString PrefProcessingController::ScopeHome = kestora::app::kMDQueryScopeHome;
const QString PrefProcessingController::ScopeComputer = QStringLiteral("kMDQueryScopeComputer");
const QString PrefProcessingController::ScopeNetwork = QStringLiteral("kMDQueryScopeNetwork");

QVariantMap PrefProcessingController::userDefaults()
{
    return kestora::app::PrefProcessingControllerUserDefaults();
}

PrefProcessingController::PrefProcessingController(Defaults &defaults, AlertPresenter presenter, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_presenter(presenter ? std::move(presenter) : AlertPresenter(showMessageBox))
    , m_view(new QWidget)
    , m_ui(std::make_unique<Ui::PrefProcessing>())
{
    m_ui->setupUi(m_view);
    // clicked() comes from the user and not from setChecked(), so updateUI() can set the boxes
    // without writing to the defaults.
    for (const auto &[box, key] : checkBoxes())
        connect(box, &QCheckBox::clicked, this, [this, b = box] { checkAction(b); });
    connect(m_ui->defaultsButton, &QPushButton::clicked, this, [this] { checkAction(m_ui->defaultsButton); });
    for (int i = 0; i < 3; ++i) {
        segment(i)->setAutoExclusive(true);
        connect(segment(i), &QAbstractButton::clicked, this, [this, i] { segmentedAction(i); });
    }
    m_ui->customFontsFolderNameField->installEventFilter(this);
    m_ui->customImagesFolderNameField->installEventFilter(this);
    updateUI();
}

// The filter is removed first so that no event sent to a field during the deletion comes back
// here. If another parent has already deleted the view, the fields went with it and m_ui's
// pointers must not be touched.
PrefProcessingController::~PrefProcessingController()
{
    if (m_view) {
        m_ui->customFontsFolderNameField->removeEventFilter(this);
        m_ui->customImagesFolderNameField->removeEventFilter(this);
        delete m_view.data();
    }
}

// The one table that ties boxes to keys, for connecting, lookup, display and storing. The defaults
// button has its own list of keys in checkAction(), so a new switch needs an entry in both.
std::vector<std::pair<QCheckBox *, QString>> PrefProcessingController::checkBoxes() const
{
    return {
        {m_ui->scanDocWhenAddedCheck, QString::fromLatin1(ScanDocumentWhenAdded)},
        {m_ui->scanPlacedImagesForFontsCheck, QString::fromLatin1(ScanPlacedImagesForFonts)},
        {m_ui->scanForEmbeddedImagesCheck, QString::fromLatin1(ScanForEmbeddedImages)},
        {m_ui->autoActivateMissingFontsCheck, QString::fromLatin1(AutoActivateMissingFonts)},
        {m_ui->revealCollectionCheck, QString::fromLatin1(RevealFolderAfterCollection)},
        {m_ui->locateMissingImagesInSameFolderAsDocumentCheck, QString::fromLatin1(LocateMissingImagesInSameFolder)},
        {m_ui->enableDeepScanningCheck, QString::fromLatin1(EnableDeepScanning)},
    };
}

QCheckBox *PrefProcessingController::checkBox(const QString &key) const
{
    for (const auto &[box, boxKey] : checkBoxes()) {
        if (boxKey == key)
            return box;
    }
    return nullptr;
}

QLineEdit *PrefProcessingController::customFontsFolderNameField() const
{
    return m_ui->customFontsFolderNameField;
}

QLineEdit *PrefProcessingController::customImagesFolderNameField() const
{
    return m_ui->customImagesFolderNameField;
}

QAbstractButton *PrefProcessingController::defaultsButton() const
{
    return m_ui->defaultsButton;
}

QAbstractButton *PrefProcessingController::segment(int index) const
{
    switch (index) {
    case 0:
        return m_ui->searchScopeHomeSegment;
    case 1:
        return m_ui->searchScopeComputerSegment;
    case 2:
        return m_ui->searchScopeNetworkSegment;
    default:
        return nullptr;
    }
}

int PrefProcessingController::selectedSegment() const
{
    for (int i = 0; i < 3; ++i) {
        if (segment(i)->isChecked())
            return i;
    }
    return -1;
}

void PrefProcessingController::updateUI()
{
    for (const auto &[box, key] : checkBoxes())
        box->setChecked(m_defaults.boolForKey(key));

    const QStringList scopes = m_defaults.stringArrayForKey(ScopesKey);
    const QString candidates[] = {ScopeHome, ScopeComputer, ScopeNetwork};
    // The whole list has to match: an array holding just ScopeComputer checks segment 1, while an
    // array of two scopes matches nothing and leaves the selection as it was.
    for (int i = 0; i < 3; ++i) {
        if (scopes == QStringList{candidates[i]}) {
            segment(i)->setChecked(true);
            break;
        }
    }

    m_ui->customFontsFolderNameField->setText(m_defaults.stringForKey(KSCustomFontsFolderNameKey));
    m_ui->customImagesFolderNameField->setText(m_defaults.stringForKey(KSCustomImagesFolderNameKey));
}

// The null key is also the test for "not a name field" in fieldAction(), textShouldEndEditing()
// and eventFilter().
QString PrefProcessingController::prefKeyFromControl(const QObject *control) const
{
    if (control == m_ui->customFontsFolderNameField)
        return KSCustomFontsFolderNameKey;
    if (control == m_ui->customImagesFolderNameField)
        return KSCustomImagesFolderNameKey;
    return {};
}

void PrefProcessingController::checkAction(QObject *sender)
{
    for (const auto &[box, key] : checkBoxes()) {
        if (sender == box) {
            m_defaults.setBool(key, box->isChecked());
            return;
        }
    }
    if (sender != m_ui->defaultsButton)
        return;
    // Removing a key, rather than writing a value, lets the registered one apply again. updateUI()
    // has to follow the removals, since the controls do not track the defaults by themselves.
    for (const char *key : {ScanDocumentWhenAdded, ScanPlacedImagesForFonts, ScanForEmbeddedImages,
                            RevealFolderAfterCollection, LocateMissingImagesInSameFolder, EnableDeepScanning,
                            AutoActivateMissingFonts})
        m_defaults.remove(QString::fromLatin1(key));
    m_defaults.remove(KSCustomFontsFolderNameKey);
    m_defaults.remove(KSCustomImagesFolderNameKey);
    m_defaults.remove(ScopesKey);
    updateUI();
}

// Stores an array even for a single scope, the form updateUI() compares with: segment 2 gives a
// list with ScopeNetwork alone.
void PrefProcessingController::segmentedAction(int segmentIndex)
{
    const QString scopes[] = {ScopeHome, ScopeComputer, ScopeNetwork};
    if (segmentIndex < 0 || segmentIndex > 2)
        return;
    m_defaults.setValue(ScopesKey, QVariantList{scopes[segmentIndex]});
}

void PrefProcessingController::fieldAction(QLineEdit *field)
{
    const QString key = prefKeyFromControl(field);
    if (key.isNull())
        return;
    // Any kind other than Remove and Store leaves the stored name untouched.
    const KSFolderNameStoreAction action = folderNameStoreAction(field->text());
    if (action.kind == KSFolderNameStoreAction::Remove)
        m_defaults.remove(key);
    else if (action.kind == KSFolderNameStoreAction::Store)
        m_defaults.setValue(key, action.value);
}

namespace {

// Judges the text against the other folder's name as the defaults give it, not as the other field
// shows it. For the fonts field that is the images folder's name, and the reverse. Every field but
// the fonts one counts as the images field, so callers check prefKeyFromControl() first.
KSFolderNameEditVerdict verdictFor(const PrefProcessingController &pane, const Defaults &defaults, QLineEdit *field)
{
    const bool fonts = field == pane.customFontsFolderNameField();
    const QString other = fonts ? CollectionImagesFolderName(defaults) : CollectionFontsFolderName(defaults);
    return folderNameEditVerdict(field->text(), other, fonts ? KSDefaultFontsFolderName : KSDefaultImagesFolderName);
}

} // namespace

// A refusal shows its alert before this returns, so call it only where an alert may open. It
// stores nothing; after true the caller still has to call fieldAction().
bool PrefProcessingController::textShouldEndEditing(QLineEdit *field)
{
    if (prefKeyFromControl(field).isNull())
        return true;
    switch (verdictFor(*this, m_defaults, field)) {
    case KSFolderNameEditVerdict::Accept:
        return true;
    case KSFolderNameEditVerdict::RefuseInvalid:
        alert(invalidFolderNameTitle(), invalidFolderNameMessage());
        return false;
    case KSFolderNameEditVerdict::RefuseDuplicate:
        alert(duplicateFolderNameTitle(), duplicateFolderNameMessage());
        return false;
    }
    return true;
}

void PrefProcessingController::alert(const QString &title, const QString &message)
{
    // The alert takes the focus from the field: that is no attempt to leave it.
    m_alerting = true;
    // The presenter must not return before the alert is closed: the flag is cleared right after
    // it, and the filter would then take the lost focus for an attempt to leave.
    m_presenter(m_view ? m_view->window() : nullptr, title, message);
    m_alerting = false;
}

bool PrefProcessingController::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || prefKeyFromControl(field).isNull() || m_alerting)
        return QObject::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (!textShouldEndEditing(field))
            return true; // the field keeps its text and the focus
        // Stored before the field itself handles the key; returning false lets Return go on to it.
        fieldAction(field);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Asks for the verdict directly because textShouldEndEditing() would open the alert here.
        if (verdictFor(*this, m_defaults, field) == KSFolderNameEditVerdict::Accept) {
            fieldAction(field);
            return false;
        }
        // Refused: back into the field once the focus change is done, then the alert (shown from
        // inside the focus change it would take part in it).
        QPointer<QLineEdit> guarded(field);
        // With this as context the call is dropped if the pane is deleted first, and the guarded
        // pointer covers a field deleted alone. The text is judged again when the timer fires, so
        // a name that has become valid by then raises no alert.
        QTimer::singleShot(0, this, [this, guarded] {
            if (!guarded)
                return;
            guarded->setFocus(Qt::OtherFocusReason);
            textShouldEndEditing(guarded);
        });
        return false;
    }
    return false;
}
