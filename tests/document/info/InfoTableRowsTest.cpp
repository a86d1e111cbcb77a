/*
 * Checks the functions that turn an entry and its loaded record into plain table rows, preview
 * content and drawer content, with no window involved. The record is passed as a function, so a
 * test can see whether it was asked for at all. Most checks are tables of cases in which a trace
 * names the failing one. Images are told apart by their size, and the clock, locale and time zone
 * are fixed, so that the expected texts do not depend on the machine.
 */
#include "document/InfoTableRows.h"

#include "model/KSDocFileServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace InfoTableRows;

namespace {

// Icons and bundle images that tell by their size which image they are.
class SizedImages : public KSImageProvider {
public:
    // 128 stands for the icon of an ordinary file, whichever path is asked for.
    QImage iconForFile(const QString &) override { return sized(128); }
    QImage namedImage(const QString &name) override
    {
        // Each image that matters has a width of its own, and the status icons share 12. A name
        // not listed gives 1, so a request for the wrong image shows up as a wrong width.
        const int side = name == QLatin1String("NotFoundIcon.tif")           ? 129
                         : name == QLatin1String("CoverFlowGroup-Fonts")     ? 130
                         : name == QLatin1String("CoverFlowGroup-Images")    ? 131
                         : name.startsWith(QLatin1String("ListStatusIcon"))  ? 12
                                                                             : 1;
        return sized(side);
    }
    // A fresh QImage has undefined pixels, so it is filled before use. Static, because the preview
    // test also makes a picture with it.
    static QImage sized(int side)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
};

// Sets the sized images for the length of each test and takes them out afterwards, since the
// provider is a member that dies with the fixture.
class InfoTableRowsTest : public kestora::test::TempDirTest {
protected:
    void SetUp() override { KSDocFileServices::setImageProvider(&m_images); }
    void TearDown() override { KSDocFileServices::setImageProvider(nullptr); }

    // One byte is enough: the tests need the file to exist, not to be a real image.
    QString existingFile(const QString &name)
    {
        const QString file = path(name);
        kestora::test::writeFile(file, "x");
        return file;
    }

    // Joins both arguments, as in "Path/2" for an image or "CTFontFamilyName/3" for a font, so an
    // expected header text proves that the key and the entry's type were both passed on.
    static QString title(const QString &key, int64_t docType)
    {
        return QStringLiteral("%1/%2").arg(key).arg(docType);
    }
    // Noon on 6 May 2024 in UTC takes the place of the current time.
    static DateContext dates()
    {
        return {QDateTime(QDate(2024, 5, 6), QTime(12, 0), QTimeZone::utc()), QLocale(QLocale::English, QLocale::UnitedStates),
                QTimeZone::utc()};
    }
    // "rowType text infoKey", one line a row, so a table of cases reads like the table.
    static QStringList outline(const TableContent &content)
    {
        // For a header the text is the title and the key follows it, which is why the key appears
        // twice in lines such as "header Path/2 Path".
        QStringList lines;
        for (const Row &row : content.rows)
            lines << QStringLiteral("%1 %2 %3").arg(row.rowType, row.text, row.infoKey);
        return lines;
    }

