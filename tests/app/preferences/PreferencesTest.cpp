// The preferences window and its General and Defaults panes over a temporary store and a fake
// updater.

#include "app/DefaultsTable.h"
#include "app/PrefDefaultsPane.h"
#include "app/PrefGeneralPane.h"
#include "app/PreferencesController.h"
#include "app/PreferencesGeometry.h"
#include "app/ProcessingPane.h"
#include "platform/core/Defaults.h"
#include "platform/core/Updater.h"
#include "tests/support/TestSupport.h"
#include "widgets/VDTextField.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace kestora;
using app::UpdateRadioState;

namespace {

// Keeps the two settings in plain public fields, so a test can read what a pane wrote. It starts
// with checks off and downloads on, a pair in which the downloads setting must be ignored.
class FakeUpdater : public platform::Updater {
public:
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool value) override { checks = value; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override { downloads = value; }
    // The panes look for a stored value under this key to decide whether the updater has a setting
    // of its own. Without one the update radios stay disabled.
    QString automaticCheckKey() const override { return QStringLiteral("UpdaterEnableAutomaticChecks"); }
    bool checks = false;
    bool downloads = true;
};

// The four switches of the General pane. Each is registered as true, which the tests rely on when
// one click is expected to store false.
const QStringList GeneralKeys{QStringLiteral("New Document At Startup"), QStringLiteral("Documents Open with Info Shown"),
                              QStringLiteral("Ask To Save Modified Untitled Documents Before Closing"),
                              QStringLiteral("Documents Open with Cover Flow")};

// Fixture with a fresh store in a temporary folder and the application's defaults registered in
// it. The fake updater is not shared at first; a test that needs one calls setShared() before it
// builds its pane.
class Preferences : public test::TempDirTest {
protected:
    Preferences() { app::KSRegisterDefaults(defaults, QStringLiteral("3.0.0")); }
    // The shared pointer may point at the updater member below. The destructor body runs before
    // members are destroyed, so the pointer is cleared while its target still exists.
    ~Preferences() override { platform::Updater::setShared(nullptr); }

    // Every registered key given a stored value unlike its registered one, and the unregistered
    // keys the panes must not touch.
    void storeEverything()
    {
        const QVariantMap registered = defaults.registeredDefaults();
        for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
            // Switches are inverted and everything else becomes the text "stored", whatever its
            // registered type. A pane that falls back to registered values is thereby easy to tell
            // from one still reading stored ones.
            if (it.value().typeId() == QMetaType::Bool)
                defaults.setBool(it.key(), !it.value().toBool());
            else
                defaults.setValue(it.key(), QStringLiteral("stored"));
        }
        // Registered defaults do not cover these, so they are stored by name. The General button
        // clears the first and the Processing button the second, while the toolbar key must
        // survive both.
        for (const char *key : {"Check for update at startup", "Custom Name of Fonts Folder", "NSToolbar Configuration myToolbar"})
            defaults.setValue(QString::fromLatin1(key), QStringLiteral("stored"));
    }

    // The dictionary also holds registered values that were never stored, hence the filter. Tests
    // compare whole lists before and after, and taking keys out of a list keeps the order of the
    // rest.
    QStringList storedKeys() const
    {
        QStringList keys;
        for (const QString &key : defaults.dictionaryRepresentation().keys())
            if (defaults.hasStoredValue(key))
                keys.append(key);
        return keys;
    }

    // Initialised while the fixture is being constructed, after its base class, so path() must
    // already work before SetUp() runs.
    platform::Defaults defaults{path(QStringLiteral("d.ini"))};
    FakeUpdater updater;
};

} // namespace

