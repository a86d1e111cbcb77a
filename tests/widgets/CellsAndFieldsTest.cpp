/*
 * Draws cells and small widgets into images and checks the pixels, along with the state the
 * widgets report: shortened text, tool tips, margins, focus and placeholder text. Cells are
 * painted through a hand-made style option and a small item model, without a view. Widgets are
 * mostly drawn with grab, which needs no visible window, and the checks after it read what that
 * drawing left behind. The helpers boxOf and inkRows turn an image into a rectangle or a range of
 * rows; expected positions come from the cell geometry functions or from font metrics, so they
 * follow the font in use.
 */
#include "tests/support/TestSupport.h"
#include "widgets/CellGeometry.h"
#include "widgets/ImageAndTextCell.h"
#include "widgets/KSElidedLabel.h"
#include "widgets/KSPathAndInfoTextCell.h"
#include "widgets/RelativeAdditions.h"
#include "widgets/SmallWidgets.h"
#include "widgets/VDTextField.h"
#include "widgets/VDTruncatingTextFieldCell.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kestora::widgets;

namespace {

// The bounding box of the pixels of colour in image (empty when there are none).
QRect boxOf(const QImage &image, QRgb colour)
{
    // A default QRect is null, and uniting it with the first pixel gives just that pixel.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The match is exact, so pixels blended with their surroundings at soft edges do not
            // count.
            if (image.pixel(x, y) == colour)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The rows of image that hold any pixel differing from background.
std::pair<int, int> inkRows(const QImage &image, const QRect &area, QRgb background)
{
    // Both stay -1 when the area holds no ink, so callers can test for "nothing drawn". The area
    // must lie inside the image.
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) {
                if (first < 0)
                    first = y;
                last = y;
                // One differing pixel settles the row; the scan goes on with the next.
                break;
            }
        }
    }
    return {first, last};
}

QStyleOptionViewItem optionFor(const QRect &rect)
{
    // A view would normally fill these in. Here the font, its metrics and the palette come from
    // the application, so that the tests' own measurements use the same font as the cell.
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = QApplication::palette();
    return option;
}

TEST(ImageAndTextCellPaint, DrawsTheIconInItsFrameAndTheTextRightOfIt)
{
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Logo.ai"), Qt::DisplayRole);
    model.setData(model.index(0, 0), red, Qt::DecorationRole);
    ImageAndTextCell cell;
    const QRect cellRect(10, 20, 200, 17);

    // The canvas is larger than the cell on all sides, so an icon drawn outside its place shows up
    // in the bounding box instead of being clipped away.
    QImage canvas(240, 60, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        cell.paint(&painter, optionFor(cellRect), model.index(0, 0));
    }
    // For a row 17 high at (10, 20), the 32-pixel icon shrinks to 17 and lands at x = 10 + 6 and y
    // = 20 - 1, one pixel above the row.
    const QRectF expected = imageFrameForCellFrame(cellRect, QSizeF(32, 32));
    EXPECT_EQ(boxOf(canvas, qRgb(255, 0, 0)), expected.toAlignedRect());
    EXPECT_EQ(expected, QRectF(16, 19, 17, 17));
    // The text starts after the 26-pixel slice.
    const auto [top, bottom] = inkRows(canvas, QRect(16 + 17 + 1, 0, 4, 60), qRgb(255, 255, 255));
    // The strip covers columns 34 to 37, so the first two columns after the slice, which ends at
    // 36, must be blank as well.
    EXPECT_EQ(top, -1) << "nothing drawn in the gap after the icon";
    const int textLeft = 10 + 26;
    const QRect textArea(textLeft, cellRect.top(), 100, cellRect.height());
    // An area without ink gives -1 and fails this check too, so it also proves that the text was
    // drawn.
    EXPECT_GE(inkRows(canvas, textArea, qRgb(255, 255, 255)).first, cellRect.top());

    // Without room for the text the cell still draws the icon and nothing else goes wrong.
    QImage narrow(40, 60, QImage::Format_ARGB32);
    narrow.fill(Qt::white);
    {
        QPainter painter(&narrow);
        // The cell is 20 wide and the icon's slice alone takes 26, which leaves the text no width.
        cell.paint(&painter, optionFor(QRect(0, 0, 20, 17)), model.index(0, 0));
    }
    EXPECT_FALSE(boxOf(narrow, qRgb(255, 0, 0)).isEmpty());
}