    SizedImages m_images;
};

RecordSnapshot loading()
{
    // A default snapshot is one whose loads have not ended: no information, no preview, and the
    // spinners are expected to turn.
    return {};
}

RecordSnapshot loaded(InfoEntries info)
{
    // Only the information is marked as finished; the preview keeps its default state.
    RecordSnapshot snapshot;
    snapshot.dataState = LoadState::Finished;
    snapshot.info = std::move(info);
    return snapshot;
}

// The order is the icon row, then a header and a value for the path, then a header and a value for
// each piece of information. An existing image with two pieces of information so gives 1 + 2 + 2 ×
// 2 = 7 rows. A font that was never found has no path, so its path pair is left out. Groups get at
// most the icon row, and a Documents group gets none.
TEST_F(InfoTableRowsTest, RowsFollowTheEntryKindAndWhatItsRecordHolds)
{
    const QString image = existingFile(QStringLiteral("photo.tif"));
    const QString missing = path(QStringLiteral("gone.tif"));
    // 300.0 is a double, and its row must read "300" with no decimals.
    const InfoEntries imageInfo = {{QStringLiteral("Pixel Dimensions"), QStringLiteral("2 width × 1 height")},
                                   {QStringLiteral("Resolution (DPI)"), 300.0}};
    // record is what the manager would hand out, and recordAsked tells whether buildRows should
    // want it. The groups carry a record as well, even a finished one, to show that it is not
    // used.
    struct Case {
        const char *why;
        KSDocFileRef entry;
        RecordSnapshot record;
        QStringList expected;
        Spinner spinner;
        bool recordAsked;
    } cases[] = {
        {"an existing image with its information", KSDocFile::docFileWithPath(image, KSDocTypeImage), loaded(imageInfo),
         {"iconRow photo.tif Icon", "header Path/2 Path", "row " + image + " Path",
          "header Pixel Dimensions/2 Pixel Dimensions", "row 2 width × 1 height Pixel Dimensions",
          "header Resolution (DPI)/2 Resolution (DPI)", "row 300 Resolution (DPI)"},
         Spinner::Stop, true},
        {"a missing image still loading", KSDocFile::docFileWithPath(missing, KSDocTypeImage), loading(),
         {"iconRow gone.tif Icon", "header Path/2 Path", "row " + missing + " Path"}, Spinner::Start, true},
        {"a font never found, with its name table", KSDocFile::docFileWithPath(QStringLiteral("Lato-Bold"), KSDocTypeFont),
         loaded({{QStringLiteral("CTFontFamilyName"), QStringLiteral("Lato")}}),
         {"iconRow Lato-Bold Icon", "header CTFontFamilyName/3 CTFontFamilyName", "row Lato CTFontFamilyName"},
         Spinner::Stop, true},
        {"an information load that ended empty", KSDocFile::docFileWithPath(image, KSDocTypeImage), loaded({}),
         {"iconRow photo.tif Icon", "header Path/2 Path", "row " + image + " Path"}, Spinner::Stop, true},
        {"an information load that failed", KSDocFile::docFileWithPath(missing, KSDocTypeImage),
         RecordSnapshot{LoadState::Failed, {}, LoadState::Failed, {}},
         {"iconRow gone.tif Icon", "header Path/2 Path", "row " + missing + " Path"}, Spinner::Stop, true},
        {"a Fonts group", KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup),
         loaded(imageInfo), {"iconRow Fonts Icon"}, Spinner::Stop, false},
        {"an Images group", KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup),
         loading(), {"iconRow Images Icon"}, Spinner::Stop, false},
        {"a Documents group", KSDocFile::docFileWithPath(QStringLiteral("Documents"), KSDocTypeGroup,
                                                         KSDocSubTypeDocumentsGroup),
         loading(), {}, Spinner::Stop, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Reset for each case, so a request made in an earlier case can't count for this one.
        bool asked = false;
        // The record is handed over as a function because asking for it is what starts the loads.
        // Calling it for a group would start work whose result is never shown.
        const TableContent content = buildRows(
            c.entry.get(),
            [&] {
                asked = true;
                return c.record;
            },
            title, dates());
        EXPECT_EQ(outline(content), c.expected);
        // The spinner turns only while the load is pending. A load that ended empty or failed
        // stops it just like a good one, or it would turn for ever.
        EXPECT_EQ(content.infoSpinner, c.spinner);
        EXPECT_EQ(asked, c.recordAsked) << "a group starts no loads";
        // Each header has one child, the value row under it; icon and value rows have none.
        for (const Row &row : content.rows)
            EXPECT_EQ(row.numberOfChildren, row.isHeader() ? 1 : 0) << row.text.toStdString();
    }

    // With no entry there are no rows, and the spinner is stopped even though the record on offer
    // is still loading.
    const TableContent none = buildRows(nullptr, [] { return loading(); }, title, dates());
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.infoSpinner, Spinner::Stop);
}

