// Toolbar item validation: the toolbar's own rule for button items, and the items that ask their
// target about their control too.

#include "widgets/SegmentedControl.h"
#include "widgets/ToolbarItem.h"
#include "widgets/VDToolbarItem.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <optional>

namespace {

// A target that handles one action and answers validation as told (or doesn't validate).
class FakeTarget : public ToolbarItemTarget {
public:
    // Only the one action in handled is accepted, compared as a whole string, so a test makes the
    // target refuse by changing either side.
    bool respondsToAction(const QString &action) const override { return action == handled; }
    void performAction(const QString &action, ToolbarItem &) override { performed << action; }
    std::optional<bool> validateToolbarItem(ToolbarItem &) override
    {
        ++validations;
        return answer;
    }

    QString handled = QStringLiteral("scanAllDocuments:");
    // Empty means the target takes no part in validation, which is not the same as an answer of
    // false: an item with a view then keeps its state, and one without is enabled.
    std::optional<bool> answer;
    QStringList performed;
    int validations = 0;
};

enum class Kind { Plain, VD, VDButton };
// DoesNotHandle changes the action the target accepts. The last three accept it and differ only in
// their answer: none, true or false.
enum class Target { None, DoesNotHandle, NoValidator, SaysYes, SaysNo };

// Where enabledBefore and enabledAfter differ, validate has to act; where they are equal, the row
// checks that it leaves the state alone. PlainViewKeepsOn even has a target that says no, which
// must not count.
struct Case {
    const char *name;
    Kind kind;
    bool hasView;
    Target target;
    bool hasAction;
    bool enabledBefore;
    bool enabledAfter;
};

std::unique_ptr<ToolbarItem> makeItem(Kind kind)
{
    const QString id = QStringLiteral("Scan All");
    switch (kind) {
    case Kind::Plain:
        return std::make_unique<ToolbarItem>(id);
    case Kind::VD:
        return std::make_unique<VDToolbarItem>(id);
    case Kind::VDButton:
        return std::make_unique<VDButtonToolbarItem>(id);
    }
    return nullptr;
}

class ToolbarItemValidationTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToolbarItemValidationTest, EnablesAsTheRulesSay)
{
    const Case &c = GetParam();
    // Declared before the item, so it outlives the item that points to it.
    FakeTarget target;
    if (c.target == Target::DoesNotHandle)
        target.handled = QStringLiteral("somethingElse:");
    if (c.target == Target::SaysYes)
        target.answer = true;
    if (c.target == Target::SaysNo)
        target.answer = false;

    std::unique_ptr<ToolbarItem> item = makeItem(c.kind);
    if (c.hasView)
        item->setView(new QPushButton);
    if (c.target != Target::None)
        item->setTarget(&target);
    if (c.hasAction)
        item->setAction(QStringLiteral("scanAllDocuments:"));
    // Set last, so that nothing the view, target and action setters do can change the state
    // validate starts from.
    item->setEnabled(c.enabledBefore);

    item->validate();
    EXPECT_EQ(item->isEnabled(), c.enabledAfter);
    // A new button starts enabled, so the rows that end disabled show that the item's state was
    // passed on to it.
    if (c.hasView) {
        EXPECT_EQ(item->view()->isEnabled(), c.enabledAfter) << "the control follows its item";
    }
}

// Without a view the toolbar's rule alone decides, whatever the class. With a view only
// VDToolbarItem asks the target (when it has a target, an action and validates at all).
const Case kCases[] = {
    {"ButtonNoTarget", Kind::Plain, false, Target::None, true, true, false},
    {"ButtonNoAction", Kind::Plain, false, Target::NoValidator, false, true, false},
    {"ButtonTargetDoesNotHandle", Kind::Plain, false, Target::DoesNotHandle, true, true, false},
    {"ButtonTargetHandlesNoValidator", Kind::Plain, false, Target::NoValidator, true, false, true},
    {"ButtonTargetSaysYes", Kind::Plain, false, Target::SaysYes, true, false, true},
    {"ButtonTargetSaysNo", Kind::Plain, false, Target::SaysNo, true, true, false},
    {"VDButtonTargetSaysNo", Kind::VD, false, Target::SaysNo, true, true, false},
    {"VDButtonTargetSaysYes", Kind::VD, false, Target::SaysYes, true, false, true},
    {"VDButtonItemButtonSaysNo", Kind::VDButton, false, Target::SaysNo, true, true, false},
    {"PlainViewKeepsOn", Kind::Plain, true, Target::SaysNo, true, true, true},
    {"PlainViewKeepsOff", Kind::Plain, true, Target::SaysYes, true, false, false},
    {"VDViewSaysNo", Kind::VD, true, Target::SaysNo, true, true, false},
    {"VDViewSaysYes", Kind::VD, true, Target::SaysYes, true, false, true},
    {"VDViewNoTargetKeepsOff", Kind::VD, true, Target::None, true, false, false},
    {"VDViewNoTargetKeepsOn", Kind::VD, true, Target::None, true, true, true},
    {"VDViewNoActionKeepsOn", Kind::VD, true, Target::SaysNo, false, true, true},
    {"VDViewTargetDoesNotValidateKeepsOff", Kind::VD, true, Target::NoValidator, true, false, false},
    {"VDButtonItemViewSaysNoKeepsOn", Kind::VDButton, true, Target::SaysNo, true, true, true},
    {"VDButtonItemViewSaysYesKeepsOff", Kind::VDButton, true, Target::SaysYes, true, false, false},
};

