/*
 * Drives a preferences pane through its own controls and checks what reaches a defaults store kept
 * in a temporary directory. Registered values and stored values are two layers here: a read falls
 * back to the registered value, while hasStoredValue tells whether the user's own value exists.
 * Starting values go into the store before the pane is built, because the pane fills its controls
 * from the store as it is made. Clicks, Return and loss of focus then run the pane's handlers, and
 * the tests read the outcome from the store, the controls and the collected alert titles.
 */
#include "app/ProcessingPane.h"

#include "app/DefaultsTable.h"
#include "document/CollectionFolderNames.h"
#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

using kestora::platform::Defaults;

namespace {

const QStringList SwitchKeys{QStringLiteral("Scan Document When Added"),
                             QStringLiteral("Scan Placed Images For Fonts"),
                             QStringLiteral("Scan for Embedded Images"),
                             QStringLiteral("Auto Activate Missing Fonts"),
                             QStringLiteral("Reveal Folder After Collection"),
                             QStringLiteral("Locate Missing Images in Same Folder as Document"),
                             QStringLiteral("Enable Deep Scanning")};
const QString ScopesKey = QStringLiteral("Locate File Default Search Scopes");

// Gives each test a fresh store and an empty alert list, so nothing a test stores can reach the
// next one.
class ProcessingPane : public kestora::test::TempDirTest {
protected:
    ProcessingPane()
    {
        // The registered values must be there before a pane is made, since a control with no
        // stored value shows the registered one.
        defaults.registerDefaults(PrefProcessingController::userDefaults());
    }

    std::unique_ptr<PrefProcessingController> makePane()
    {
        // The pane gets a callback in place of a message box, so a refusal never blocks the run.
        // Only the title is kept, which is enough to tell an invalid name from a duplicate one.
        // The callback captures the fixture, so a pane must not outlive it; the tests hold theirs
        // in a local variable.
        return std::make_unique<PrefProcessingController>(
            defaults, [this](QWidget *, const QString &title, const QString &) { alerts.append(title); });
    }

    // Leaving the field: Return, or the focus moving elsewhere.
    static void pressReturn(QLineEdit *field)
    {
        // sendEvent delivers the key before it returns, so the field's text has been handled by
        // the time the caller checks the store.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    static void leave(QLineEdit *field)
    {
        // The event is made by hand, so the field needs neither a visible window nor the real
        // keyboard focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QCoreApplication::processEvents(); // the refusal's alert comes once the focus change is done
    }

    // The base class is constructed before this member, so its path() can already be used in the
    // initialiser.
    Defaults defaults{path(QStringLiteral("d.ini"))};
    // Titles in the order the alerts came. Tests clear the list between steps to count only the
    // alerts of the next one.
    QStringList alerts;
};

TEST_F(ProcessingPane, ShowsTheStoredSettingsAndStoresEachSwitch)
{
    // This switch is registered as on, so a stored false shows that the pane prefers the stored
    // value.
    defaults.setBool(QStringLiteral("Scan for Embedded Images"), false);
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral("Type"));
    defaults.setValue(ScopesKey, QVariantList{PrefProcessingController::ScopeNetwork});
    const auto pane = makePane();
    for (const QString &key : SwitchKeys) {
        ASSERT_NE(pane->checkBox(key), nullptr) << key.toStdString();
        EXPECT_EQ(pane->checkBox(key)->isChecked(), defaults.boolForKey(key)) << key.toStdString();
    }
    // The loop above compares the pane with the store; this line pins the value itself, so the two
    // cannot agree on a wrong one.
    EXPECT_FALSE(pane->checkBox(QStringLiteral("Scan for Embedded Images"))->isChecked());
    EXPECT_EQ(pane->customFontsFolderNameField()->text(), QStringLiteral("Type"));
    // With no stored name the field stays blank and does not show the folder name that would be
    // used instead.
    EXPECT_EQ(pane->customImagesFolderNameField()->text(), QString());
    EXPECT_EQ(pane->selectedSegment(), 2);