TEST_F(InfoTableRowsTest, TheIconRowShowsTheEntrysIconNameAndStatus)
{
    const KSDocFileRef image = KSDocFile::docFileWithPath(existingFile(QStringLiteral("a.tif")), KSDocTypeImage);
    const KSDocFileRef missing = KSDocFile::docFileWithPath(path(QStringLiteral("b.tif")), KSDocTypeImage);
    // Brings the status level up to date with the missing file, so that its message differs from
    // that of the existing image.
    missing->updateStatusLevel();
    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    struct Case {
        KSDocFileRef entry;
        // The width of the expected icon: 128 is the file's own, 129 the not-found picture and 130
        // the one for a Fonts group.
        int iconSide;
    } cases[] = {{image, 128}, {missing, 129}, {fonts, 130}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry->name().toStdString());
        // The row is copied, because the content it comes from is a temporary that is gone at the
        // end of the statement. The record is still loading, which is enough: this row depends on
        // the entry alone.
        const Row row = buildRows(c.entry.get(), loading, title, dates()).rows.at(0);
        ASSERT_TRUE(row.isIconRow());
        EXPECT_EQ(row.icon.width(), c.iconSide);
        EXPECT_EQ(row.statusIcon.width(), 12);
        EXPECT_EQ(row.statusMessage, c.entry->statusMessage());
        // The icon row carries no action.
        EXPECT_FALSE(row.headerActionTarget);
    }
    EXPECT_NE(missing->statusMessage(), image->statusMessage()) << "the two status rows must differ to tell anything";
}

TEST_F(InfoTableRowsTest, ThePathHeaderRevealsAnExistingFileAndLocatesAMissingOne)
{
    const KSDocFileRef image = KSDocFile::docFileWithPath(existingFile(QStringLiteral("a.tif")), KSDocTypeImage);
    const KSDocFileRef missing = KSDocFile::docFileWithPath(path(QStringLiteral("b.tif")), KSDocTypeImage);
    // The same header serves both entries; only whether the file exists decides between revealing
    // and locating.
    struct Case {
        KSDocFileRef entry;
        QString selector, iconName, tooltip;
    } cases[] = {
        {image, QStringLiteral("revealInFinder:"), QStringLiteral("NSFollowLinkFreestandingTemplate"),
         QStringLiteral("Reveal in Finder")},
        {missing, QStringLiteral("locateSelectedMissingImages:"), QStringLiteral("NSRevealFreestandingTemplate"),
         QStringLiteral("Locate Missing File")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry->name().toStdString());
        // The rows are kept in a local variable because the header below is a reference into them.
        const std::vector<Row> rows = buildRows(c.entry.get(), loading, title, dates()).rows;
        const Row &header = rows.at(1);
        ASSERT_TRUE(header.isHeader());
        EXPECT_TRUE(header.headerActionTarget);
        EXPECT_EQ(header.headerActionSelector, c.selector);
        EXPECT_EQ(header.headerActionIconName, c.iconName);
        EXPECT_EQ(header.headerActionIconTooltip, c.tooltip);
        // A header with an action needs the template that has a button, so the action and the view
        // identifier must agree.
        EXPECT_EQ(viewIdentifier(header), QStringLiteral("HeaderActionCell"));
        // Information headers have no action.
        EXPECT_FALSE(rows.at(2).headerActionTarget);
    }
}

