/*
 * Checks how typed keys become a search text and a selected row, first through the free rule
 * functions and then with key events sent to an outline view. The fixture gives the view a
 * scheduler that only queues callbacks with a due time, so a typing pause passes when a test moves
 * the clock. One test puts the real timer back to cover that path too. The last test sends the
 * space key to a plain table, where the delegate's answer decides whether an editor opens.
 */
#include "FakeOutline.h"

#include "tests/support/TestSupport.h"
#include "widgets/KSTableView.h"
#include "widgets/TypeaheadRules.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestora::test;
using namespace kestora::widgets;

namespace {

TEST(TypeaheadRules, TakesLettersDigitsAndBlanksOnly)
{
    // One acceptable character does not carry the rest: "a." and "a " are passed on, while " \t"
    // is taken although a tab alone is not.
    struct Case {
        QString text;
        TypeaheadKey expected;
    } cases[] = {
        {"a", TypeaheadKey::Take},        {"A", TypeaheadKey::Take},
        {"7", TypeaheadKey::Take},        {QString::fromUtf8("é"), TypeaheadKey::Take},
        {QString::fromUtf8("e\u0301"), TypeaheadKey::Take}, // a letter and its combining mark
        {" ", TypeaheadKey::Take},        {QString(QChar(0x00A0)), TypeaheadKey::Take},
        {" \t", TypeaheadKey::Take},      {"\t", TypeaheadKey::PassOn},
        {"\r", TypeaheadKey::PassOn},     {"\n", TypeaheadKey::PassOn},
        {".", TypeaheadKey::PassOn},      {"a.", TypeaheadKey::PassOn},
        {"a ", TypeaheadKey::PassOn},     {"", TypeaheadKey::PassOn}, // arrows have no text
        {QString(QChar(0x01)), TypeaheadKey::PassOn},                 // Ctrl+A
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(classifyTypeaheadKey(true, c.text), c.expected);
        EXPECT_EQ(classifyTypeaheadKey(false, c.text), TypeaheadKey::PassOn);
    }
}

TEST(TypeaheadRules, MatchesContainedTextIgnoringCaseButNotALeadingBlank)
{
    EXPECT_TRUE(typeaheadMatches("Tabs.ai", "ab"));
    EXPECT_TRUE(typeaheadMatches("Logo.ai", "lO"));
    EXPECT_TRUE(typeaheadMatches("Images (3)", "3"));
    EXPECT_TRUE(typeaheadMatches("x (Not found)", "not f"));
    EXPECT_FALSE(typeaheadMatches("x (Not found)", " not"));
    EXPECT_FALSE(typeaheadMatches("Logo.ai", "\tL"));
    EXPECT_FALSE(typeaheadMatches("", "a"));
    // Every string contains the empty one, so a bare containment test would say true here; no
    // typed text must match nothing.
    EXPECT_FALSE(typeaheadMatches("Logo.ai", ""));

    // Equal texts clear, compared without case, and so does a missing second text. "abc" against
    // "ab" means the text has grown since, so it stays.
    EXPECT_TRUE(shouldClearTypeahead("ab", QString("AB")));
    EXPECT_TRUE(shouldClearTypeahead("ab", std::nullopt));
    EXPECT_FALSE(shouldClearTypeahead("abc", QString("ab")));
}

// A view whose timers are stepped by hand.
class TypeaheadView : public ::testing::Test {
protected:
    // due is a point on the fixture's clock and not a delay: a callback asked for at 1.0 with 1.5
    // seconds to wait is due at 2.5.
    struct Pending {
        double due;
        std::function<void()> callback;
    };

    void SetUp() override
    {
        outline.top = {fakeNode("Logo.ai"), fakeNode("Tabs.ai"),
                       fakeNode("Images (3)", {fakeNode("a"), fakeNode("b"), fakeNode("c")}), fakeNode("x (Not found)"),
                       fakeNode(".hidden")};
        view.setTypeaheadScheduler([this](double seconds, std::function<void()> callback) {
            pending.push_back({now + seconds, std::move(callback)});
        });
        view.resize(300, 300);
        outline.attach(view);
        view.show();
        view.setFocus();
    }

