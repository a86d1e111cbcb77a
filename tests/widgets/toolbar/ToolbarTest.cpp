// The toolbar stand-in: which items it shows, the configuration kept in the defaults and shared
// by toolbars of the same identifier, the customization, and validation after user events.

#include "platform/core/Defaults.h"
#include "widgets/Toolbar.h"
#include "widgets/ToolbarCustomizeDialog.h"
#include "widgets/VDToolbarItem.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

using kestora::platform::Defaults;

namespace {

// Add and Scan are registered by makeToolbar and Info is made by the delegate, so these three
// cover both ways an item can reach a toolbar. The next three are identifiers the toolbar knows by
// itself.
const QString kAdd = QStringLiteral("Add");
const QString kScan = QStringLiteral("Scan");
const QString kInfo = QStringLiteral("Info");
const QString kSpace = ToolbarItem::SpaceItemIdentifier;
const QString kFlexible = ToolbarItem::FlexibleSpaceItemIdentifier;
const QString kSeparator = ToolbarItem::SeparatorItemIdentifier;

// Accepts any action and does nothing with it. It counts how often the toolbar asks it about an
// item, and answers with whatever a test has put in enabled.
class CountingTarget : public ToolbarItemTarget {
public:
    bool respondsToAction(const QString &) const override { return true; }
    void performAction(const QString &, ToolbarItem &) override {}
    std::optional<bool> validateToolbarItem(ToolbarItem &) override
    {
        ++validations;
        return enabled;
    }
    int validations = 0;
    bool enabled = true;
};

// Registers Add and Scan; the delegate makes Info when asked.
class Delegate : public ToolbarDelegate {
public:
    // Each call for Info makes a new item, so made shows whether the toolbar kept the earlier one
    // or asked again. Null for other identifiers is what turns "Gone" into an unknown item.
    ToolbarItem *itemForItemIdentifier(Toolbar &, const QString &identifier, bool) override
    {
        if (identifier != kInfo)
            return nullptr;
        ++made;
        auto *item = new VDButtonToolbarItem(identifier);
        item->setLabel(QStringLiteral("Info"));
        return item;
    }
    // The order matters to the tests: Add comes first and Info last, which is how the validation
    // test finds them through items()[0] and items().back().
    QStringList toolbarDefaultItemIdentifiers(Toolbar &) const override { return {kAdd, kSpace, kScan, kFlexible, kInfo}; }
    QStringList toolbarAllowedItemIdentifiers(Toolbar &) const override
    {
        return {kAdd, kScan, kInfo, kSeparator, kSpace, kFlexible};
    }
    int made = 0;
};

class ToolbarTest : public ::testing::Test {
protected:
    // The file lies in a fresh temporary folder, so a test starts with no saved configuration and
    // cannot see what another one stored.
    ToolbarTest() : defaults(dir.filePath(QStringLiteral("defaults.ini"))) {}

    // Returns a toolbar that has not loaded anything yet, so a test can store a configuration
    // first. The window is its parent and a local of the test, so both go before the fixture's
    // delegate, defaults and target, to which the toolbar was given pointers.
    Toolbar *makeToolbar(QMainWindow &window, const QString &identifier = QStringLiteral("myToolbar"))
    {
        auto *toolbar = new Toolbar(identifier, &window);
        toolbar->setDelegate(&delegate);
        toolbar->setDefaults(&defaults);
        for (const QString &id : {kAdd, kScan}) {
            auto *item = new VDButtonToolbarItem(id);
            item->setLabel(id);
            item->setAction(QStringLiteral("run:"));
            // Both registered items share one target, so one validation pass raises its count by
            // two.
            item->setTarget(&target);
            toolbar->registerItem(item);
        }
        return toolbar;
    }