TEST(InfoTableValues, TextsOfStringsNumbersAndDates)
{
    const QTimeZone zone = QTimeZone::utc();
    // The day words are worked out against this moment, noon on 6 May 2024.
    const DateContext dates{QDateTime(QDate(2024, 5, 6), QTime(12, 0), zone), QLocale(QLocale::English, QLocale::UnitedStates),
                            zone};
    struct Case {
        QVariant value;
        QString expected;
        // For dates only the day part is compared, because the exact form of the time is left to
        // the locale.
        bool prefixOnly;
    } cases[] = {
        {QStringLiteral("Adobe Illustrator CS6"), QStringLiteral("Adobe Illustrator CS6"), false},
        {300.0, QStringLiteral("300"), false},
        {841.89, QStringLiteral("841.89"), false},
        {QVariant::fromValue(612.5f), QStringLiteral("612.5"), false},
        {qint64{2480}, QStringLiteral("2480"), false},
        {QDateTime(QDate(2024, 5, 6), QTime(8, 30, 15), zone), QStringLiteral("Today, "), true},
        {QDateTime(QDate(2024, 5, 5), QTime(23, 59, 0), zone), QStringLiteral("Yesterday, "), true},
        {QDateTime(QDate(2024, 5, 4), QTime(8, 30, 0), zone), QStringLiteral("May 4, 2024, "), true},
    };
    // Whole numbers lose their decimals, so 300.0 reads "300", while 841.89 keeps them; float and
    // 64-bit integer values go through the same path. Dates go by calendar day and not by hours
    // passed: 23:59 on 5 May is only about twelve hours before noon on the 6th, yet it reads
    // "Yesterday". 4 May is two days back and gets its full date.
    for (const Case &c : cases) {
        const QString text = valueText(c.value, dates);
        SCOPED_TRACE(text.toStdString());
        if (c.prefixOnly) {
            EXPECT_TRUE(text.startsWith(c.expected));
            EXPECT_TRUE(text.contains(QStringLiteral(":"))) << "the time follows the day";
        } else {
            EXPECT_EQ(text, c.expected);
        }
    }
}

TEST(InfoTableViews, EachRowKindHasItsTemplate)
{
    Row header;
    header.rowType = QStringLiteral("header");
    // Differs from the plain header only in having an action, so the change of template below can
    // come from nothing else.
    Row action = header;
    action.headerActionTarget = true;
    Row icon;
    icon.rowType = QStringLiteral("iconRow");
    Row value;
    value.rowType = QStringLiteral("row");
    // A kind that is not known falls back to the template of a value row, so the table still has a
    // view to show.
    Row odd;
    odd.rowType = QStringLiteral("something else");
    EXPECT_EQ(viewIdentifier(header), QStringLiteral("HeaderCell"));
    EXPECT_EQ(viewIdentifier(action), QStringLiteral("HeaderActionCell"));
    EXPECT_EQ(viewIdentifier(icon), QStringLiteral("InfoIconCell"));
    EXPECT_EQ(viewIdentifier(value), QStringLiteral("RowCell"));
    EXPECT_EQ(viewIdentifier(odd), QStringLiteral("RowCell"));
}

TEST(InfoTableHeights, IconAndHeaderRowsAreFixedAndValueRowsAsTallAsTheirText)
{
    const QFont font = valueFont();
    const QFontMetricsF metrics(font);
    Row icon;
    icon.rowType = QStringLiteral("iconRow");
    // Far too long for the width of 50 used below. If these rows were measured by their text, they
    // would come out taller than the fixed 40 and 18.
    icon.text = QStringLiteral("a very long name that would need many lines");
    Row header;
    header.rowType = QStringLiteral("header");
    header.text = icon.text;
    EXPECT_EQ(rowHeight(icon, 50, font), 40);
    EXPECT_EQ(rowHeight(header, 50, font), 18);

    // Makes a value row, the one kind whose height follows its text.
    auto value = [](const QString &text) {
        Row row;
        row.rowType = QStringLiteral("row");
        row.text = text;
        return row;
    };
    const double wide = 2000;
    // The height of a single line at a width where nothing wraps. It is the measure for the checks
    // below: 6 for the insets plus the text.
    const double one = rowHeight(value(QStringLiteral("alpha")), wide, font);
    EXPECT_GT(one, 6);
    // A tolerance of one pixel allows for rounding in the measured height.
    EXPECT_NEAR(one - 6, metrics.height(), 1.0);
    EXPECT_EQ(rowHeight(value(QString()), wide, font), 6) << "an empty text measures nothing";

    // Each word on a line of its own: three lines, plus the insets.
    const double wordWidth = std::max({metrics.horizontalAdvance(QStringLiteral("alpha")),
                                       metrics.horizontalAdvance(QStringLiteral("beta")),
                                       metrics.horizontalAdvance(QStringLiteral("gamma"))});
    // Adds the insets on both sides to the widest word, and one pixel against rounding. The text
    // then has room for one word a line but not for two.
    const double three = rowHeight(value(QStringLiteral("alpha beta gamma")), wordWidth + 2 * ValueInset + 1, font);
    // The 6 is taken off before multiplying because the insets count once a row and not once a
    // line. The tolerance leaves room for rounding and for the leading in the two gaps between
    // three lines.
    EXPECT_NEAR(three - 6, 3 * (one - 6), 2.0 + 2 * metrics.leading());
    // The same words with enough width fit on one line again, so the height follows the width and
    // not the number of words.
    EXPECT_NEAR(rowHeight(value(QStringLiteral("alpha beta gamma")), wide, font), one, 0.01);

    // A path has no blanks: it is broken inside its one word, never cut off.
    const QString longPath = QStringLiteral("/Volumes/Artwork/Clients/Northwind/2024/Spring/Catalogue/Images/cover.tif");
    // At a width of 120 the path must take more than two lines: two line heights plus the insets
    // is the bound it has to exceed.
    EXPECT_GT(rowHeight(value(longPath), 120, font), 2 * (one - 6) + 6);

    // No table, or one narrower than the insets: no room, never a negative width.
    EXPECT_EQ(rowHeight(value(longPath), std::nullopt, font), 6);
    EXPECT_EQ(rowHeight(value(longPath), 4, font), 6);
    // A negative width gives an empty size for any text, and the two heights above then come to 6.
    EXPECT_EQ(sizeForWidth(-6, longPath, font), QSizeF(0, 0));
}