TEST(TruncatingTextFieldCell, ReportsShortenedTextFromTheRoomItGets)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("A rather long document name.ai"), Qt::DisplayRole);
    VDTruncatingTextFieldCell cell;
    const QFontMetrics fm(QApplication::font());
    const int full = fm.horizontalAdvance(model.index(0, 0).data().toString());
    // Half the text's width must count as shortened, and 20 pixels to spare must not; the spare
    // room allows for margins inside the cell.
    EXPECT_TRUE(cell.isTruncated(optionFor(QRect(0, 0, full / 2, 17)), model.index(0, 0)));
    EXPECT_FALSE(cell.isTruncated(optionFor(QRect(0, 0, full + 20, 17)), model.index(0, 0)));
    model.setData(model.index(0, 0), QString(), Qt::DisplayRole);
    // An empty text has nothing to lose, so even a single pixel of width does not shorten it.
    EXPECT_FALSE(cell.isTruncated(optionFor(QRect(0, 0, 1, 17)), model.index(0, 0)));
}

class PathCell : public kestora::test::TempDirTest {
protected:
    KSPathAndInfoTextCell cell{[](quint64 bytes) { return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024); }};
};

TEST_F(PathCell, InformationLineNamesKindSizeAndRelativeDate)
{
    const QString text = path("notes.txt");
    ASSERT_TRUE(kestora::test::writeFile(text, "hello"));
    const QString unknown = path("data.zzq");
    // The length is given explicitly because the data starts with a zero byte, at which a plain C
    // string would end.
    ASSERT_TRUE(kestora::test::writeFile(unknown, QByteArray("\x00\x01\x02\xff\xfe", 5)));
    const QTimeZone zone = QTimeZone::utc();
    cell.setLocale(QLocale(QLocale::English, QLocale::UnitedStates), zone);
    const QDateTime modified = QFileInfo(text).lastModified();
    // The clock is stopped at the file's own modification time, so the date reads "Today" even if
    // midnight passes during the test. The lambda refers to a local variable and must not be
    // called after this test's body.
    cell.setClock([&] { return modified; });

    const QString expectedDate = QStringLiteral("Today, ") + shortTimeText(modified, QLocale(QLocale::English, QLocale::UnitedStates), zone);
    const auto kind = KSPathAndInfoTextCell::kindOfFile(text);
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->contains(QStringLiteral("text"), Qt::CaseInsensitive)) << kind->toStdString();
    EXPECT_EQ(cell.infoLine(text), *kind + QStringLiteral(" 1 KB, Modified ") + expectedDate);
    // Qt's catch-all for bytes it can't place is no description: the line starts at the size.
    EXPECT_FALSE(KSPathAndInfoTextCell::kindOfFile(unknown));
    EXPECT_EQ(cell.infoLine(unknown), QStringLiteral("1 KB, Modified ") + expectedDate);
    EXPECT_FALSE(cell.infoLine(path("missing.tif")));
}

TEST_F(PathCell, DrawsTheInformationLineBelowThePathAndAMissingPathAloneLower)
{
    const QString existing = path("notes.txt");
    ASSERT_TRUE(kestora::test::writeFile(existing, "hello"));
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), existing, Qt::DisplayRole);
    model.setData(model.index(1, 0), path("missing.tif"), Qt::DisplayRole);
    const QRect rect(0, 10, 400, 40);
    // The line positions depend on the font's pixel size p, so the bands below are computed from
    // it and not fixed.
    const int p = QFontInfo(QApplication::font()).pixelSize();
    const QRgb white = qRgb(255, 255, 255);

    auto render = [&](int row) {
        QImage canvas(420, 60, QImage::Format_RGB32);
        canvas.fill(white);
        QPainter painter(&canvas);
        cell.paint(&painter, optionFor(rect), model.index(row, 0));
        return canvas;
    };
    const QImage both = render(0);
    // The first band covers the p + 3 rows from the top of the cell and the second starts at p +
    // 4. The row between them belongs to neither, so each band sees its own line of text.
    const auto [pathTop, pathBottom] = inkRows(both, QRect(0, rect.top(), 420, p + 3), white);
    EXPECT_GE(pathTop, rect.top());
    const auto [infoTop, infoBottom] = inkRows(both, QRect(0, rect.top() + p + 4, 420, rect.height() - p - 4), white);
    EXPECT_GE(infoTop, rect.top() + p + 4) << "no glyph of the second line above y + p + 4";
    EXPECT_GT(infoBottom, infoTop);

    const QImage alone = render(1);
    // The whole canvas is searched here, so a second line drawn for the missing path would push
    // the last row past the limit below. The text must start at row 18 or lower, 8 below the
    // cell's top.
    const auto [missingTop, missingBottom] = inkRows(alone, QRect(0, 0, 420, 60), white);
    EXPECT_GE(missingTop, rect.top() + 8);
    EXPECT_LE(missingBottom, rect.top() + 8 + QFontMetrics(QApplication::font()).height());
    (void)pathBottom;
}