    // Registered as off, so one click must store true.
    pane->checkBox(QStringLiteral("Enable Deep Scanning"))->click();
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("Enable Deep Scanning")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Enable Deep Scanning")));
    // Registered as on, so here the click must store false. Between them the two switches cover
    // both directions.
    pane->checkBox(QStringLiteral("Reveal Folder After Collection"))->click();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Reveal Folder After Collection")));
}

TEST_F(ProcessingPane, SegmentsStoreOneScopeAndAnUnknownArrayLeavesTheSelection)
{
    const auto pane = makePane();
    EXPECT_EQ(pane->selectedSegment(), 0); // the registered Home scope
    // The index in this array is the segment's index, which lets the loop look up the expected
    // scope by the number it clicks.
    const QString scopes[] = {PrefProcessingController::ScopeHome, PrefProcessingController::ScopeComputer,
                              PrefProcessingController::ScopeNetwork};
    // Segment 0 is already selected at the start, so the loop moves away first and comes back to
    // it last.
    for (int i : {1, 2, 0}) {
        pane->segment(i)->click();
        EXPECT_EQ(defaults.stringArrayForKey(ScopesKey), QStringList{scopes[i]});
    }
    pane->segment(1)->click();
    // Two scopes at once match no single segment. Segment 1 was selected just before, so a
    // fallback to 0 would show up.
    defaults.setValue(ScopesKey, QVariantList{PrefProcessingController::ScopeHome, PrefProcessingController::ScopeComputer});
    pane->updateUI();
    EXPECT_EQ(pane->selectedSegment(), 1);
    // The segments are 0 to 2, so 3 is out of range. The array must keep its two scopes; storing a
    // single one would make its size 1.
    pane->segmentedAction(3);
    EXPECT_EQ(defaults.stringArrayForKey(ScopesKey).size(), 2);
}

TEST_F(ProcessingPane, DefaultsButtonBringsBackTheRegisteredValues)
{
    // Stores the opposite of each registered value: false for the six switches registered as on,
    // true for deep scanning, which is registered as off. After the reset every box must therefore
    // have changed.
    for (const QString &key : SwitchKeys)
        defaults.setBool(key, key == QStringLiteral("Enable Deep Scanning"));
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral("Type"));
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral("Art"));
    defaults.setValue(ScopesKey, QVariantList{PrefProcessingController::ScopeComputer});
    defaults.setValue(QStringLiteral("Include Log"), false); // another pane's key stays
    const auto pane = makePane();

    pane->defaultsButton()->click();
    for (const QString &key : SwitchKeys) {
        // The reset removes the stored value; writing the registered value into the store would
        // fail here even though the box looks right.
        EXPECT_FALSE(defaults.hasStoredValue(key)) << key.toStdString();
        EXPECT_EQ(pane->checkBox(key)->isChecked(), key != QStringLiteral("Enable Deep Scanning")) << key.toStdString();
    }
    EXPECT_FALSE(defaults.hasStoredValue(KSCustomFontsFolderNameKey));
    EXPECT_FALSE(defaults.hasStoredValue(KSCustomImagesFolderNameKey));
    EXPECT_FALSE(defaults.hasStoredValue(ScopesKey));
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("Include Log")));
    EXPECT_EQ(pane->selectedSegment(), 0);
    EXPECT_TRUE(pane->customFontsFolderNameField()->text().isEmpty());
    EXPECT_TRUE(pane->customImagesFolderNameField()->text().isEmpty());
}

