/*
 * Ties a page of check boxes, radio buttons and a reset button to two places: the Defaults store
 * and the shared Updater. A check box click writes its own key, while a radio click goes to the
 * updater as a pair of switches. After a reset or a radio click, updateUI() reads both places
 * again, so the page shows what is in force rather than what was clicked. The rule for the radios
 * is a plain function of four flags, kept apart from the widgets.
 */
#include "app/PrefGeneralPane.h"

#include "app/DefaultsTable.h"
#include "platform/core/Defaults.h"
#include "platform/core/Updater.h"

#include "ui_PrefGeneral.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

using kestora::platform::Defaults;
using kestora::platform::Updater;

namespace {

const QString NewDocumentAtStartup = QStringLiteral("New Document At Startup");
const QString DocumentsOpenWithInfoShown = QStringLiteral("Documents Open with Info Shown");
const QString AskToSaveModifiedUntitled = QStringLiteral("Ask To Save Modified Untitled Documents Before Closing");
const QString DocumentsOpenWithCoverFlow = QStringLiteral("Documents Open with Cover Flow");
const QString CheckForUpdateAtStartup = QStringLiteral("Check for update at startup");

} // namespace

namespace kestora::app {

// Turns the updater's two switches into one choice. Checks on with downloads off gives {true,
// false, true, false}, which is notify; with checks off the choice is none, whatever downloads
// says. Without an updater, or without a stored setting, the default state is returned. The values
// are given by position, so they must follow the order of the struct's fields.
UpdateRadioState updateRadioState(bool updaterExists, bool ownSettingPresent, bool checks, bool downloads)
{
    if (!updaterExists || !ownSettingPresent)
        return {};
    return {true, !checks, checks && !downloads, checks && downloads};
}

} // namespace kestora::app

QVariantMap PrefGeneralController::userDefaults()
{
    return kestora::app::PrefGeneralControllerUserDefaults();
}

PrefGeneralController::PrefGeneralController(Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_view(new QWidget), m_ui(std::make_unique<Ui::PrefGeneral>())
{
    m_ui->setupUi(m_view);
    // The boxes and radios are connected to clicked, which setChecked() does not send, so
    // updateUI() can set them without starting an action.
    for (QCheckBox *box : {m_ui->createNewDocCheck, m_ui->showInfoCheck, m_ui->saveModifiedDocumentsCheck,
                           m_ui->showCoverFlowCheck})
        connect(box, &QCheckBox::clicked, this, [this, box] { checkAction(box); });
    connect(m_ui->defaultsButton, &QPushButton::clicked, this, [this] { checkAction(m_ui->defaultsButton); });
    for (QRadioButton *radio :
         {m_ui->checkForUpdateRadioNone, m_ui->checkForUpdateRadioNotify, m_ui->checkForUpdateRadioDownload})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { checkForUpdateAction(radio); });
    updateUI();
}

PrefGeneralController::~PrefGeneralController()
{
    // The QPointer is null if a parent widget has already deleted the view, which makes this
    // delete harmless.
    delete m_view.data();
}

// Gives nullptr for other keys, CheckForUpdateAtStartup among them. That key must stay out of the
// loops that use the result untested.
QCheckBox *PrefGeneralController::checkBox(const QString &key) const
{
    if (key == NewDocumentAtStartup)
        return m_ui->createNewDocCheck;
    if (key == DocumentsOpenWithInfoShown)
        return m_ui->showInfoCheck;
    if (key == AskToSaveModifiedUntitled)
        return m_ui->saveModifiedDocumentsCheck;
    if (key == DocumentsOpenWithCoverFlow)
        return m_ui->showCoverFlowCheck;
    return nullptr;
}

QAbstractButton *PrefGeneralController::defaultsButton() const { return m_ui->defaultsButton; }
QRadioButton *PrefGeneralController::checkForUpdateRadioNone() const { return m_ui->checkForUpdateRadioNone; }
QRadioButton *PrefGeneralController::checkForUpdateRadioNotify() const { return m_ui->checkForUpdateRadioNotify; }
QRadioButton *PrefGeneralController::checkForUpdateRadioDownload() const { return m_ui->checkForUpdateRadioDownload; }