TEST(TextField, ShowsPlaceholderAndNotApplicableWithoutTouchingTheValue)
{
    VDTextField field;
    EXPECT_EQ(field.nilString(), QString());
    EXPECT_EQ(field.naString(), QStringLiteral("N/A"));
    EXPECT_FALSE(field.showNAString());

    field.setNilString(QStringLiteral("Street Adress"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Street Adress"));
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), placeholderGray());
    EXPECT_EQ(field.substituteText(), QStringLiteral("Street Adress"));

    field.setText(QStringLiteral("Main Street 1"));
    field.setCursorPosition(4);
    field.setShowNAString(true);
    EXPECT_EQ(field.substituteText(), QStringLiteral("N/A"));
    // The spy starts after setText, so it counts only changes made while the field is resized and
    // drawn.
    QSignalSpy edits(&field, &QLineEdit::textChanged);
    field.resize(200, 24);
    const QImage drawn = field.grab().toImage();
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(field.text(), QStringLiteral("Main Street 1"));
    EXPECT_EQ(field.cursorPosition(), 4);
    // The box is not empty only if some pixel has exactly the placeholder grey, which the typed
    // text is not expected to use.
    EXPECT_FALSE(boxOf(drawn, placeholderGray().rgb()).isEmpty()) << "N/A drawn in grey";

    field.setNAString(std::nullopt);
    // Showing N/A is still switched on, but without a text for it the placeholder rule applies:
    // nothing over a value, and the placeholder once the field is cleared.
    EXPECT_EQ(field.substituteText(), std::nullopt);
    field.clear();
    EXPECT_EQ(field.substituteText(), QStringLiteral("Street Adress"));
}

TEST(TruncatingTextField, ShowsItsTextAsToolTipWhileDrawnShortened)
{
    VDTruncatingTextField field;
    field.setText(QStringLiteral("Logo with a very long name that cannot fit.ai"));
    field.resize(400, 24);
    // Each resize is followed by grab, so the checks read the state after a drawing at the new
    // width. The return to 400 shows that the tool tip goes away again.
    field.grab();
    EXPECT_TRUE(field.toolTip().isEmpty());
    field.resize(60, 24);
    field.grab();
    EXPECT_TRUE(field.isTruncated());
    EXPECT_EQ(field.toolTip(), field.text());
    field.resize(400, 24);
    field.grab();
    EXPECT_TRUE(field.toolTip().isEmpty());

    // Told by hand, as a view that measures for it would.
    field.setMeasuresTruncation(false);
    // The field is still 400 wide, where the text fitted above, so this tool tip can come only
    // from the flag set by hand.
    field.setIsTruncated(true);
    field.grab();
    EXPECT_EQ(field.toolTip(), field.text());
    field.setIsTruncated(false);
    field.grab();
    EXPECT_TRUE(field.toolTip().isEmpty());
}

TEST(TruncatingTextField, AReadOnlyFieldDrawsATextThatDoesNotFitWithAnEllipsis)
{
    VDTruncatingTextField field;
    const QString name = QStringLiteral("Spring_Campaign_Poster_Background_Final_v2.tif");
    field.setText(name);
    field.setReadOnly(true);
    struct Case {
        int width;
        bool readOnly;
        bool shortened;
    };
    // The two cases at 120 differ only in being read-only, which shows that a field open for
    // editing keeps its full text however narrow it is. One field serves every case, so each must
    // also undo what the one before left.
    for (const Case c : {Case{600, true, false}, Case{120, true, true}, Case{120, false, false}, Case{3, true, true}}) {
        SCOPED_TRACE(c.width);
        field.setReadOnly(c.readOnly);
        field.resize(c.width, 24);
        field.grab();
        const QString shown = field.displayedText();
        EXPECT_EQ(shown != name, c.shortened);
        EXPECT_EQ(field.text(), name) << "the value itself stays whole";
        if (c.shortened) {
            EXPECT_EQ(field.toolTip(), name);
            // At a width of 3 the shown text must measure less than 3 pixels, which an empty
            // string satisfies.
            EXPECT_LT(field.fontMetrics().horizontalAdvance(shown), std::max(c.width, 1));
        }
    }
}