// Frame sizes include the window's borders and content sizes do not. In the first case the content
// grows by 200 by 150, so the 400 by 300 frame becomes 600 by 450, its left edge moves from 100 to
// 100 - 200 / 2 = 0, and its top stays at 50.
TEST(PreferencesGeometry, KeepsTheTopEdgeAndTheHorizontalCentre)
{
    struct Case {
        QRect frame;
        QSize content, pane;
        QRect expected;
    } cases[] = {
        {{100, 50, 400, 300}, {400, 250}, {600, 400}, {0, 50, 600, 450}},      // grows
        {{100, 50, 600, 450}, {600, 400}, {400, 250}, {200, 50, 400, 300}},    // shrinks back
        {{100, 50, 400, 300}, {400, 250}, {400, 250}, {100, 50, 400, 300}},    // same size
        {{-30, 700, 420, 320}, {400, 280}, {480, 200}, {-70, 700, 500, 240}},  // off-centre screen
        {{10, 10, 300, 200}, {300, 180}, {301, 180}, {10, 10, 301, 200}},      // an odd change
    };
    for (const Case &c : cases) {
        const QRect frame = app::preferencesFrameForPane(c.frame, c.content, c.pane);
        EXPECT_EQ(frame, c.expected);
        EXPECT_EQ(frame.top(), c.frame.top());
        // The centre is worked out in floating point because QRect::center() rounds to whole
        // pixels. In the odd case the width grows from 300 to 301 with the left edge at 10, so the
        // centre goes from 160 to 160.5, the half pixel allowed here.
        EXPECT_LE(std::abs((frame.left() + frame.width() / 2.0) - (c.frame.left() + c.frame.width() / 2.0)), 0.5);
        // The frame changes by exactly the difference between the panes, which leaves the borders
        // as they were.
        EXPECT_EQ(frame.size() - c.frame.size(), c.pane - c.content);
    }
}

TEST(PreferencesGeometry, TagsChooseTheirPanes)
{
    // No tag means the first pane, and numbers outside the known range, such as 3 and -1, end at
    // the last one. The -99 below only labels the missing tag in a failure message.
    const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
    for (const auto &[tag, pane] : cases)
        EXPECT_EQ(app::preferencesPaneForTag(tag), pane) << (tag ? *tag : -99);
}

TEST(UpdateRadios, OnlyAnUpdaterWithItsOwnSettingEnablesThem)
{
    struct Case {
        bool updater, setting, checks, downloads;
        // The fields are enabled, none, notify and download. With checks off the choice is none,
        // whatever the downloads setting; with checks on, downloads decides between notify and
        // download. If the updater or its setting is missing, nothing is enabled and nothing is
        // chosen.
        UpdateRadioState expected;
    } cases[] = {
        {true, true, false, false, {true, true, false, false}},
        {true, true, false, true, {true, true, false, false}},
        {true, true, true, false, {true, false, true, false}},
        {true, true, true, true, {true, false, false, true}},
        {true, false, true, true, {}},
        {false, true, true, true, {}},
        {false, false, false, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::updateRadioState(c.updater, c.setting, c.checks, c.downloads), c.expected)
            << c.updater << c.setting << c.checks << c.downloads;
}

TEST_F(Preferences, GeneralSwitchesStoreTheirStates)
{
    PrefGeneralController pane(defaults);
    for (const QString &key : GeneralKeys) {
        ASSERT_NE(pane.checkBox(key), nullptr) << qPrintable(key);
        // Nothing has been stored yet, so the tick comes from the registered default.
        EXPECT_TRUE(pane.checkBox(key)->isChecked()) << qPrintable(key);
        pane.checkBox(key)->click();
        // The click must write at once, as this pane has no save step.
        EXPECT_TRUE(defaults.hasStoredValue(key)) << qPrintable(key);
        EXPECT_FALSE(defaults.boolForKey(key)) << qPrintable(key);
    }
}

TEST_F(Preferences, GeneralDefaultsButtonRemovesExactlyItsKeysAndResetsTheUpdater)
{
    storeEverything();
    // Shared before the pane is built, since the pane takes the state of its radios from the
    // updater at that time.
    platform::Updater::setShared(&updater);
    // Gives the updater a stored setting, which enables the radios. This key is part of the list
    // taken below, so the test also fails if the button removes it.
    defaults.setValue(updater.automaticCheckKey(), false);
    PrefGeneralController pane(defaults);
    const QStringList before = storedKeys();
    pane.defaultsButton()->click();

    // Expected keys are the earlier ones less the five the button owns. Comparing the whole list
    // catches a key too many as well as one too few.
    QStringList expected = before;
    for (const QString &key : GeneralKeys + QStringList{QStringLiteral("Check for update at startup")})
        expected.removeAll(key);
    EXPECT_EQ(storedKeys(), expected);
    for (const QString &key : GeneralKeys) {
        // storeEverything() had stored false here, so true can only be the registered default
        // showing through again.
        EXPECT_TRUE(defaults.boolForKey(key)) << qPrintable(key);
        EXPECT_TRUE(pane.checkBox(key)->isChecked()) << qPrintable(key);
    }
    // This key has no registered value to fall back on, so once removed it gives nothing at all.
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("Check for update at startup")).isValid());
    // The updater goes from checks off and downloads on to the opposite of both, which is the
    // notify choice.
    EXPECT_TRUE(updater.checks);
    EXPECT_FALSE(updater.downloads);
    EXPECT_TRUE(pane.checkForUpdateRadioNotify()->isChecked());
}