    // Due callbacks are moved out of the queue before the first one runs, since a callback may
    // schedule another and so change the vector being walked. One added that way waits for the
    // next advance. They run in the order they were queued, not by due time.
    void advance(double seconds)
    {
        now += seconds;
        std::vector<Pending> due;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        for (auto &p : due)
            p.callback();
    }

    // Gives an empty string unless exactly one row is selected, so a test that expects a name also
    // fails when a second row is selected along with it.
    QString selectedName() const
    {
        const auto items = view.selectedItems();
        return items.size() == 1 ? FakeOutline::node(items.front())->name : QString();
    }

    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(&view, c.toLatin1());
    }

    KSOutlineView view;
    FakeOutline outline;
    std::vector<Pending> pending;
    double now = 0;
};

TEST_F(TypeaheadView, SelectsTheFirstRowContainingTheTypedText)
{
    struct Case {
        QString keys;
        QString selected;
    } cases[] = {
        {"ab", "Tabs.ai"},
        {"Lo", "Logo.ai"},
        {"lo", "Logo.ai"},
        {"3", "Images (3)"},
        {"found", "x (Not found)"},
    };
    // Typing "ab" selects in two steps: "a" is already in Logo.ai, the row above, and only the "b"
    // moves the selection on to Tabs.ai.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        // Without both resets a case would build on the one before: "Lo" would be added to "ab"
        // and the view would look for "abLo".
        view.deselectAll();
        view.setTypeaheadString({});
        type(c.keys);
        EXPECT_EQ(selectedName(), c.selected);
        EXPECT_EQ(view.typeaheadString(), c.keys);
    }
}

TEST_F(TypeaheadView, PunctuationAndLeadingBlanksDoNotSearch)
{
    view.selectRowIndexes({1}, false);
    // A blank does occur in "Images (3)", so if it were searched for like a letter, the first key
    // would move the selection off Tabs.ai.
    type(" a");
    EXPECT_EQ(selectedName(), "Tabs.ai") << "a leading blank matches nothing";
    EXPECT_EQ(view.typeaheadString(), " a");

    view.setTypeaheadString({});
    view.deselectAll();
    QTest::keyClick(&view, '.');
    EXPECT_TRUE(view.selectedItems().empty()) << "Qt's own search would have picked .hidden";
    EXPECT_TRUE(view.typeaheadString().isEmpty());
}

TEST_F(TypeaheadView, OtherKeysReachTheOutline)
{
    view.selectRowIndexes({1}, false);
    // Up moves from the current index, not from the selection, so row 1 has to be made current as
    // well.
    view.setCurrentIndex(view.outlineModel()->indexForItem(view.itemAtRow(1)));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(selectedName(), "Logo.ai");
    EXPECT_TRUE(view.typeaheadString().isEmpty());

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.typeaheadString().isEmpty());

    view.setUsesTypeahead(false);
    // The text can still be set by hand while typeahead is off. The "t" must not be added, which
    // would give "lot".
    view.setTypeaheadString("lo");
    type("t");
    EXPECT_EQ(view.typeaheadString(), "lo");
}

TEST_F(TypeaheadView, ForgetsTheTextOnlyAPauseAfterTheLastKey)
{
    // On the fixture's clock "a" is typed at 0 and due at 1.5, "b" at 1.0 and due at 2.5. The
    // steps stop at 2.0, between the two, and at 2.6, past both.
    view.setTypeaheadInterval(1.5);
    type("a");
    advance(1.0);
    type("b");
    EXPECT_EQ(view.typeaheadString(), "ab");
    EXPECT_EQ(selectedName(), "Tabs.ai");
    advance(1.0); // the first key's timer fires, but a newer key came since
    EXPECT_EQ(view.typeaheadString(), "ab");
    advance(0.6);
    EXPECT_TRUE(view.typeaheadString().isEmpty());

    // Had the old text survived, this would make "abb", which no row contains.
    type("b");
    EXPECT_EQ(view.typeaheadString(), "b");
    EXPECT_EQ(selectedName(), "Tabs.ai");
}