    // Must stay declared before defaults: members are initialised in this order, and the
    // constructor asks dir for the path of the defaults file.
    QTemporaryDir dir;
    Defaults defaults;
    Delegate delegate;
    CountingTarget target;
};

TEST_F(ToolbarTest, ShowsTheDefaultSetUntilAConfigurationIsSaved)
{
    QMainWindow window;
    Toolbar *toolbar = makeToolbar(window);
    toolbar->loadConfiguration();
    EXPECT_EQ(toolbar->itemIdentifiers(), (QStringList{kAdd, kSpace, kScan, kFlexible, kInfo}));
    EXPECT_EQ(toolbar->bar()->actions().size(), 5);
    EXPECT_EQ(delegate.made, 1) << "the delegate's item is made once and kept";
    // A second load shows the same five items, and the count staying at 1 proves that Info was
    // reused.
    toolbar->loadConfiguration();
    EXPECT_EQ(delegate.made, 1);
}

TEST_F(ToolbarTest, TheSavedConfigurationIsAListOfIdentifiersUnderTheToolbarsKey)
{
    // The key is spelled out here instead of taken from configurationKey, so a change to the
    // stored key's form makes the test fail. The value is written before the toolbar exists, as
    // after an earlier launch.
    defaults.setValue(QStringLiteral("NSToolbar Configuration myToolbar"), QStringList{kScan, kSeparator, kAdd});
    QMainWindow window;
    Toolbar *toolbar = makeToolbar(window);
    toolbar->loadConfiguration();
    EXPECT_EQ(toolbar->itemIdentifiers(), (QStringList{kScan, kSeparator, kAdd}));

    toolbar->setItemIdentifiers({kInfo, kSpace, kSpace, kAdd});
    EXPECT_EQ(defaults.stringArrayForKey(Toolbar::configurationKey(QStringLiteral("myToolbar"))),
              (QStringList{kInfo, kSpace, kSpace, kAdd}));
    // A second Defaults on the same path can find the list only if it has already been written to
    // the file, not just held in memory by the first object.
    Defaults reread(defaults.filePath());
    EXPECT_EQ(reread.stringArrayForKey(QStringLiteral("NSToolbar Configuration myToolbar")),
              (QStringList{kInfo, kSpace, kSpace, kAdd}))
        << "kept in the defaults file, for the next launch";
}

TEST_F(ToolbarTest, UnknownAndRepeatedItemsAreLeftOutButSpacesRepeat)
{
    QMainWindow window;
    Toolbar *toolbar = makeToolbar(window);
    // Eight identifiers go in and six items come out: "Gone" has no item and the second Add is a
    // repeat, while both spaces and both separators stay.
    toolbar->setItemIdentifiers({kAdd, QStringLiteral("Gone"), kAdd, kSpace, kSpace, kSeparator, kSeparator, kScan});
    EXPECT_EQ(toolbar->itemIdentifiers(), (QStringList{kAdd, kSpace, kSpace, kSeparator, kSeparator, kScan}));
    EXPECT_EQ(toolbar->bar()->actions().size(), 6);
    // Two space items are two items, each in its own place.
    EXPECT_NE(toolbar->items()[1], toolbar->items()[2]);
}

TEST_F(ToolbarTest, AnotherWindowsToolbarOfTheSameIdentifierFollowsACustomization)
{
    QMainWindow first;
    QMainWindow second;
    QMainWindow other;
    // All three toolbars use the fixture's one defaults object. The first two also share an
    // identifier, and the third differs in nothing but that.
    Toolbar *a = makeToolbar(first);
    Toolbar *b = makeToolbar(second);
    Toolbar *c = makeToolbar(other, QStringLiteral("otherToolbar"));
    for (Toolbar *t : {a, b, c})
        t->loadConfiguration();
    a->setItemIdentifiers({kScan, kAdd});
    // Checked without running the event loop, so the second toolbar has to follow before
    // setItemIdentifiers returns.
    EXPECT_EQ(b->itemIdentifiers(), (QStringList{kScan, kAdd}));
    EXPECT_EQ(c->itemIdentifiers(), (QStringList{kAdd, kSpace, kScan, kFlexible, kInfo}));
}

TEST_F(ToolbarTest, TheContextMenuOffersCustomizationWhileItIsAllowed)
{
    QMainWindow window;
    Toolbar *toolbar = makeToolbar(window);
    toolbar->loadConfiguration();
    std::unique_ptr<QMenu> menu = toolbar->contextMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Customize Toolbar…"));

    QStringList offered;
    // Takes the place of the dialog: it receives the three lists and returns the new set, or
    // nothing for a cancel. It captures locals by reference, so it must not be called after the
    // test ends.
    toolbar->setCustomizer([&](const QStringList &allowed, const QStringList &current, const QStringList &defaultSet)
                               -> std::optional<QStringList> {
        offered = allowed;
        EXPECT_EQ(current, (QStringList{kAdd, kSpace, kScan, kFlexible, kInfo}));
        EXPECT_EQ(defaultSet, current);
        return QStringList{kInfo, kScan};
    });
    menu->actions()[0]->trigger();
    // The customization may run after trigger returns, so events are processed until the five
    // default items have become the two chosen ones.
    kestora::test::processEventsUntil([&] { return toolbar->itemIdentifiers().size() == 2; }, 1000);
    EXPECT_EQ(offered, delegate.toolbarAllowedItemIdentifiers(*toolbar));
    EXPECT_EQ(toolbar->itemIdentifiers(), (QStringList{kInfo, kScan}));
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("NSToolbar Configuration myToolbar")), (QStringList{kInfo, kScan}));

    // Cancelling changes nothing and stores nothing new.
    toolbar->setCustomizer([](const QStringList &, const QStringList &, const QStringList &) { return std::nullopt; });
    EXPECT_FALSE(toolbar->runCustomizationPalette());
    EXPECT_EQ(toolbar->itemIdentifiers(), (QStringList{kInfo, kScan}));

    // A customizer is still set at this point, so it is the switch alone that empties the menu and
    // makes the palette refuse.
    toolbar->setAllowsUserCustomization(false);
    EXPECT_TRUE(toolbar->contextMenu()->actions().isEmpty());
    EXPECT_FALSE(toolbar->runCustomizationPalette());
}