TEST(TruncatingTextField, LeavesRoomForItsIcon)
{
    VDTruncatingTextField field;
    field.resize(200, 17);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    field.setImage(icon);
    // A 32-pixel icon in a field 17 high takes the same 26 as in a list row: 6 before it, 17 for
    // the icon and 3 after.
    EXPECT_EQ(field.textMargins().left(), 26);
    const QImage drawn = field.grab().toImage();
    EXPECT_FALSE(boxOf(drawn, qRgb(255, 0, 0)).isEmpty());
}

TEST(ElidedLabel, ShortensItsTextToItsWidthAndThenShowsItWholeAsToolTip)
{
    const QString text = QStringLiteral("The linked image file cannot be found.");
    KSElidedLabel owned;
    KSElidedLabel *label = &owned;
    label->setText(text);
    EXPECT_EQ(label->minimumSizeHint().width(), 0) << "a layout may make it narrower than its text";
    const int whole = label->fontMetrics().horizontalAdvance(text);
    const auto askToolTip = [&] {
        // The event is sent directly, so there is no wait for the hover delay and the tool tip can
        // be read as soon as sendEvent returns.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &help);
        return label->toolTip();
    };
    struct Case {
        int width;
        bool elided;
    };
    // The first width comes back at the end to check that the ellipsis and the tool tip vanish
    // once there is room again.
    for (const Case c : {Case{whole + 20, false}, Case{whole / 2, true}, Case{12, true}, Case{whole + 20, false}}) {
        SCOPED_TRACE(c.width);
        label->resize(c.width, 20);
        EXPECT_EQ(label->text(), text) << "the text itself stays whole";
        EXPECT_EQ(label->isElided(), c.elided);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->displayedText()), c.width);
        EXPECT_EQ(askToolTip(), c.elided ? text : QString());
        if (c.elided) {
            EXPECT_TRUE(label->displayedText().endsWith(QChar(0x2026)));
        }
    }
    // Narrower than nothing: no text, and no negative width asked of the font.
    label->setMargin(8);
    // A margin of 8 on both sides of a label 10 wide leaves 10 - 16 = -6 for the text.
    label->resize(10, 20);
    EXPECT_TRUE(label->displayedText().isEmpty());
    label->grab();
}

TEST(ImageFlowView, NeverTakesTheFocus)
{
    QWidget window;
    QTreeView list(&window);
    KSImageFlowView flow(&window);
    flow.setGeometry(0, 200, 200, 100);
    window.resize(300, 320);
    window.show();
    list.setFocus();
    QTest::mouseClick(&flow, Qt::LeftButton, {}, QPoint(50, 50));
    // The window's own focus widget is asked, not the application's, so the check does not depend
    // on the window being active.
    EXPECT_EQ(window.focusWidget(), &list);
    EXPECT_EQ(flow.focusPolicy(), Qt::NoFocus);
}

TEST(PopUpPanelView, KeepsItsMeasuresAndPaintsNothing)
{
    QWidget parent;
    parent.resize(100, 100);
    VDPopUpPanelView panel(&parent);
    EXPECT_EQ(panel.stemSize(), QSizeF(27, 14));
    EXPECT_EQ(panel.bezelWidth(), 2.0);
    EXPECT_EQ(panel.bezelCornerRadius(), 4.0);
    EXPECT_EQ(panel.bezelColor(), QColor(Qt::white));
    EXPECT_EQ(panel.backgroundColor().red(), 25);
    // An alpha of 217 of 255 is about 85 percent; the tolerance allows for rounding.
    EXPECT_NEAR(panel.backgroundColor().alpha(), 217, 1);
    EXPECT_EQ(panel.contentView(), nullptr);
    panel.resize(50, 50);
    QImage canvas(50, 50, QImage::Format_ARGB32);
    canvas.fill(qRgb(1, 2, 3));
    // Empty render flags leave out the window background and child widgets, so only the panel's
    // own painting could change the canvas. The fill colour must then still reach all four edges.
    panel.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(boxOf(canvas, qRgb(1, 2, 3)), QRect(0, 0, 50, 50));
}

} // namespace