TEST_F(InfoTableRowsTest, ThePreviewIsShownAwaitedOrMissedWhicheverWayItsLoadEnded)
{
    const KSDocFileRef image = KSDocFile::docFileWithPath(existingFile(QStringLiteral("a.tif")), KSDocTypeImage);
    const KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    // Any image that is not null will do; only whether it is passed on is checked.
    const QImage picture = SizedImages::sized(20);
    // shown and noPreview are never both true. Both are false while there is nothing to say yet,
    // or when the entry can have no preview.
    struct Case {
        const char *why;
        const KSDocFile *entry;
        LoadState state;
        QImage preview;
        bool shown, noPreview;
        Spinner spinner;
    } cases[] = {
        {"no entry", nullptr, LoadState::Loading, {}, false, false, Spinner::Stop},
        {"a group has no preview to wait for", group.get(), LoadState::Loading, {}, false, false, Spinner::Stop},
        {"still loading", image.get(), LoadState::Loading, {}, false, false, Spinner::Start},
        {"loaded", image.get(), LoadState::Finished, picture, true, false, Spinner::Stop},
        {"ended without an image", image.get(), LoadState::Finished, {}, false, true, Spinner::Stop},
        {"failed", image.get(), LoadState::Failed, {}, false, true, Spinner::Stop},
    };
    // A load that finished without an image is treated like one that failed: the "no preview" sign
    // appears and the spinner stops. The absent entry and the group are given a record that is
    // still loading, so a spinner decided by the record alone would wrongly turn for them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        RecordSnapshot record;
        record.previewState = c.state;
        record.preview = c.preview;
        // The record is again passed as a function, so previewContent can decide from the entry
        // first.
        const PreviewContent content = previewContent(c.entry, [&] { return record; });
        EXPECT_EQ(!content.image.isNull(), c.shown);
        EXPECT_EQ(content.showsNoPreview, c.noPreview);
        EXPECT_EQ(content.spinner, c.spinner);
    }
}

