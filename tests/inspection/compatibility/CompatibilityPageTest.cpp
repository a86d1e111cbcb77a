// The compatibility page's address, whose creator tool comes from the document, and where the
// panel that offers it goes over screens of any arrangement.

#include "inspection/CompatibilityPage.h"

#include <gtest/gtest.h>

namespace {

// Checks two independent parts: the text of a web address and the geometry of a panel. The address
// tests go from the whole query to the escaping of one value, then to the case with no page. The
// placement tests centre a panel on a window or a screen; over a window it is also shifted until
// it lies on the screen. The tests share nothing but this constant and can run in any order.
const QString Page = QStringLiteral("https://example.org/compatibility");

TEST(CompatibilityPageTest, QueryKeepsItsOrderAndLeavesOutWhatIsMissing)
{
    // The parameters keep one fixed order, and an empty version or creator drops its name along
    // with its value, so no "appVersion=" is left dangling. The platform and status are there even
    // when both texts are missing.
    const struct {
        const char *version;
        const char *creator;
        const char *query;
    } cases[] = {
        {"3.0.1", "Adobe Illustrator CS7", "appVersion=3.0.1&docCreatorTool=Adobe%20Illustrator%20CS7&platform=mac&docStatus=unsupported"},
        {"3.0.1", "", "appVersion=3.0.1&platform=mac&docStatus=unsupported"},
        {"", "", "platform=mac&docStatus=unsupported"},
        {"", "Adobe Illustrator 26.0", "docCreatorTool=Adobe%20Illustrator%2026.0&platform=mac&docStatus=unsupported"},
    };
    for (const auto &c : cases) {
        const QString version = QString::fromUtf8(c.version);
        const QString creator = QString::fromUtf8(c.creator);
        EXPECT_EQ(CompatibilityPage::query(version, creator), QString::fromUtf8(c.query)) << c.version << " / " << c.creator;
        EXPECT_EQ(CompatibilityPage::url(Page, version, creator), Page + QLatin1Char('?') + QString::fromUtf8(c.query));
    }
    // A null text counts as missing too.
    EXPECT_EQ(CompatibilityPage::query(QString(), QString()), QStringLiteral("platform=mac&docStatus=unsupported"));
}

TEST(CompatibilityPageTest, ValuesAreEscapedSoThatTheyCanNotChangeTheQuery)
{
    // The literal with the dash is split before CS7 because a hex escape takes in each hex digit
    // that follows, and C is one.
    const struct {
        const char *value;
        const char *escaped;
    } cases[] = {
        {"Illustrator\xc2\xae 27", "Illustrator%C2%AE%2027"}, // non-ASCII as UTF-8 bytes
        {"Ai\xe2\x80\x94" "CS7", "Ai%E2%80%94CS7"},
        {"a&docStatus=ok", "a%26docStatus%3Dok"},   // no extra parameter
        {"CS7#frag", "CS7%23frag"},                  // no cut-off value
        {"C+S", "C%2BS"},                            // a plus is no blank
        {"50% \"quoted\"", "50%25%20%22quoted%22"},
        {"a/b?c:d;e,f@g$h", "a%2Fb%3Fc%3Ad%3Be%2Cf%40g%24h"},
        {"<>{}|\\^[]`", "%3C%3E%7B%7D%7C%5C%5E%5B%5D%60"},
        {"Az09-._~", "Az09-._~"},                    // unreserved stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompatibilityPage::percentEscaped(QString::fromUtf8(c.value)), QString::fromLatin1(c.escaped)) << c.value;
    // The ampersand and equals sign of the creator arrive as %26 and %3D, so the query still has a
    // single platform parameter, the real one.
    EXPECT_EQ(CompatibilityPage::query(QStringLiteral("3.0.1"), QStringLiteral("X&platform=pc")),
              QStringLiteral("appVersion=3.0.1&docCreatorTool=X%26platform%3Dpc&platform=mac&docStatus=unsupported"));
}

TEST(CompatibilityPageTest, WithoutAPageThereIsNoAddress)
{
    // A null page and an empty one both give an empty address, whether or not there are values for
    // the query.
    EXPECT_TRUE(CompatibilityPage::url(QString(), QStringLiteral("3.0.1"), QStringLiteral("CS7")).isEmpty());
    EXPECT_TRUE(CompatibilityPage::url(QStringLiteral(""), QString(), QString()).isEmpty());
}

TEST(CompatibilityPanelPlacementTest, OverAWindowOnItsOwnScreen)
{
    const QRectF main(0, 0, 1920, 1080);
    const QRectF leftOfMain(-1600, 100, 1600, 900);
    const QSizeF panel(400, 200);
    const struct {
        const char *what;
        // Window and screen share one coordinate space, in which a screen left of the main one has
        // negative x. In the second case the window's centre is (-900, 550), so a 400 by 200 panel
        // starts at (-1100, 450).
        QRectF window, screen, expected;
    } cases[] = {
        {"centred, inside", QRectF(100, 100, 800, 600), main, QRectF(300, 300, 400, 200)},
        {"on a second screen left of the main one", QRectF(-1400, 200, 1000, 700), leftOfMain,
         QRectF(-1100, 450, 400, 200)},
        {"near the left edge of the second screen", QRectF(-1700, 150, 200, 100), leftOfMain,
         QRectF(-1600, 100, 400, 200)},
        {"near the bottom right corner", QRectF(1800, 1000, 200, 150), main, QRectF(1520, 880, 400, 200)},
        {"a window above the screen's top", QRectF(500, -400, 300, 200), main, QRectF(450, 0, 400, 200)},
    };
    for (const auto &c : cases) {
        const QRectF placed = CompatibilityPanelPlacement::overWindow(panel, c.window, c.screen);
        EXPECT_EQ(placed, c.expected) << c.what;
        // Edges may touch: the panel in the corner case ends exactly at 1920 and 1080 and still
        // counts as contained.
        EXPECT_TRUE(c.screen.contains(placed)) << c.what;
    }
}

TEST(CompatibilityPanelPlacementTest, APanelLargerThanTheScreenKeepsItsFarEdgeOnIt)
{
    const QRectF screen(0, 0, 300, 200);
    // The panel is 100 wider and 50 taller than the screen, so both edges cannot fit. The right
    // and bottom edges win: 300 - 400 = -100 and 200 - 250 = -50.
    const QRectF placed = CompatibilityPanelPlacement::movedToVisible(QRectF(50, 50, 400, 250), screen);
    EXPECT_EQ(placed, QRectF(-100, -50, 400, 250));
}

TEST(CompatibilityPanelPlacementTest, APanelAlreadyInsideIsNotMoved)
{
    const QRectF screen(0, 0, 1000, 800);
    // The exact comparison covers a fractional origin, which must not be rounded, a panel that
    // fills the screen, and one flush with the bottom right corner.
    for (const QRectF &panel : {QRectF(10.25, 20.5, 300, 200), QRectF(0, 0, 1000, 800), QRectF(700, 600, 300, 200)})
        EXPECT_EQ(CompatibilityPanelPlacement::movedToVisible(panel, screen), panel);
}

TEST(CompatibilityPanelPlacementTest, OnTheMainScreenItIsCentredAsItComes)
{
    EXPECT_EQ(CompatibilityPanelPlacement::onMainScreen(QSizeF(400, 200), QRectF(0, 0, 1920, 1080)),
              QRectF(760, 440, 400, 200));
    // Not moved into the screen, even when it does not fit.
    EXPECT_EQ(CompatibilityPanelPlacement::onMainScreen(QSizeF(400, 200), QRectF(0, 0, 300, 100)),
              QRectF(-50, -50, 400, 200));
    // The centre is 2.5 on both axes and half the panel is 1, which gives 1.5: centring keeps
    // fractions.
    EXPECT_EQ(CompatibilityPanelPlacement::centeredIn(QRectF(1, 1, 3, 3), QSizeF(2, 2)), QPointF(1.5, 1.5));
}

} // namespace