TEST_F(ToolbarTest, UserEventsValidateTheVisibleItemsOnceTheEventLoopIsIdle)
{
    QMainWindow window;
    auto *button = new QPushButton(&window);
    window.setCentralWidget(button);
    Toolbar *toolbar = makeToolbar(window);
    toolbar->loadConfiguration();
    // Reset after loading, so that validations made while the toolbar was filled do not count
    // towards the two expected below.
    target.validations = 0;
    target.enabled = false;

    // Three clicks in one turn of the event loop: one validation pass.
    for (int i = 0; i < 3; ++i) {
        // The release goes to a button outside the toolbar, since an event anywhere in the window
        // should ask for validation. sendEvent delivers it at once, so the event loop gets no turn
        // between the three.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
    }
    EXPECT_TRUE(toolbar->validationIsPending());
    EXPECT_EQ(target.validations, 0);
    kestora::test::processEventsUntil([&] { return !toolbar->validationIsPending(); }, 1000);
    EXPECT_EQ(target.validations, 2) << "Add and Scan, each once";
    EXPECT_FALSE(toolbar->items()[0]->isEnabled());
    // The target is asked about Add and Scan alone, so its answer cannot be what disables Info.
    EXPECT_FALSE(toolbar->items().back()->isEnabled()) << "Info has no target, so nothing enables it";

    // A move of the mouse is no reason to validate.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &move);
    EXPECT_FALSE(toolbar->validationIsPending());
}

TEST_F(ToolbarTest, TheCustomizeDialogAddsRemovesMovesAndRestoresTheDefaults)
{
    QMainWindow window;
    Toolbar *toolbar = makeToolbar(window);
    toolbar->loadConfiguration();
    // The dialog works on the lists it is given: the chosen list starts with Add alone although
    // the toolbar shows five items.
    ToolbarCustomizeDialog dialog(*toolbar, toolbar->allowedItemIdentifiers(), {kAdd}, toolbar->defaultItemIdentifiers());
    ASSERT_EQ(dialog.allowedList()->count(), 6);
    EXPECT_EQ(dialog.allowedList()->item(0)->text(), kAdd);
    // Row 4 of the allowed list is the space item, which is shown by its label and not by its
    // identifier.
    EXPECT_EQ(dialog.allowedList()->item(4)->text(), QStringLiteral("Space"));

    // Clears the old selection first; otherwise rows picked for an earlier step would still be
    // selected and take part in the next one.
    const auto select = [](QListWidget *list, const QList<int> &rows) {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    };
    // Add is in the toolbar already: adding it again does nothing; a space can go in twice.
    select(dialog.allowedList(), {0});
    EXPECT_FALSE(dialog.button(QStringLiteral("add"))->isEnabled());
    dialog.addSelected();
    EXPECT_EQ(dialog.chosenIdentifiers(), QStringList{kAdd});
    // Rows 1 and 4 are Scan and Space. The first call adds both, the second adds just another
    // Space because Scan is already there.
    select(dialog.allowedList(), {1, 4});
    dialog.addSelected();
    dialog.addSelected();
    EXPECT_EQ(dialog.chosenIdentifiers(), (QStringList{kAdd, kScan, kSpace, kSpace}));

    // Row 1 is Scan. Moving it up swaps it with Add, and the second move finds it in row 0 with
    // nowhere to go.
    dialog.chosenList()->setCurrentRow(1);
    dialog.moveSelected(-1);
    EXPECT_EQ(dialog.chosenIdentifiers(), (QStringList{kScan, kAdd, kSpace, kSpace}));
    dialog.moveSelected(-1); // already first
    EXPECT_EQ(dialog.chosenIdentifiers(), (QStringList{kScan, kAdd, kSpace, kSpace}));
    select(dialog.chosenList(), {2, 3});
    dialog.removeSelected();
    EXPECT_EQ(dialog.chosenIdentifiers(), (QStringList{kScan, kAdd}));

    // Replaces whatever was chosen with the default set passed to the constructor, undoing the
    // steps above.
    dialog.useDefaultSet();
    EXPECT_EQ(dialog.chosenIdentifiers(), toolbar->defaultItemIdentifiers());
}

} // namespace