TEST_F(InfoTableRowsTest, DrawerFieldsAndButtonsFollowTheEntryAndTheWindowsRules)
{
    const QString file = existingFile(QStringLiteral("poster.ai"));
    const KSDocFileRef document = KSDocFile::docFileWithPath(file, KSDocTypeDocument);
    const KSDocFileRef image = KSDocFile::docFileWithPath(existingFile(QStringLiteral("a.tif")), KSDocTypeImage);
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Lato-Bold"), KSDocTypeFont);
    QStringList asked;
    // Permits everything and notes the selector it was asked about, so the order of the questions
    // can be checked after the loop.
    auto allowAll = [&](const QString &action) {
        asked << action;
        return true;
    };
    auto allowNone = [](const QString &) { return false; };
    // A button needs two things: an entry that the action makes sense for, and a yes from the
    // rules. The cases vary one at a time. With everything allowed, a document or a font still
    // can't be located, and with nothing allowed an image loses all four buttons.
    struct Case {
        const char *why;
        const KSDocFile *entry;
        std::function<bool(const QString &)> allows;
        bool reveal, open, scan, locate;
    } cases[] = {
        {"no entry: nothing to act on", nullptr, allowAll, false, false, false, false},
        {"a document is never located", document.get(), allowAll, true, true, true, false},
        {"an image may be", image.get(), allowAll, true, true, true, true},
        {"a font neither", font.get(), allowAll, true, true, true, false},
        {"the rules say no", image.get(), allowNone, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const DrawerContent content = drawerContent(c.entry, c.allows);
        EXPECT_EQ(content.revealEnabled, c.reveal);
        EXPECT_EQ(content.openEnabled, c.open);
        EXPECT_EQ(content.scanEnabled, c.scan);
        EXPECT_EQ(content.locateEnabled, c.locate);
    }
    // The list grows with every entry that asks the rules, so only the first four are compared:
    // one full round, in the order of the buttons.
    EXPECT_EQ(asked.mid(0, 4), (QStringList{QStringLiteral("revealInFinder:"), QStringLiteral("openInEditor:"),
                                            QStringLiteral("scanSelectedDocuments:"),
                                            QStringLiteral("locateSelectedMissingImages:")}));

    // With no entry each field is blank, so nothing of an entry shown earlier can remain in the
    // drawer.
    const DrawerContent empty = drawerContent(nullptr, allowAll);
    EXPECT_TRUE(empty.icon.isNull());
    EXPECT_TRUE(empty.title.isEmpty());
    EXPECT_TRUE(empty.path.isEmpty());
    EXPECT_TRUE(empty.statusImageName.isEmpty());
    EXPECT_TRUE(empty.statusText.isEmpty());

    const DrawerContent filled = drawerContent(document.get(), allowAll);
    EXPECT_EQ(filled.title, QStringLiteral("poster.ai"));
    // The drawer's type is the entry's subtype, not its main type.
    EXPECT_EQ(filled.type, document->subType());
    EXPECT_EQ(filled.path, file);
    EXPECT_EQ(filled.icon.width(), 128);
    // The status and the remedy are joined by one blank into a single text.
    EXPECT_EQ(filled.statusText, document->statusMessage() + QStringLiteral(" ") + document->remedyMessage());
    EXPECT_TRUE(drawerContent(font.get(), allowAll).path.isEmpty()) << "a font never found has no path";
}

// From 16 to 31 the caution image is shown, and the stop image at 32 and 35. Below 16 only 7 and 8
// have images of their own; 0, 5, 15 and even -1 show the OK image. The cases sit on both sides of
// the bounds at 16 and 32, so a band that is off by one fails.
TEST_F(InfoTableRowsTest, TheDrawersStatusImageGoesByBandsWithOtherLowLevelsOK)
{
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Lato-Bold"), KSDocTypeFont);
    struct Case {
        int32_t level;
        const char *image;
    } cases[] = {
        {0, "ListStatusIconOK.png"},      {5, "ListStatusIconOK.png"},      {-1, "ListStatusIconOK.png"},
        {7, "ListStatusIconNoScan.png"},  {8, "ListStatusIconScan.png"},    {15, "ListStatusIconOK.png"},
        {16, "ListStatusIconCaution.png"}, {31, "ListStatusIconCaution.png"}, {32, "ListStatusIconStop.png"},
        {35, "ListStatusIconStop.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        // One entry serves all cases; setting the level directly reaches values that its real
        // state would not give.
        font->setStatusLevel(c.level);
        // The rules for the buttons play no part in the image, so a function that allows
        // everything is enough.
        EXPECT_EQ(drawerContent(font.get(), [](const QString &) { return true; }).statusImageName,
                  QString::fromLatin1(c.image));
    }
}

} // namespace