void PrefGeneralController::updateUI()
{
    for (const QString &key : {NewDocumentAtStartup, DocumentsOpenWithInfoShown, AskToSaveModifiedUntitled,
                               DocumentsOpenWithCoverFlow})
        checkBox(key)->setChecked(m_defaults.boolForKey(key));

    const Updater *updater = Updater::shared();
    // shared() may give null, so each argument tests the updater before using it. The second one
    // asks whether the defaults hold a value under the updater's own key, not whether checking is
    // on.
    const kestora::app::UpdateRadioState state = kestora::app::updateRadioState(
        updater != nullptr, updater && m_defaults.objectForKey(updater->automaticCheckKey()).isValid(),
        updater && updater->automaticallyChecksForUpdates(), updater && updater->automaticallyDownloadsUpdates());
    // Auto-exclusive radio buttons cannot all be off; the group is released while they are set.
    const struct {
        QRadioButton *radio;
        bool on;
    } radios[] = {{m_ui->checkForUpdateRadioNone, state.none},
                  {m_ui->checkForUpdateRadioNotify, state.notify},
                  {m_ui->checkForUpdateRadioDownload, state.download}};
    for (const auto &r : radios)
        r.radio->setAutoExclusive(false);
    for (const auto &r : radios) {
        r.radio->setChecked(r.on);
        r.radio->setEnabled(state.enabled);
    }
    // Grouping returns once all three are set; from then on a click on one radio clears the others
    // again.
    for (const auto &r : radios)
        r.radio->setAutoExclusive(true);
}

void PrefGeneralController::checkAction(QObject *sender)
{
    for (const QString &key : {NewDocumentAtStartup, DocumentsOpenWithInfoShown, AskToSaveModifiedUntitled,
                               DocumentsOpenWithCoverFlow}) {
        if (sender == checkBox(key)) {
            m_defaults.setBool(key, checkBox(key)->isChecked());
            return;
        }
    }
    // The check boxes have returned by now, so whatever is left and is not the reset button is
    // ignored.
    if (sender != m_ui->defaultsButton)
        return;
    // The keys are removed rather than given values, so no reset value is repeated here and the
    // boxes show what the store answers for an absent key.
    for (const QString &key : {NewDocumentAtStartup, DocumentsOpenWithInfoShown, AskToSaveModifiedUntitled,
                               CheckForUpdateAtStartup})
        m_defaults.remove(key);
    if (Updater *updater = Updater::shared()) {
        // On with no downloads is the notify choice: updateRadioState() gets checks true and
        // downloads false.
        updater->setAutomaticallyChecksForUpdates(true);
        updater->setAutomaticallyDownloadsUpdates(false);
    }
    m_defaults.remove(DocumentsOpenWithCoverFlow);
    // Must come after the removals and the updater's switches, or the page would still show the
    // old choices.
    updateUI();
}

void PrefGeneralController::checkForUpdateAction(QObject *sender)
{
    Updater *updater = Updater::shared();
    // Sets both switches together, so a downloads setting from an earlier choice cannot linger:
    // going from download to none also turns downloads off.
    const auto set = [updater](bool checks, bool downloads) {
        if (!updater)
            return;
        updater->setAutomaticallyChecksForUpdates(checks);
        updater->setAutomaticallyDownloadsUpdates(downloads);
    };
    if (sender == m_ui->checkForUpdateRadioNone)
        set(false, false);
    else if (sender == m_ui->checkForUpdateRadioNotify)
        set(true, false);
    else if (sender == m_ui->checkForUpdateRadioDownload)
        set(true, true);
    // Runs even when nothing was set, because the click has already changed the radio and the page
    // must return to the state in force.
    updateUI();
}