TEST_F(TypeaheadView, TheRealTimerForgetsToo)
{
    // An empty function takes the test's scheduler away again, so advance has no part here.
    view.setTypeaheadScheduler({});
    view.setTypeaheadInterval(0.05);
    type("a");
    EXPECT_EQ(view.typeaheadString(), "a");
    processEventsUntil([&] { return view.typeaheadString().isEmpty(); }, 3000);
    EXPECT_TRUE(view.typeaheadString().isEmpty());
}

class SpaceAnswer : public KSTableViewDelegate {
public:
    bool answer = false;
    int asked = 0;
    bool tableViewShouldIgnoreSpaceKey(KSTableView *) override
    {
        ++asked;
        return answer;
    }
};

TEST_F(TypeaheadView, SpaceGoesToTheDelegateFirst)
{
    // With a delegate the question is asked once per press, with Shift too. An answer of true
    // keeps the blank out of the typeahead text; false, or no delegate, lets it in.
    struct Case {
        bool hasDelegate;
        bool answer;
        Qt::KeyboardModifiers modifiers;
        bool becomesTypeahead;
    } cases[] = {
        {false, false, Qt::NoModifier, true},
        {true, false, Qt::NoModifier, true},
        {true, true, Qt::NoModifier, false},
        {true, true, Qt::ShiftModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.hasDelegate) + std::to_string(c.answer) + std::to_string(int(c.modifiers)));
        view.setDelegate(c.hasDelegate ? &outline : nullptr);
        outline.ignoreSpace = c.answer;
        outline.spaceAnswers = 0;
        view.setTypeaheadString({});
        QTest::keyClick(&view, Qt::Key_Space, c.modifiers);
        EXPECT_EQ(outline.spaceAnswers, c.hasDelegate ? 1 : 0);
        EXPECT_EQ(view.typeaheadString(), c.becomesTypeahead ? " " : "");
    }
    outline.spaceAnswers = 0;
    view.setDelegate(&outline);
    QTest::keyClick(&view, 'x');
    EXPECT_EQ(outline.spaceAnswers, 0) << "only the space key is offered";
}

TEST(TableViewSpaceKey, GoesToTheDelegateAndOnlyThenToTheTable)
{
    QStandardItemModel model(3, 1);
    for (int r = 0; r < 3; ++r) {
        auto *item = new QStandardItem(QStringLiteral("row %1").arg(r));
        item->setData(r * 10, KSTableView::ItemRole);
        model.setItem(r, item);
    }
    KSTableView table;
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.show();
    table.setFocus();
    SpaceAnswer delegate;
    table.setDelegate(&delegate);

    // The table's own use of a key, with these triggers, is to open an editor on the current row.
    table.setEditTriggers(QAbstractItemView::AnyKeyPressed);
    // true has to come first: the false pass opens an editor, and findChild could still find it in
    // a later pass that expects none.
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        table.setCurrentIndex(model.index(1, 0));
        delegate.answer = answer;
        delegate.asked = 0;
        QTest::keyClick(&table, Qt::Key_Space);
        EXPECT_EQ(delegate.asked, 1);
        const auto *editor = table.findChild<QLineEdit *>();
        EXPECT_EQ(editor != nullptr && editor->isVisible(), !answer);
    }
    table.setDelegate(nullptr);
    table.clearSelection();
    // Row 2 is selected before row 0, yet the list must be 0, 20: it follows the rows and not the
    // order of selection.
    table.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(table.selectedItems(), (QVariantList{0, 20}));
}

} // namespace