// The row names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, ToolbarItemValidationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

TEST(ToolbarItemTest, StandardItemsAreNeverDisabledByValidation)
{
    // These items are given no target, which would disable a plain button item, as the row
    // ButtonNoTarget shows.
    for (const QString &id : {QString(ToolbarItem::SpaceItemIdentifier), QString(ToolbarItem::FlexibleSpaceItemIdentifier),
                             QString(ToolbarItem::SeparatorItemIdentifier)}) {
        // makeStandardItem gives a bare pointer, and the unique_ptr deletes the item at the end of
        // each round. An identifier it does not know gives null.
        std::unique_ptr<ToolbarItem> item(ToolbarItem::makeStandardItem(id));
        ASSERT_TRUE(item) << id.toStdString();
        item->validate();
        EXPECT_TRUE(item->isEnabled()) << id.toStdString();
        EXPECT_FALSE(item->paletteLabel().isEmpty());
    }
    EXPECT_EQ(ToolbarItem::makeStandardItem(QStringLiteral("Info")), nullptr);
}

TEST(ToolbarItemTest, AClickSendsTheActionOnlyToATargetThatHandlesIt)
{
    FakeTarget target;
    ToolbarItem item(QStringLiteral("Scan All"));
    item.setAction(QStringLiteral("scanAllDocuments:"));
    // The target exists but is not set yet, so this click has nowhere to go. validate is not
    // called in this test: without a target it would disable the item, and a disabled QAction
    // ignores trigger.
    item.toolbarAction()->trigger();
    EXPECT_TRUE(target.performed.isEmpty());
    item.setTarget(&target);
    item.toolbarAction()->trigger();
    EXPECT_EQ(target.performed, QStringList{QStringLiteral("scanAllDocuments:")});
    // handled still names the scan action, so the target refuses this one and the list stays at
    // one entry.
    item.setAction(QStringLiteral("collectFiles:"));
    item.sendAction();
    EXPECT_EQ(target.performed.size(), 1) << "an action the target doesn't handle goes nowhere";
}

TEST(ToolbarItemTest, DisablingAButtonItemGreysItsToolbarAction)
{
    FakeTarget target;
    target.answer = false;
    ToolbarItem item(QStringLiteral("Scan All"));
    item.setAction(QStringLiteral("scanAllDocuments:"));
    item.setTarget(&target);
    // Fetched once and used for both checks, so validation must update this same action and not
    // replace it.
    QAction *action = item.toolbarAction();
    item.validate();
    EXPECT_FALSE(action->isEnabled());
    target.answer = true;
    item.validate();
    EXPECT_TRUE(action->isEnabled());
}

TEST(SegmentedControlTest, SegmentsAreEnabledOneByOne)
{
    SegmentedControl control(2, SegmentedControl::TrackingMode::Momentary);
    control.setEnabled(false, 1);
    EXPECT_TRUE(control.isEnabledForSegment(0));
    EXPECT_FALSE(control.isEnabledForSegment(1));
    control.setEnabled(false, 5); // outside: ignored
    // A segment that does not exist reads as disabled. -1 was never set, so its answer comes from
    // the index and not from a call like the one above.
    EXPECT_FALSE(control.isEnabledForSegment(5));
    EXPECT_FALSE(control.isEnabledForSegment(-1));
    control.setEnabled(true, 1);
    EXPECT_TRUE(control.isEnabledForSegment(1));
}

TEST(SegmentedControlTest, AMomentaryClickSelectsItsSegmentWhileItsActionRuns)
{
    SegmentedControl control(2, SegmentedControl::TrackingMode::Momentary);
    // -1 already means no selection, so the start value is -2: finding it afterwards would show
    // that the handler never ran.
    int seenDuringAction = -2;
    QObject::connect(&control, &SegmentedControl::activated, [&] { seenDuringAction = control.selectedSegment(); });
    control.segmentButton(1)->click();
    EXPECT_EQ(seenDuringAction, 1);
    EXPECT_EQ(control.selectedSegment(), -1) << "nothing stays selected";
    EXPECT_FALSE(control.segmentButton(1)->isChecked());
}

TEST(SegmentedControlTest, SelectOneKeepsTheSelectedSegment)
{
    SegmentedControl control(2, SegmentedControl::TrackingMode::SelectOne);
    control.setSelectedSegment(1);
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_TRUE(control.segmentButton(1)->isChecked());
    control.segmentButton(0)->click();
    EXPECT_EQ(control.selectedSegment(), 0);
    EXPECT_FALSE(control.segmentButton(1)->isChecked());
    // -1 clears the selection, and an index past the end then leaves it empty.
    control.setSelectedSegment(-1);
    EXPECT_EQ(control.selectedSegment(), -1);
    EXPECT_FALSE(control.segmentButton(0)->isChecked());
    control.setSelectedSegment(7);
    EXPECT_EQ(control.selectedSegment(), -1);
}

} // namespace