TEST_F(Preferences, ProcessingDefaultsButtonRemovesExactlyItsKeys)
{
    storeEverything();
    PrefProcessingController pane(defaults, [](QWidget *, const QString &, const QString &) {});
    const QStringList before = storedKeys();
    pane.defaultsButton()->click();
    QStringList expected = before;
    // The keys come from the pane's own table, so a setting added there is covered without a
    // change here.
    for (const QString &key : app::PrefProcessingControllerUserDefaults().keys())
        expected.removeAll(key);
    // The button clears these two as well, so they are taken out separately. removeAll() does
    // nothing for a key that is not in the list, so it does not matter if one of them was never
    // stored.
    for (const char *key : {"Custom Name of Fonts Folder", "Custom Name of Images Folder"})
        expected.removeAll(QString::fromLatin1(key));
    EXPECT_EQ(storedKeys(), expected);
}

TEST_F(Preferences, UpdateRadiosFollowAndDriveTheUpdater)
{
    {
        // Each pane lives in a block of its own and a new one is built after each change, because
        // what is tested is the state a pane starts with: first no updater, then one without a
        // stored setting, then one with it.
        PrefGeneralController pane(defaults);
        for (QRadioButton *radio : {pane.checkForUpdateRadioNone(), pane.checkForUpdateRadioNotify(),
                                    pane.checkForUpdateRadioDownload()}) {
            EXPECT_FALSE(radio->isEnabled()) << "no updater on this system";
            EXPECT_FALSE(radio->isChecked());
        }
    }
    platform::Updater::setShared(&updater);
    {
        PrefGeneralController pane(defaults);
        EXPECT_FALSE(pane.checkForUpdateRadioNone()->isEnabled()) << "the updater has stored no setting yet";
    }
    // From here on the key exists, which is what enables the radios. Which one is ticked depends
    // on the updater's own answers, not on the value stored here.
    defaults.setValue(updater.automaticCheckKey(), true);
    PrefGeneralController pane(defaults);
    EXPECT_TRUE(pane.checkForUpdateRadioNone()->isChecked()) << "checks off, whatever the downloads";
    struct Step {
        QRadioButton *radio;
        bool checks, downloads;
    } steps[] = {{pane.checkForUpdateRadioDownload(), true, true},
                 {pane.checkForUpdateRadioNotify(), true, false},
                 {pane.checkForUpdateRadioNone(), false, false}};
    // The order makes each click a real change, starting from none: download turns checks on,
    // notify then turns downloads off, and none turns checks off again.
    for (const Step &step : steps) {
        step.radio->click();
        EXPECT_EQ(updater.checks, step.checks) << qPrintable(step.radio->objectName());
        EXPECT_EQ(updater.downloads, step.downloads) << qPrintable(step.radio->objectName());
        EXPECT_TRUE(step.radio->isChecked());
        EXPECT_TRUE(step.radio->isEnabled());
    }
}