TEST_F(ProcessingPane, NameFieldsStoreCleanedNamesAndRefuseBadOnes)
{
    const auto pane = makePane();
    QLineEdit *fonts = pane->customFontsFolderNameField();
    QLineEdit *images = pane->customImagesFolderNameField();

    // The blanks around the name are dropped before it is stored, while the name inside is kept.
    fonts->setText(QStringLiteral("  Type  "));
    pressReturn(fonts);
    EXPECT_EQ(defaults.stringForKey(KSCustomFontsFolderNameKey), QStringLiteral("Type"));
    EXPECT_TRUE(alerts.isEmpty());

    // A colon makes the name invalid. Return and leaving the field each try to store it, so the
    // same title comes twice, and the good name stored earlier survives both.
    fonts->setText(QStringLiteral("a:b"));
    pressReturn(fonts);
    leave(fonts);
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("Invalid Folder Name"), QStringLiteral("Invalid Folder Name")}));
    EXPECT_EQ(defaults.stringForKey(KSCustomFontsFolderNameKey), QStringLiteral("Type"));

    alerts.clear();
    images->setText(QStringLiteral("TYPE")); // the fonts folder's name in other capitals
    leave(images);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Duplicate Folder Name")});
    EXPECT_FALSE(defaults.hasStoredValue(KSCustomImagesFolderNameKey));

    alerts.clear();
    images->setText(QStringLiteral("Art"));
    leave(images);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(defaults.stringForKey(KSCustomImagesFolderNameKey), QStringLiteral("Art"));

    // A lone blank is cleaned to an empty name. That is not an error: it removes the stored name,
    // and the collection goes back to "Fonts".
    fonts->setText(QStringLiteral(" "));
    leave(fonts);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(defaults.hasStoredValue(KSCustomFontsFolderNameKey));
    EXPECT_EQ(CollectionFontsFolderName(defaults), QStringLiteral("Fonts"));
}

// Images "X", fonts "Images", then clearing the images field: the clearing is refused.
TEST_F(ProcessingPane, ClearingAFieldIntoADuplicateIsRefused)
{
    const auto pane = makePane();
    QLineEdit *fonts = pane->customFontsFolderNameField();
    QLineEdit *images = pane->customImagesFolderNameField();
    images->setText(QStringLiteral("X"));
    leave(images);
    // "Images" is free for the fonts folder only because the images folder was renamed to "X"
    // first; the order of these two steps matters.
    fonts->setText(QStringLiteral("Images"));
    leave(fonts);
    ASSERT_TRUE(alerts.isEmpty());
    ASSERT_EQ(defaults.stringForKey(KSCustomFontsFolderNameKey), QStringLiteral("Images"));

    // An empty field means the built-in name, which the fonts folder has now taken. The check must
    // therefore look at the name that would result, not at the empty text.
    images->setText(QString());
    leave(images);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Duplicate Folder Name")});
    EXPECT_EQ(defaults.stringForKey(KSCustomImagesFolderNameKey), QStringLiteral("X"));
}

TEST_F(ProcessingPane, OnlyTheNameFieldsHaveKeys)
{
    const auto pane = makePane();
    EXPECT_EQ(pane->prefKeyFromControl(pane->customFontsFolderNameField()), KSCustomFontsFolderNameKey);
    EXPECT_EQ(pane->prefKeyFromControl(pane->customImagesFolderNameField()), KSCustomImagesFolderNameKey);
    // A control without a name key gives a null string.
    EXPECT_TRUE(pane->prefKeyFromControl(pane->defaultsButton()).isNull());
    // With no control there is nothing to refuse, so editing may end.
    EXPECT_TRUE(pane->textShouldEndEditing(nullptr));
}

// With KESTORA_SCREENSHOT_DIR set (a run under Xvfb), the pane is saved there.
TEST_F(ProcessingPane, ScreenshotWhenAsked)
{
    const QString dir = qEnvironmentVariable("KESTORA_SCREENSHOT_DIR");
    // Without the variable the test counts as skipped, neither passed nor failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTORA_SCREENSHOT_DIR is not set";
    const auto pane = makePane();
    pane->view()->show();
    // Lets the pending show and layout events run before the view is grabbed.
    QCoreApplication::processEvents();
    // save() returns false when the file can't be written, so a directory that does not exist
    // fails the test.
    EXPECT_TRUE(pane->view()->grab().save(dir + QStringLiteral("/processing-pane.png")));
}

} // namespace
