// What the outline columns show and do: name texts, check states and edits, status images by
// level band, header sort keys and the widths that fit the widest values.

#include "document/DocumentColumns.h"
#include "model/KSDocFileFunctions.h"
#include "tests/support/TestSupport.h"

#include <QFontMetrics>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace DocumentColumns;

namespace {

// Feeds small hand-built entries to the functions of DocumentColumns and compares what comes back,
// with no window or table view involved. The helpers make three sorts of entry: files written to
// the test's temporary directory, paths that do not exist, and groups that carry just a name and a
// subtype. Tests join these with addChild() where a count or a check state depends on the tree.
// Cell functions write into a CellState, while check edits change the entries themselves, so the
// edit tests read the ticks back from the entries. An edit's return value tells whether it was
// taken.
class ColumnsTest : public kestora::test::TempDirTest {
protected:
    // The file is written before updateFileInfo() runs, so the entry's size and date come from a
    // real four-byte file. The write is tested with EXPECT_TRUE because the fatal ASSERT macros
    // cannot be used in a function that returns a value.
    KSDocFileRef existing(const QString &name, int32_t kind)
    {
        const QString p = path(name);
        EXPECT_TRUE(kestora::test::writeFile(p, "data"));
        KSDocFileRef entry = KSDocFile::docFileWithPath(p, kind);
        entry->updateFileInfo();
        return entry;
    }
    // The directory in this path is not created by the tests, and updateFileInfo() is not called
    // either. That is enough for nameText() to add its "(Not found)" mark.
    static KSDocFileRef missing(const QString &name, int32_t kind)
    {
        return KSDocFile::docFileWithPath(QStringLiteral("/nonexistent-kestora/") + name, kind);
    }
    static KSDocFileRef group(const QString &name, int32_t subType)
    {
        // A group has no file behind it, so the plain name is passed where a path would go and is
        // then also set as the name that the column texts are built from.
        KSDocFileRef g = KSDocFile::docFileWithPath(name, KSDocTypeGroup, subType);
        g->setName(name);
        return g;
    }
};

TEST_F(ColumnsTest, NameTextsCountDirectChildrenAndMarkMissingFiles)
{
    // The group ends up with three direct children, art.eps, b.tif and c.tif, and four
    // descendants. "Images (3)" therefore shows that the count stops at the first level and that a
    // missing file still counts.
    const KSDocFileRef images = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    const KSDocFileRef eps = existing(QStringLiteral("art.eps"), KSDocTypeImage);
    eps->addChild(existing(QStringLiteral("inner.tif"), KSDocTypeImage)); // a grandchild: not counted
    images->addChild(eps);
    images->addChild(existing(QStringLiteral("b.tif"), KSDocTypeImage));
    images->addChild(missing(QStringLiteral("c.tif"), KSDocTypeImage));
    // The two embedded entries differ just in whether their file exists. Together they fix the
    // order of the marks: "(Embedded)" first, then "(Not found)".
    const KSDocFileRef embeddedThere = existing(QStringLiteral("x.jpg"), KSDocTypeImage);
    embeddedThere->setIsInternal(true);
    const KSDocFileRef embeddedMissing = missing(QStringLiteral("y.jpg"), KSDocTypeImage);
    embeddedMissing->setIsInternal(true);
    const KSDocFileRef emptyFonts = group(QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);

    const struct {
        KSDocFileRef entry;
        QString text;
    } cases[] = {
        {images, QStringLiteral("Images (3)")},
        {emptyFonts, QStringLiteral("Fonts (0)")},
        {missing(QStringLiteral("a.tif"), KSDocTypeImage), QStringLiteral("a.tif (Not found)")},
        {existing(QStringLiteral("Poster.ai"), KSDocTypeDocument), QStringLiteral("Poster.ai")},
        {embeddedThere, QStringLiteral("x.jpg (Embedded)")},
        {embeddedMissing, QStringLiteral("y.jpg (Embedded) (Not found)")},
    };
    // Each text is asked for twice, directly and as the value of the name column, so that the two
    // routes cannot drift apart.
    for (const auto &c : cases) {
        EXPECT_EQ(nameText(*c.entry), c.text);
        EXPECT_EQ(objectValue(Name, *c.entry).toString(), c.text);
    }
}

TEST_F(ColumnsTest, ValuesOfTheOtherColumns)
{
    const KSDocFileRef doc = existing(QStringLiteral("Poster.ai"), KSDocTypeDocument);
    doc->setDocSubType(KSDocSubTypeIllustratorDocument);
    // Type and size are compared with the entry's own strings, not with literals, so this test
    // does not depend on their wording.
    EXPECT_EQ(objectValue(Type, *doc).toString(), doc->subType());
    EXPECT_EQ(objectValue(Size, *doc).toString(), doc->fileSizeAsString());
    // Without this check the comparison above would also pass if both strings were empty.
    EXPECT_FALSE(objectValue(Size, *doc).toString().isEmpty());
    EXPECT_TRUE(objectValue(DateModified, *doc).canConvert<KSDate>());
    EXPECT_FALSE(dateText(objectValue(DateModified, *doc)).isEmpty());
    // Check and status cells have no text value; they are filled by decorateCell(). The literal
    // "Name" is refused because columns are matched by their exact identifier, and the constant
    // Name holds a different string.
    for (const QString &none : {Check, Status, QStringLiteral("Name"), QStringLiteral("nonsense")})
        EXPECT_FALSE(objectValue(none, *doc).isValid()) << none.toStdString();

    // A group yields an invalid QVariant for size and date, not a zero or an empty string.
    const KSDocFileRef g = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    EXPECT_FALSE(objectValue(Size, *g).isValid());
    EXPECT_FALSE(objectValue(DateModified, *g).isValid());
}

TEST_F(ColumnsTest, DateTextHasTheTwelveHourFormWithItsMarker)
{
    // The time is built in the system time zone because the text shows local time. That way 15:04
    // reads as 03:04 PM on a machine in whatever zone.
    const QDateTime afternoon(QDate(2024, 3, 7), QTime(15, 4), QTimeZone::systemTimeZone());
    EXPECT_EQ(dateText(QVariant::fromValue(KSDate::fromDateTime(afternoon))), QStringLiteral("03-07-24, 03:04 PM"));
    // Half past midnight covers the hour that a twelve-hour clock writes as 12: 00:30 becomes
    // 12:30 AM, not 00:30 AM.
    const QDateTime morning(QDate(2024, 12, 31), QTime(0, 30), QTimeZone::systemTimeZone());
    EXPECT_EQ(dateText(QVariant::fromValue(KSDate::fromDateTime(morning))), QStringLiteral("12-31-24, 12:30 AM"));
    // An invalid value, as groups give for their date, has to come out as empty text.
    EXPECT_TRUE(dateText(QVariant()).isEmpty());
}

TEST_F(ColumnsTest, StatusImagesGoByLevelBands)
{
    // The rows sit on both sides of the band edges: 15 has no image, 16 to 31 show caution, and 32
    // to 34 show stop. Level 0 depends on the kind, with the OK image for a document and none for
    // an image or a font. A negative level falls in no band.
    const struct {
        int32_t level;
        int32_t kind;
        // Passed apart from the kind. When it is true the status column stays empty, even at level
        // 33, which gives a file the stop image.
        bool isGroup;
        const char *image; // "" for none
    } cases[] = {
        {0, KSDocTypeDocument, false, "ListStatusIconOK.png"},
        {0, KSDocTypeImage, false, ""},
        {0, KSDocTypeFont, false, ""},
        {5, KSDocTypeDocument, false, ""},
        {7, KSDocTypeDocument, false, "ListStatusIconNoScan.png"},
        {8, KSDocTypeImage, false, "ListStatusIconScan.png"},
        {15, KSDocTypeDocument, false, ""},
        {16, KSDocTypeImage, false, "ListStatusIconCaution.png"},
        {17, KSDocTypeDocument, false, "ListStatusIconCaution.png"},
        {31, KSDocTypeFont, false, "ListStatusIconCaution.png"},
        {32, KSDocTypeImage, false, "ListStatusIconStop.png"},
        {33, KSDocTypeImage, false, "ListStatusIconStop.png"},
        {34, KSDocTypeDocument, false, "ListStatusIconStop.png"},
        {-1, KSDocTypeDocument, false, ""},
        {33, KSDocTypeGroup, true, ""},
        {0, KSDocTypeGroup, true, ""},
    };
    // A null QString and an empty one compare equal in Qt, so a row with "" accepts either as "no
    // image".
    for (const auto &c : cases) {
        EXPECT_EQ(statusColumnImageName(c.level, c.kind, c.isGroup), QString::fromLatin1(c.image))
            << "level " << c.level << " kind " << c.kind;
    }
    // The name column of a documents-outline group uses the plain bands, OK included.
    EXPECT_EQ(statusImageNameForLevel(0), QStringLiteral("ListStatusIconOK.png"));
    EXPECT_EQ(statusImageNameForLevel(3), QString());
    // The bundled images are there to be drawn.
    for (const char *name : {"ListStatusIconOK.png", "ListStatusIconScan.png", "ListStatusIconNoScan.png",
                             "ListStatusIconCaution.png", "ListStatusIconStop.png"})
        EXPECT_FALSE(namedImage(QString::fromLatin1(name)).isNull()) << name;
}

TEST_F(ColumnsTest, DecorationOfStatusNameAndSizeCells)
{
    const KSDocFileRef doc = existing(QStringLiteral("Poster.ai"), KSDocTypeDocument);
    doc->setStatusLevel(KSStatusLevelOK);
    const KSDocFileRef image = missing(QStringLiteral("gone.tif"), KSDocTypeImage);
    image->setStatusLevel(KSStatusLevelMissing);
    const KSDocFileRef images = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    images->setStatusLevel(KSStatusLevelOK);

    // One cell serves several steps and is reset to {} between them, so that an image left by one
    // step cannot satisfy the check of the next.
    CellState cell;
    decorateCell(OutlineRole::Documents, Status, *doc, cell);
    EXPECT_EQ(cell.imageName, QStringLiteral("ListStatusIconOK.png"));
    EXPECT_FALSE(cell.image.isNull());
    cell = {};
    decorateCell(OutlineRole::Collection, Status, *image, cell);
    EXPECT_EQ(cell.imageName, QStringLiteral("ListStatusIconStop.png"));
    cell = {};
    // The group's level is OK, yet its status cell stays empty: a group shows its state in the
    // name column instead.
    decorateCell(OutlineRole::Documents, Status, *images, cell);
    EXPECT_TRUE(cell.image.isNull());

    // Groups: the status image in the documents outline, nothing in the collection outline.
    cell = {};
    decorateCell(OutlineRole::Documents, Name, *images, cell);
    EXPECT_EQ(cell.imageName, QStringLiteral("ListStatusIconOK.png"));
    // The cell is deliberately not reset here. It gets an image that is not null, and the
    // collection outline must then clear it; leaving the field untouched would fail. The pixels
    // are not set because just isNull() is asked.
    cell.image = QImage(4, 4, QImage::Format_ARGB32);
    decorateCell(OutlineRole::Collection, Name, *images, cell);
    EXPECT_TRUE(cell.image.isNull()) << "a reused cell keeps no image of the row before";
    cell = {};
    decorateCell(OutlineRole::Documents, Size, *doc, cell);
    EXPECT_EQ(cell.alignment, Qt::AlignRight);
}

TEST_F(ColumnsTest, CheckStatesOfGroupsCountTheirDescendants)
{
    const KSDocFileRef doc = existing(QStringLiteral("Poster.ai"), KSDocTypeDocument);
    const KSDocFileRef images = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    // The group hangs below a document, as in the real outline. The states below come from the two
    // images, not from the document's own tick.
    doc->addChild(images);
    const KSDocFileRef a = existing(QStringLiteral("a.tif"), KSDocTypeImage);
    const KSDocFileRef b = existing(QStringLiteral("b.tif"), KSDocTypeImage);
    images->addChild(a);
    images->addChild(b);

    const struct {
        bool a, b;
        int state;
    } cases[] = {{true, true, CheckOn}, {true, false, CheckMixed}, {false, false, CheckOff}};
    // For the row {true, false} the group's state is CheckMixed. The documents cell shows it
    // unchanged, while the collection cell shows CheckOn. The other two rows look the same in both
    // outlines.
    for (const auto &c : cases) {
        a->setShouldCollect(c.a);
        b->setShouldCollect(c.b);
        EXPECT_EQ(checkState(*images), c.state) << c.a << c.b;
        CellState docCell;
        decorateCell(OutlineRole::Documents, Check, *images, docCell);
        EXPECT_EQ(docCell.shownState(), c.state);
        CellState collCell;
        decorateCell(OutlineRole::Collection, Check, *images, collCell);
        EXPECT_EQ(collCell.shownState(), c.state == CheckMixed ? CheckOn : c.state)
            << "the collection outline shows a mixed group as on";
    }
    // The last row left both images unticked, so a single file reads as off here.
    EXPECT_EQ(checkState(*a), CheckOff);
    // A group with no descendants has nothing ticked and counts as off, not as on or mixed.
    EXPECT_EQ(checkState(*group(QStringLiteral("Fonts"), KSDocSubTypeFontsGroup)), CheckOff);
}

TEST_F(ColumnsTest, CheckEditsTickOnlyWhatCanBeCollected)
{
    const KSDocFileRef doc = existing(QStringLiteral("Poster.ai"), KSDocTypeDocument);
    // Starts from a known unticked state, so that the edit below has something to change.
    doc->setShouldCollect(false);
    // A click on an unticked box gives the mixed value: it ticks.
    EXPECT_TRUE(applyCheckEdit(OutlineRole::Documents, Check, *doc, CheckMixed));
    EXPECT_TRUE(doc->shouldCollect());
    EXPECT_TRUE(applyCheckEdit(OutlineRole::Documents, Check, *doc, CheckOff));
    EXPECT_FALSE(doc->shouldCollect());
    // The value asks for a tick, but the column is the wrong one. The edit returns false and the
    // document keeps the unticked state from the step before.
    EXPECT_FALSE(applyCheckEdit(OutlineRole::Documents, Name, *doc, CheckOn));
    EXPECT_FALSE(doc->shouldCollect()) << "only the check column takes edits";

    // A missing file is refused in two places: its box is drawn disabled, and applyCheckEdit()
    // turns the edit down even if it arrives anyway.
    const KSDocFileRef gone = missing(QStringLiteral("gone.tif"), KSDocTypeImage);
    gone->setStatusLevel(KSStatusLevelMissing);
    gone->setShouldCollect(false);
    CellState cell;
    decorateCell(OutlineRole::Documents, Check, *gone, cell);
    EXPECT_FALSE(cell.enabled);
    EXPECT_FALSE(applyCheckEdit(OutlineRole::Documents, Check, *gone, CheckOn));
    EXPECT_FALSE(gone->wantsCollect());
}

TEST_F(ColumnsTest, CollectionTicksActOnTheEntriesTheyCopy)
{
    const KSDocFileRef doc1 = existing(QStringLiteral("one.ai"), KSDocTypeDocument);
    const KSDocFileRef doc2 = existing(QStringLiteral("two.ai"), KSDocTypeDocument);
    const KSDocFileRef img1 = existing(QStringLiteral("shared.tif"), KSDocTypeImage);
    // A second entry for the same path, under another document. The two are separate objects with
    // separate ticks, which is why an edit has to reach both.
    const KSDocFileRef img2 = KSDocFile::docFileWithPath(img1->path(), KSDocTypeImage);
    doc1->addChild(img1);
    doc2->addChild(img2);
    const KSDocFileRef copy = img1->copy();
    // The copy in the collection stands for both entries, and its owners are the link an edit
    // follows back to them.
    copy->setOwners({img1, img2});
    // The group gets no owners of its own, so a click on its box can reach the images just through
    // the copies below it.
    const KSDocFileRef imagesGroup = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    imagesGroup->addChild(copy);

    // The targets are the owners in the order they were set, and the copy itself is not among
    // them.
    EXPECT_EQ(checkEditTargets(OutlineRole::Collection, Check, *copy), (KSDocFileList{img1, img2}));
    EXPECT_TRUE(applyCheckEdit(OutlineRole::Collection, Check, *copy, CheckOff));
    EXPECT_FALSE(img1->shouldCollect());
    EXPECT_FALSE(img2->shouldCollect());
    EXPECT_TRUE(doc1->shouldCollect()) << "the documents stay ticked";
    // The group's box acts on what every one of its copies stands for.
    EXPECT_TRUE(applyCheckEdit(OutlineRole::Collection, Check, *imagesGroup, CheckMixed));
    EXPECT_TRUE(img1->shouldCollect());
    EXPECT_TRUE(img2->shouldCollect());
}

TEST_F(ColumnsTest, HeaderClicksSetTheKeyOfTheirOutline)
{
    const struct {
        OutlineRole role;
        QString column;
        // An empty optional means that a click on this header sets no sort key.
        std::optional<QString> key;
    } cases[] = {
        {OutlineRole::Documents, Check, SortByShouldCollect},
        {OutlineRole::Documents, Name, SortByName},
        {OutlineRole::Documents, Type, SortByDocType},
        {OutlineRole::Documents, Status, SortByStatus},
        {OutlineRole::Documents, Size, std::nullopt},
        {OutlineRole::Documents, DateModified, std::nullopt},
        {OutlineRole::Collection, Check, std::nullopt},
        {OutlineRole::Collection, Name, SortByName},
        {OutlineRole::Collection, Type, SortByDocType},
        {OutlineRole::Collection, Size, SortByFileSize},
        {OutlineRole::Collection, Status, std::nullopt},
        {OutlineRole::Collection, DateModified, std::nullopt},
        {OutlineRole::Other, Name, std::nullopt},
        {OutlineRole::Documents, QStringLiteral("Name"), std::nullopt},
    };
    // The same column can answer differently by outline: size sorts in the collection but not in
    // the documents outline, and status the other way round. Name and type sort in both, but not
    // for OutlineRole::Other.
    for (const auto &c : cases)
        EXPECT_EQ(sortKeyForHeader(c.role, c.column), c.key) << c.column.toStdString();
}

TEST_F(ColumnsTest, ExpandableGroupsOpenOnlyWithChildren)
{
    const KSDocFileRef g = group(QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);
    // Being expandable follows from being a group, while opening depends on having children. An
    // empty group is therefore expandable but stays closed.
    EXPECT_TRUE(isItemExpandable(*g));
    EXPECT_FALSE(shouldExpandItem(*g));
    // A missing file is enough to open the group, since its existence on disk plays no part.
    g->addChild(missing(QStringLiteral("Futura"), KSDocTypeFont));
    EXPECT_TRUE(shouldExpandItem(*g));
    EXPECT_FALSE(isItemExpandable(*missing(QStringLiteral("a.tif"), KSDocTypeImage)));
}

TEST_F(ColumnsTest, ColumnWidthsFitTheirWidestValues)
{
    // Two font sizes, so that a fixed width that happens to fit the small font does not pass for
    // the large one.
    for (int pointSize : {9, 14}) {
        QFont font;
        font.setPointSize(pointSize);
        const QFontMetrics metrics(font);
        // A date chosen for its wide text, "12-28-28, 08:58 PM", with two digits in each part.
        const QDateTime latePm(QDate(2028, 12, 28), QTime(20, 58), QTimeZone::systemTimeZone());
        const QString date = dateText(QVariant::fromValue(KSDate::fromDateTime(latePm)));
        // Strictly greater, here and for type and size: a column exactly as wide as its text would
        // leave no room around it.
        EXPECT_GT(columnWidth(DateModified, font), metrics.horizontalAdvance(date)) << pointSize;
        EXPECT_GT(columnWidth(Type, font),
                  metrics.horizontalAdvance(localizedDocSubTypeName(KSDocTypeDocument, KSDocSubTypeIllustratorDocument)));
        EXPECT_GT(columnWidth(Size, font), metrics.horizontalAdvance(fileSizeString(943000)));
        // The header can be wider than the values below it, so the size column has to fit both.
        EXPECT_GT(columnWidth(Size, font), metrics.horizontalAdvance(headerTitle(Size)));
        EXPECT_GE(columnWidth(Status, font), 16);
    }
    QFont small;
    small.setPointSize(8);
    QFont large;
    large.setPointSize(16);
    // The same column in two fonts shows that the width grows with the font.
    EXPECT_LT(columnWidth(DateModified, small), columnWidth(DateModified, large));
    EXPECT_EQ(columnWidth(Name, large), 0) << "the name column takes what is left";
}

} // namespace