TEST_F(Preferences, DefaultsPaneShowsPlaceholdersAndStoresSwitchesAndNotesAtOnce)
{
    // Stored before the pane is built, which is when the notes are loaded.
    defaults.setValue(QStringLiteral("Default Notes"), QStringLiteral("Proof before plating."));
    PrefDefaultsController pane(defaults);
    EXPECT_EQ(pane.notesView()->toPlainText(), QStringLiteral("Proof before plating."));
    // Building the pane must only read: showing a registered value may not turn it into a stored
    // one.
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Include Log")));
    const std::pair<const char *, const char *> placeholders[] = {
        {"Contact Info Contact", "Contact Name"},    {"Contact Info Company", "Company Name"},
        {"Contact Info Address 1", "Street Adress"}, {"Contact Info Address 2", "Suite Number"},
        {"Contact Info Address 3", "City, State Zip"}, {"Contact Info Phone", "Phone Number"},
        {"Contact Info Mobile", "Cell Phone Number"}, {"Contact Info Fax", "Fax Number"},
        {"Contact Info Email", "Email Address"},
    };
    for (const auto &[key, placeholder] : placeholders) {
        ASSERT_NE(pane.contactField(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_EQ(pane.contactField(QString::fromLatin1(key))->nilString(), QString::fromLatin1(placeholder)) << key;
    }
    EXPECT_EQ(pane.instructionsFilenameField()->nilString(), QStringLiteral("Filename"));

    // These switches start on, so a single click has to store false.
    for (const char *key : {"Include Instructions", "Include Notes", "Include Contact Info", "Include Log"}) {
        pane.checkBox(QString::fromLatin1(key))->click();
        EXPECT_FALSE(defaults.boolForKey(QString::fromLatin1(key))) << key;
    }
    pane.notesView()->setPlainText(QStringLiteral("Two"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Default Notes")), QStringLiteral("Two"));
    // setPlainText() leaves the cursor at the start of the text. Without this move the insertion
    // would give " moreTwo".
    pane.notesView()->moveCursor(QTextCursor::End);
    pane.notesView()->insertPlainText(QStringLiteral(" more"));
    // An edit in the middle of typing is stored as promptly as a replaced text, unlike the contact
    // fields, which wait for their Save button.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Default Notes")), QStringLiteral("Two more"));
}

TEST_F(Preferences, AnEmptyFileNameRevertsAndAnyOtherIsStoredAsTyped)
{
    PrefDefaultsController pane(defaults);
    VDTextField *field = pane.instructionsFilenameField();
    // Nothing is stored yet, so the field shows the registered name.
    EXPECT_EQ(field->text(), QStringLiteral("Instructions.txt"));
    struct Step {
        const char *typed;
        const char *stored;
        const char *shown;
    } steps[] = {
        {"Job 4711.txt", "Job 4711.txt", "Job 4711.txt"},
        {"", "Job 4711.txt", "Job 4711.txt"},
        {"a/b.txt", "a/b.txt", "a/b.txt"},
    };
    // The steps build on one another. The empty name goes back to "Job 4711.txt" from the step
    // before, not to the registered "Instructions.txt", and the slash in "a/b.txt" is kept.
    for (const Step &step : steps) {
        field->setText(QString::fromUtf8(step.typed));
        // Called by hand because setText() does not count as finished editing and so would not
        // trigger it.
        pane.instructionsFilenameAction();
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("Instructions Filename")), QString::fromUtf8(step.stored)) << step.typed;
        EXPECT_EQ(field->text(), QString::fromUtf8(step.shown)) << step.typed;
    }
}

TEST_F(Preferences, ContactEditsAreStoredOnlyBySaveAndRevertDiscardsThem)
{
    defaults.setValue(QStringLiteral("Contact Info Company"), QStringLiteral("Print & Co"));
    PrefDefaultsController pane(defaults);
    VDTextField *company = pane.contactField(QStringLiteral("Contact Info Company"));
    VDTextField *email = pane.contactField(QStringLiteral("Contact Info Email"));
    EXPECT_EQ(company->text(), QStringLiteral("Print & Co"));
    company->setText(QStringLiteral("Other"));
    email->setText(QStringLiteral("jobs@example.org"));
    // The field already shows "Other", but the store keeps the old value until Save is clicked.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Contact Info Company")), QStringLiteral("Print & Co"));
    pane.contactRevertButton()->click();
    EXPECT_EQ(company->text(), QStringLiteral("Print & Co"));
    // No address had been stored, so reverting empties the field.
    EXPECT_EQ(email->text(), QString());

    email->setText(QStringLiteral("jobs@example.org"));
    pane.contactSaveButton()->click();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Contact Info Email")), QStringLiteral("jobs@example.org"));
    // Save must not bring back the discarded "Other": after the revert the company field held its
    // stored value again.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Contact Info Company")), QStringLiteral("Print & Co"));
}

TEST_F(Preferences, TheWindowSwapsPanesKeepingItsTopEdgeAndCentre)
{
    PreferencesController controller(defaults);
    EXPECT_EQ(controller.currentPane(), 0);
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(controller.prefToolbar()->objectName(), QStringLiteral("prefToolbar"));
    EXPECT_FALSE(controller.prefToolbar()->isMovable());
    // The tags are the pane numbers used by preferencesPaneForTag(), so the toolbar and the pane
    // selection depend on the same values.
    const std::tuple<const char *, int, const char *> items[] = {
        {"General", 0, "General preferences"},
        {"Processing", 1, "Document processing preferences"},
        {"Defaults", 2, "Default info for collection notes"}};
    for (const auto &[identifier, tag, toolTip] : items) {
        QAction *item = controller.toolbarItem(QString::fromLatin1(identifier));
        ASSERT_NE(item, nullptr) << identifier;
        EXPECT_EQ(item->data().toInt(), tag);
        EXPECT_EQ(item->toolTip(), QString::fromLatin1(toolTip));
        EXPECT_FALSE(item->icon().isNull()) << identifier;
    }
    controller.showWindow();
    test::processEventsUntil([&] { return controller.window()->isVisible(); });

    // Each name differs from the pane shown before it, beginning with General, so each trigger
    // really swaps panes. The last one leaves Defaults in place for the checks after the loop.
    for (const char *identifier : {"Processing", "Defaults", "General", "Defaults"}) {
        const QRect before = controller.window()->frameGeometry();
        controller.toolbarItem(QString::fromLatin1(identifier))->trigger();
        test::processEventsUntil([&] { return !controller.isResizing(); });
        // One more round of events after the resize, so that the frame and the layout have settled
        // before they are measured.
        QCoreApplication::processEvents();
        const QRect after = controller.window()->frameGeometry();
        EXPECT_EQ(controller.window()->windowTitle(), QString::fromLatin1(identifier));
        EXPECT_TRUE(controller.toolbarItem(QString::fromLatin1(identifier))->isChecked());
        EXPECT_EQ(after.top(), before.top()) << identifier;
        // Centres are whole pixels here, so halving an odd change in width can shift them by one.
        EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1) << identifier;
        QWidget *view = controller.window()->centralWidget();
        ASSERT_NE(view, nullptr);
        // tools/screenshots/preferences.sh looks at the panes through these.
        if (const QString folder = qEnvironmentVariable("KESTORA_PREFERENCES_SCREENSHOTS"); !folder.isEmpty())
            controller.window()->grab().save(QDir(folder).filePath(QStringLiteral("preferences-%1.png").arg(QLatin1String(identifier))));
        EXPECT_TRUE(view->isVisible()) << identifier;
        // The new pane has to fit: a window smaller than the pane's minimum hint would cut off its
        // controls.
        EXPECT_GE(view->width(), view->minimumSizeHint().width()) << identifier;
        EXPECT_GE(view->height(), view->minimumSizeHint().height()) << identifier;
    }
    ASSERT_NE(controller.defController(), nullptr);
    EXPECT_EQ(controller.window()->centralWidget(), controller.defController()->view());

    const QRect before = controller.window()->frameGeometry();
    controller.toolbarItem(QStringLiteral("Defaults"))->trigger();
    // Checked straight after the trigger, without waiting, so that a resize that had just begun
    // would still be seen.
    EXPECT_FALSE(controller.isResizing()) << "the pane already shown changes nothing";
    EXPECT_EQ(controller.window()->frameGeometry(), before);
    EXPECT_EQ(controller.window()->centralWidget(), controller.defController()->view());
}
