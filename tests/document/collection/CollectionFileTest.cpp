// The collection file: what a collection writes comes back whole, what Mac-written files hold is
// tolerated, and what cannot be used is refused with a clear error.

#include "document/CollectionFile.h"
#include "platform/archive/TypedstreamWriter.h"
#include "tests/support/EntryNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using kestora::platform::ArchiveClassChain;
using kestora::platform::ArchiveCodable;
using kestora::platform::ArchiveDecoder;
using kestora::platform::ArchiveEncoder;
using kestora::platform::ArchiveEntry;
using kestora::platform::ArchiveGroup;
using kestora::platform::ArchiveNumber;
using kestora::platform::ArchiveOpaqueObject;
using kestora::platform::ArchiveValue;
using kestora::platform::TypedstreamWriter;

namespace {

// The texts here all differ from one another and the switches alternate 1, 0, 1, 0, so a field
// written under another field's key comes back unequal instead of matching by chance.
CollectionSettings distinctSettings()
{
    CollectionSettings s;
    s.includeInstructions = 1;
    s.includeNotes = 0;
    s.includeContactInfo = 1;
    s.includeLog = 0;
    s.instructionsFilename = QStringLiteral("Read Me.txt");
    // The line break, the characters outside ASCII and the percent sequences are there on purpose.
    // A step that treated the text as a format string, cut it at the line end or narrowed it to
    // Latin-1, which has no en dash, would change it.
    s.notesText = QStringLiteral("Line one\nLine two – ünïcödé %@ %d");
    s.ciContact = QStringLiteral("Contact");
    s.ciCompany = QStringLiteral("Company");
    s.ciAddress1 = QStringLiteral("Address 1");
    s.ciAddress2 = QStringLiteral("Address 2");
    s.ciAddress3 = QStringLiteral("Address 3");
    s.ciPhone = QStringLiteral("Phone");
    s.ciMobile = QStringLiteral("Mobile");
    s.ciFax = QStringLiteral("Fax");
    s.ciEmail = QStringLiteral("Email");
    return s;
}

// A null version leaves the key out altogether. Anything else is stored as it is, whatever its
// kind, which lets the refusal test put a number or an array where a text belongs.
ArchiveValue rootWithVersion(const ArchiveValue &version)
{
    ArchiveValue root = ArchiveValue::mutableDictionary();
    if (!version.isNull())
        root.setValue(CollectionFileKey::Version, version);
    return root;
}

// A failed write is reported with EXPECT, because ASSERT can't be used in a function that returns
// a value. The caller then goes on with empty bytes, so its own check on the read fails as well.
QByteArray archived(const ArchiveValue &root)
{
    auto bytes = TypedstreamWriter::archivedData(root);
    EXPECT_TRUE(bytes.ok()) << qPrintable(bytes.errorMessage());
    return bytes.ok() ? bytes.value() : QByteArray();
}

// Hex bytes and "quoted text"; '#' comments.
QByteArray parseGoldenHex(const QByteArray &text)
{
    QByteArray out;
    // Working line by line limits a comment or a quoted text to its own line.
    for (QByteArray line : text.split('\n')) {
        int i = 0;
        while (i < line.size()) {
            const char c = line.at(i);
            // A '#' inside quoted text never reaches this check, since the quote branch below
            // moves past the closing quote in one step.
            if (c == '#')
                break;
            if (c == '"') {
                // indexOf gives -1 when the closing quote is missing. The EXPECT then reports the
                // line and the break drops the rest of it, while the lines after it are still
                // parsed.
                const int end = int(line.indexOf('"', i + 1));
                EXPECT_GT(end, i) << "unterminated text in golden line: " << line.constData();
                if (end < 0)
                    break;
                // For "a.txt" with its opening quote at 0, the closing one is at 6. The five
                // characters from 1 are copied and parsing goes on at 7.
                out.append(line.mid(i + 1, end - i - 1));
                i = end + 1;
            } else if (QChar::fromLatin1(c).isLetterOrNumber()) {
                // Two characters always make one byte, so "0a ff" and "0aff" both give the bytes
                // 0x0a and 0xff. A digit must therefore not stand alone, or it would be paired
                // with whatever follows it.
                out.append(char(line.mid(i, 2).toInt(nullptr, 16)));
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return out;
}

QString goldenPath(const QString &name)
{
    return kestora::test::sourcePath(QStringLiteral("tests/document/collection/golden/") + name);
}

} // namespace

// ---- round trip ---------------------------------------------------------------------------

TEST(CollectionFileRoundTrip, EverySwitchAndTextComesBack)
{
    const CollectionSettings written = distinctSettings();
    // Each switch on alone and off alone, so that two switches swapped in the file show.
    for (int which = 0; which < 4; ++which) {
        for (qint32 state : {0, 1}) {
            CollectionSettings s = written;
            // The pointers lead into this pass's copy of the settings, so they have to be made
            // anew for each pass. With which = 1, state 1 gives the switches 0, 1, 0, 0 and state
            // 0 gives 1, 0, 1, 1.
            qint32 *switches[] = {&s.includeInstructions, &s.includeNotes, &s.includeContactInfo, &s.includeLog};
            for (int k = 0; k < 4; ++k)
                *switches[k] = (k == which) ? state : 1 - state;
            const auto bytes = CollectionFile::write(s, {});
            ASSERT_TRUE(bytes.ok());
            const auto read = CollectionFile::read(bytes.value());
            ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
            EXPECT_EQ(read->settings, s) << "switch " << which << " state " << state;
            // The settings carry no version, so the "1.0" read here was put into the file by write
            // itself.
            EXPECT_EQ(read->version, QStringLiteral("1.0"));
        }
    }
}

TEST(CollectionFileRoundTrip, EmptyTextsStayTextsAndMissingDocumentsAreAnEmptyList)
{
    // Default-constructed settings stand for a collection in which nothing has been filled in.
    // Written without documents, they must read back without an error, equal to what they were.
    const CollectionSettings empty;
    const auto bytes = CollectionFile::write(empty, {});
    ASSERT_TRUE(bytes.ok());
    const auto read = CollectionFile::read(bytes.value());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->settings, empty);
    EXPECT_TRUE(read->docFiles.empty());
}

TEST(CollectionFileRoundTrip, EntryTreeComesBackWithParentsAsTheSameObjects)
{
    KSDocFileRef docA = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/kestora/A.ai"), KSDocTypeDocument);
    KSDocFileRef docB = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/kestora/B.ai"), KSDocTypeDocument);
    KSDocFileRef image = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/kestora/Links/photo.tif"), KSDocTypeImage);
    KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Helvetica-Bold"), KSDocTypeFont, KSDocSubTypeType1Font);
    KSDocFileRef nestedFont = KSDocFile::docFileWithPath(QStringLiteral("Courier"), KSDocTypeFont);
    docA->addChild(image);
    docA->addChild(font);
    // This makes the tree two levels deep: document A holds the image and the Helvetica font, the
    // image holds the Courier font, and document B stands alone. The nested font is there so that
    // parent links are also checked below the first level.
    image->addChild(nestedFont);
    docA->setShouldCollect(true);
    // The font is turned off while its document is on, so the file has to keep a choice that
    // differs between parent and child. The image, left untouched, must still read as wanted.
    font->setShouldCollect(false);
    docA->setIsExpanded(true);
    // setAttribute takes the value first and the key second.
    docA->setAttribute(QStringLiteral("a value of a later version"), QStringLiteral("KSAttrKeyFromTheFuture"));

    const auto bytes = CollectionFile::write(distinctSettings(), {docA, docB});
    ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.errorMessage());
    const auto read = CollectionFile::read(bytes.value());
    ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
    // The size is asserted, not just expected, because the lines below index into the list and
    // would run past its end if entries were missing.
    ASSERT_EQ(read->docFiles.size(), 2u);

    const KSDocFileRef a = read->docFiles[0];
    EXPECT_EQ(a->path(), docA->path());
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(a->docType(), KSDocTypeDocument);
    ASSERT_EQ(a->numberOfChildren(), 2);
    const KSDocFileRef readImage = a->childAtIndex(0);
    const KSDocFileRef readFont = a->childAtIndex(1);
    EXPECT_EQ(readImage->path(), image->path());
    EXPECT_EQ(readFont->name(), QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(readFont->docSubType(), KSDocSubTypeType1Font);
    EXPECT_FALSE(readFont->wantsCollect());
    EXPECT_TRUE(readImage->wantsCollect());
    // Parents are the very objects of the read tree, not copies.
    EXPECT_EQ(readImage->parent().get(), a.get());
    EXPECT_EQ(readFont->parent().get(), a.get());
    ASSERT_EQ(readImage->numberOfChildren(), 1);
    EXPECT_EQ(readImage->childAtIndex(0)->parent().get(), readImage.get());
    EXPECT_EQ(readImage->childAtIndex(0)->name(), QStringLiteral("Courier"));
    // A document at the top of the list has no parent, even when it was read along with other
    // documents.
    EXPECT_EQ(read->docFiles[1]->parent(), nullptr);
    EXPECT_EQ(read->docFiles[1]->path(), docB->path());

    // A key this version doesn't know survives reading and writing again.
    const QVariant future = a->attributeForKey(QStringLiteral("KSAttrKeyFromTheFuture"));
    // The unknown value may come back still wrapped as an ArchiveValue or already turned into a
    // plain text, and both are accepted. The exact type is compared as well because canConvert
    // alone would also be true for a type that merely converts to ArchiveValue.
    const QString futureText = future.canConvert<ArchiveValue>() && future.metaType() == QMetaType::fromType<ArchiveValue>()
                                   ? future.value<ArchiveValue>().toString()
                                   : future.toString();
    EXPECT_EQ(futureText, QStringLiteral("a value of a later version"));
    const auto again = CollectionFile::write(read->settings, read->docFiles);
    ASSERT_TRUE(again.ok());
    const auto reread = CollectionFile::read(again.value());
    ASSERT_TRUE(reread.ok());
    EXPECT_TRUE(reread->docFiles[0]->attributes().contains(QStringLiteral("KSAttrKeyFromTheFuture")));
    // Equal bytes say more than equal fields: reading must have kept everything that writing puts
    // out, including the order in which it is written.
    EXPECT_EQ(again.value(), bytes.value()) << "a second write of what was read differs from the first";
}

// ---- the golden bytes ---------------------------------------------------------------------

TEST(CollectionFileGolden, SmallCollectionMatchesTheBytesDerivedByHand)
{
    const QByteArray golden = parseGoldenHex(kestora::test::readFile(goldenPath(QStringLiteral("small-collection.hex"))));
    // Without this check a golden file that parsed to nothing would only show up later, as a
    // confusing difference in the bytes.
    ASSERT_FALSE(golden.isEmpty());
    CollectionSettings s;
    s.includeInstructions = 1;
    s.instructionsFilename = QStringLiteral("a.txt");
    s.includeNotes = 0;
    s.notesText = QStringLiteral("n");
    s.includeContactInfo = 1;
    s.ciContact = QStringLiteral("c");
    s.ciCompany = QStringLiteral("o");
    s.ciAddress1 = QStringLiteral("1");
    s.ciAddress2 = QStringLiteral("2");
    // This text is left null while the others are set, which brings the handling of an unset text
    // into the byte comparison.
    s.ciAddress3 = QString();
    s.ciPhone = QStringLiteral("p");
    s.ciMobile = QStringLiteral("m");
    s.ciFax = QStringLiteral("f");
    s.ciEmail = QStringLiteral("e");
    s.includeLog = 0;
    const auto bytes = CollectionFile::write(s, {});
    ASSERT_TRUE(bytes.ok());
    // Both sides are compared as spaced hex text so that a failure prints readable bytes next to
    // each other.
    EXPECT_EQ(bytes.value().toHex(' ').toStdString(), golden.toHex(' ').toStdString());

    // The golden bytes are read here, not the ones just written. Reading is therefore tested
    // against the hand-derived file even when the comparison above has failed.
    const auto read = CollectionFile::read(golden);
    ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
    s.ciAddress3 = QStringLiteral(""); // read back as the empty text it was written as
    EXPECT_EQ(read->settings, s);
}

// ---- versions -----------------------------------------------------------------------------

TEST(CollectionFileVersion, OnlyTheFirstCharacterDecides)
{
    struct Case {
        const char *version;
        CollectionVersionCheck expected;
    };
    // "10.0" opens silently because it starts with '1', although it is a higher version than
    // "2.0". " 1.0" starts with a space and "" has no first character, so both lead to the notice.
    const Case cases[] = {
        {"1.0", CollectionVersionCheck::OpenSilently},   {"1.5", CollectionVersionCheck::OpenSilently},
        {"1", CollectionVersionCheck::OpenSilently},     {"10.0", CollectionVersionCheck::OpenSilently},
        {"1xyz", CollectionVersionCheck::OpenSilently},  {"2.0", CollectionVersionCheck::OpenAfterNotice},
        {"", CollectionVersionCheck::OpenAfterNotice},   {"0.9", CollectionVersionCheck::OpenAfterNotice},
        {" 1.0", CollectionVersionCheck::OpenAfterNotice},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = archived(rootWithVersion(ArchiveValue::string(QString::fromUtf8(c.version))));
        const auto read = CollectionFile::read(bytes);
        // Reading succeeds for every version text in the table, even the empty one. Whether to
        // show a notice is decided afterwards by collectionVersionCheck, from the version that
        // read returns.
        ASSERT_TRUE(read.ok()) << c.version << ": " << qPrintable(read.errorMessage());
        EXPECT_EQ(read->version, QString::fromUtf8(c.version));
        EXPECT_EQ(collectionVersionCheck(read->version), c.expected) << "version \"" << c.version << "\"";
    }
}

TEST(CollectionFileRefusal, WhatCannotBeUsedIsRefused)
{
    const QByteArray good = archived(rootWithVersion(ArchiveValue::string(QStringLiteral("1.0"))));
    // The undamaged file is shown to open first. Otherwise the cases cut or altered from it could
    // be refused for a reason that has nothing to do with the damage.
    ASSERT_TRUE(CollectionFile::read(good).ok());
    QByteArray flipped = good;
    // QByteArray shares its data until it is written to, so this assignment detaches the copy and
    // leaves the good bytes, used again in the table, unchanged.
    flipped[2] = 'x'; // damaged signature

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The first six cases are not complete archives. The last five are well-formed archives with
    // unusable content: the version is missing or isn't a text, or the root isn't a dictionary.
    // The integer 1 is refused as a version although the text "1" is accepted.
    const Case cases[] = {
        {"no bytes", QByteArray()},
        {"text, no archive", QByteArrayLiteral("Kestora File Version = 1.0\n")},
        {"damaged header", flipped},
        {"header only", good.left(16)},
        {"truncated in the middle", good.left(good.size() / 2)},
        {"truncated by one byte", good.left(good.size() - 1)},
        {"no version key", archived(ArchiveValue::mutableDictionary({{ArchiveValue::string(QStringLiteral("Include Log")),
                                                                      ArchiveValue::integer(1)}}))},
        {"version is a number", archived(rootWithVersion(ArchiveValue::integer(1)))},
        {"version is an array", archived(rootWithVersion(ArchiveValue::mutableArray()))},
        {"root is an array", archived(ArchiveValue::mutableArray({ArchiveValue::string(QStringLiteral("1.0"))}))},
        {"root is a string", archived(ArchiveValue::string(QStringLiteral("Kestora File Version")))},
    };
    for (const Case &c : cases) {
        const auto read = CollectionFile::read(c.bytes);
        EXPECT_FALSE(read.ok()) << c.what;
        // The message is looked at only after a refusal. If a case is wrongly accepted, the EXPECT
        // above has already reported it.
        if (!read.ok()) {
            EXPECT_FALSE(read.errorMessage().isEmpty()) << c.what;
        }
    }
}

TEST(CollectionFileRefusal, HostileBytesAreRefusedOrReadQuickly)
{
    // Every prefix and a byte changed at every position of a real collection. A prefix is never
    // a collection file; a changed byte gives either a clear refusal or a collection whose trees
    // can be walked; and none takes long (the sanitizers catch what a plain run would not).
    KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/x.ai"), KSDocTypeDocument);
    // The document gets exactly two entries below it, the group and the font inside it. The limit
    // of 2 further down depends on this and has to change along with the tree.
    KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    fonts->addChild(KSDocFile::docFileWithPath(QStringLiteral("Times"), KSDocTypeFont));
    doc->addChild(fonts);
    // The date puts a floating-point value into the file, so the altered bytes below also hit the
    // number that dateModifiedAsString later has to format.
    doc->setAttribute(QVariant::fromValue(KSDate(7.25e8)), KSAttrKeyDateModified);
    const auto bytes = CollectionFile::write(distinctSettings(), {doc});
    ASSERT_TRUE(bytes.ok());
    const QByteArray good = bytes.value();

    const auto expectRefused = [](const kestora::platform::ArchiveResult<CollectionFileContents> &read) {
        EXPECT_FALSE(read.errorMessage().isEmpty());
    };
    // The loop runs from the empty prefix to the one that lacks only the last byte. The whole file
    // is left out, since that one must open.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const auto read = CollectionFile::read(good.left(n));
        EXPECT_FALSE(read.ok()) << "a collection file cut at " << n << " was accepted";
        if (!read.ok())
            expectRefused(read);
    }

    // The slowest single read, not the whole loop, is bounded: a read that hangs shows however
    // busy the machine is.
    std::chrono::steady_clock::duration slowest{};
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Each position is tried with seven values, so a file of 100 bytes would be read 700
        // times. Where a value equals the byte already there, the file is unchanged and simply has
        // to pass the checks for an accepted one.
        for (char replacement : {'\x00', '\x81', '\x84', '\x85', '\x86', '\x92', '\xff'}) {
            QByteArray bad = good;
            bad[i] = replacement;
            // The clock runs around the read alone. Making the copy and walking the result are not
            // counted.
            const auto started = std::chrono::steady_clock::now();
            const auto read = CollectionFile::read(bad);
            slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
            if (!read.ok()) {
                expectRefused(read);
                continue;
            }
            // An altered file that is accepted still has to keep the rules of a real one: no null
            // entry, only documents at the top, and no document found again below itself, which
            // would be a cycle. The date is formatted only to show that it can be done with any
            // value read.
            for (const KSDocFileRef &d : read->docFiles) {
                ASSERT_TRUE(d);
                EXPECT_EQ(d->docType(), KSDocTypeDocument) << "byte " << i;
                const KSDocFileList below = d->allChildren();
                EXPECT_LE(below.size(), 2u) << "byte " << i << ": more entries than were written";
                for (const KSDocFileRef &e : below)
                    EXPECT_NE(e.get(), d.get()) << "byte " << i;
                (void)d->dateModifiedAsString();
            }
            // Whatever read accepts, write has to be able to save again, or a user could open a
            // collection and then be unable to store it.
            EXPECT_TRUE(CollectionFile::write(read->settings, read->docFiles).ok()) << "byte " << i;
        }
    }
    EXPECT_LT(slowest, std::chrono::seconds(5));
}

// ---- tolerance ----------------------------------------------------------------------------

TEST(CollectionFileTolerance, SwitchesOfEveryNumberTypeAndOddValuesAreRead)
{
    struct Case {
        const char *what;
        ArchiveValue value;
        qint32 expected;
    };
    // The number types all give the same switch value, and -1 is kept as -1, not turned into 1. A
    // text is not converted, so "1" counts as 0, and so does a date.
    const Case cases[] = {
        {"i 1", ArchiveValue::number(ArchiveNumber::fromInt(1)), 1},
        {"q 1", ArchiveValue::number(ArchiveNumber::fromLongLong(1)), 1},
        {"c 1 (BOOL)", ArchiveValue::boolean(true), 1},
        {"s 1", ArchiveValue::number(ArchiveNumber::fromInteger('s', 1)), 1},
        {"C 1", ArchiveValue::number(ArchiveNumber::fromInteger('C', 1)), 1},
        {"d 1.0", ArchiveValue::real(1.0), 1},
        {"i -1 (mixed)", ArchiveValue::number(ArchiveNumber::fromInt(-1)), -1},
        {"i 0", ArchiveValue::number(ArchiveNumber::fromInt(0)), 0},
        {"a text", ArchiveValue::string(QStringLiteral("1")), 0},
        {"a date", ArchiveValue::date(10.0), 0},
        {"nil", ArchiveValue(), 0},
    };
    for (const Case &c : cases) {
        ArchiveValue root = rootWithVersion(ArchiveValue::string(QStringLiteral("1.0")));
        // The nil case leaves the key out, so it tests a missing switch and not a stored null.
        if (!c.value.isNull())
            root.setValue(CollectionFileKey::IncludeNotes, c.value);
        // A second switch with a normal value shows that an odd value in one switch neither stops
        // the reading nor affects its neighbours.
        root.setValue(CollectionFileKey::IncludeLog, ArchiveValue::integer(1));
        const auto read = CollectionFile::read(archived(root));
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read->settings.includeNotes, c.expected) << c.what;
        EXPECT_EQ(read->settings.includeLog, 1) << c.what;
        EXPECT_EQ(read->settings.includeInstructions, 0) << c.what << ": a missing switch is off";
    }
}

TEST(CollectionFileTolerance, ImmutableRootTextsOfOtherKindsAndOddListsOpen)
{
    ArchiveValue root = ArchiveValue::dictionary(); // NSDictionary, not mutable
    root.setValue(CollectionFileKey::Version, ArchiveValue::mutableString(QStringLiteral("1.0")));
    root.setValue(CollectionFileKey::NotesText, ArchiveValue::mutableString(QStringLiteral("notes")));
    root.setValue(CollectionFileKey::CIContact, ArchiveValue::integer(7)); // not a text: empty
    // The entry stands second in the list, behind a text that isn't one. The text is skipped, so
    // the document is at index 0 after reading.
    root.setValue(CollectionFileKey::DocumentFiles,
                  ArchiveValue::array({ArchiveValue::string(QStringLiteral("not an entry")),
                                       ArchiveValue::object(KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/d.ai"),
                                                                                      KSDocTypeDocument))}));
    const auto read = CollectionFile::read(archived(root));
    ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
    EXPECT_EQ(read->settings.notesText, QStringLiteral("notes"));
    EXPECT_TRUE(read->settings.ciContact.isEmpty());
    ASSERT_EQ(read->docFiles.size(), 1u);
    EXPECT_EQ(read->docFiles[0]->path(), QStringLiteral("/nonexistent/d.ai"));

    // A document list that isn't a list counts as no documents and the file still opens. The
    // version is treated more strictly: one of the wrong kind makes the whole file refused.
    ArchiveValue notAList = rootWithVersion(ArchiveValue::string(QStringLiteral("1.0")));
    notAList.setValue(CollectionFileKey::DocumentFiles, ArchiveValue::string(QStringLiteral("x")));
    const auto readNotAList = CollectionFile::read(archived(notAList));
    ASSERT_TRUE(readNotAList.ok());
    EXPECT_TRUE(readNotAList->docFiles.empty());
}

namespace {

// An entry as the Mac version archives it: the same groups as KSDocFile, with an NSImage in the
// icon slot.
class MacWrittenEntry : public ArchiveCodable {
public:
    ArchiveValue icon;
    // The attributes are public and filled in after construction because parent and child name
    // each other, so both objects must exist before either can be completed.
    ArchiveValue attributes = ArchiveValue::mutableDictionary();

    // The entry is archived under the class name KSDocFile. That is why reading brings it back as
    // a real KSDocFile and not as an object of this class.
    ArchiveClassChain archiveClassChain() const override { return {{QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}}; }
    // The order of these calls is the record's layout: two integers, two chars, the icon, then the
    // attributes. Values carry no names outside the dictionary, so a swapped or missing call would
    // make the reader take one field for another.
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        coder.encodeInt(KSDocTypeDocument);
        coder.encodeInt(KSDocSubTypeIllustratorDocument);
        coder.encodeChar(1);
        coder.encodeChar(0);
        coder.encodeObject(icon);
        coder.encodeObject(attributes);
    }
    void initWithCoder(ArchiveDecoder &) override {}
};

ArchiveValue nsImage()
{
    // The opaque value is a class chain plus groups, each pairing a type string with its values.
    // The image has data of its own, which the reader has to get past correctly to reach the
    // attributes that follow the icon.
    ArchiveOpaqueObject image;
    image.classChain = {{QStringLiteral("NSImage"), 0}, {QStringLiteral("NSObject"), 0}};
    image.groups.push_back(ArchiveGroup{QByteArrayLiteral("i"), {ArchiveValue::number(ArchiveNumber::fromInt(64))}});
    image.groups.push_back(ArchiveGroup{QByteArrayLiteral("@"), {ArchiveValue::string(QStringLiteral("NSBitmapImageRep"))}});
    return ArchiveValue::opaque(image);
}

} // namespace

TEST(CollectionFileTolerance, MacWrittenEntriesWithImageIconsOpenAndIconsAreNotWrittenBack)
{
    const ArchiveValue icon = nsImage(); // shared: the second entry refers back to it
    auto parent = std::make_shared<MacWrittenEntry>();
    auto child = std::make_shared<MacWrittenEntry>();
    auto second = std::make_shared<MacWrittenEntry>();
    parent->icon = icon;
    child->icon = icon;
    second->icon = icon;
    parent->attributes.setValue(KSAttrKeyPath, ArchiveValue::string(QStringLiteral("/nonexistent/Mac/Poster.ai")));
    child->attributes.setValue(KSAttrKeyName, ArchiveValue::string(QStringLiteral("Futura")));
    // This closes a loop: the parent lists the child and the child names the parent. The upward
    // link is made with weakObject and the downward one with object, and the reader has to lead
    // both to the same parent.
    child->attributes.setValue(KSAttrKeyParent, ArchiveValue::weakObject(parent));
    parent->attributes.setValue(KSAttrKeyChildren, ArchiveValue::mutableArray({ArchiveValue::object(child)}));
    second->attributes.setValue(KSAttrKeyPath, ArchiveValue::string(QStringLiteral("/nonexistent/Mac/Flyer.ai")));

    ArchiveValue root = ArchiveValue::dictionary(); // an NSDictionary root
    root.setValue(CollectionFileKey::Version, ArchiveValue::string(QStringLiteral("1.0")));
    root.setValue(CollectionFileKey::DocumentFiles,
                  ArchiveValue::mutableArray({ArchiveValue::object(parent), ArchiveValue::object(second)}));
    const QByteArray bytes = archived(root);
    // This makes sure the image really is in the input. Without it, the check at the end that no
    // NSImage is written would pass even if there had never been one.
    ASSERT_TRUE(bytes.contains("NSImage"));

    const auto read = CollectionFile::read(bytes);
    ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
    ASSERT_EQ(read->docFiles.size(), 2u);
    EXPECT_EQ(read->docFiles[0]->path(), QStringLiteral("/nonexistent/Mac/Poster.ai"));
    ASSERT_EQ(read->docFiles[0]->numberOfChildren(), 1);
    EXPECT_EQ(read->docFiles[0]->childAtIndex(0)->parent().get(), read->docFiles[0].get());
    // The second document's path comes right only if the reader is still in step after two entries
    // with image icons and a reference back to the shared one.
    EXPECT_EQ(read->docFiles[1]->path(), QStringLiteral("/nonexistent/Mac/Flyer.ai"));

    // Default settings are enough here, since only the entries are of interest.
    const auto written = CollectionFile::write({}, read->docFiles);
    ASSERT_TRUE(written.ok());
    EXPECT_FALSE(written.value().contains("NSImage")) << "icons are written as nil";
}

namespace {

// An entry record of any kind whose children the test lists, the same object as often as it
// likes.
class ListingEntry : public ArchiveCodable {
public:
    ListingEntry(qint32 kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
    ArchiveClassChain archiveClassChain() const override { return {{QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}}; }
    // The record has the same layout as MacWrittenEntry, but the attributes are built only at this
    // point, so children and size can be changed until the file is archived. No parent is written:
    // the reader has to work out each entry's place from the lists of children.
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        coder.encodeInt(m_kind);
        coder.encodeInt(0);
        coder.encodeChar(1);
        coder.encodeChar(0);
        coder.encodeObject(ArchiveValue());
        ArchiveValue attributes = ArchiveValue::mutableDictionary();
        attributes.setValue(KSAttrKeyName, ArchiveValue::string(m_name));
        attributes.setValue(KSAttrKeyFileSize, ArchiveValue::integer(size));
        kestora::platform::ArchiveValueList list;
        for (const auto &child : children)
            list.push_back(ArchiveValue::object(child));
        // An entry without children gets no key for them at all, not an empty list.
        if (!list.empty())
            attributes.setValue(KSAttrKeyChildren, ArchiveValue::mutableArray(std::move(list)));
        coder.encodeObject(attributes);
    }
    // This class is only ever written. Should an entry be decoded through it by mistake, the
    // failure says so instead of yielding an empty entry.
    void initWithCoder(ArchiveDecoder &coder) override { coder.fail(QStringLiteral("write only")); }

    std::vector<std::shared_ptr<ListingEntry>> children;
    // With one fixed size per entry, a total also tells how often entries were counted: 10 means
    // one entry and 590 means 59.
    qint64 size = 10;

private:
    qint32 m_kind;
    QString m_name;
};

std::shared_ptr<ListingEntry> listed(qint32 kind, const char *name)
{
    return std::make_shared<ListingEntry>(kind, QString::fromLatin1(name));
}

// The same pointer given twice puts the same object into the list twice, which is how the tests
// list a document more than once.
QByteArray collectionListing(const std::vector<std::shared_ptr<ListingEntry>> &documents)
{
    kestora::platform::ArchiveValueList list;
    for (const auto &d : documents)
        list.push_back(ArchiveValue::object(d));
    ArchiveValue root = rootWithVersion(ArchiveValue::string(QStringLiteral("1.0")));
    root.setValue(CollectionFileKey::DocumentFiles, ArchiveValue::mutableArray(std::move(list)));
    return archived(root);
}

using kestora::test::namesOf;

// What the message handler saw while it was installed.
class WarningRecorder {
public:
    // Qt's message handler is a plain function without a user pointer, so the lines have to be
    // static. They are cleared before the handler is installed so that each recorder starts empty.
    // Two recorders alive at once would share the same lines.
    WarningRecorder() { s_lines.clear(); m_previous = qInstallMessageHandler(&record); }
    // Putting the previous handler back here restores it even when a failed ASSERT leaves the test
    // early.
    ~WarningRecorder() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Only warnings are kept. Other messages are dropped and nothing is passed on to the
        // previous handler, so while a recorder lives no message is printed.
        if (type == QtWarningMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(CollectionFileDocumentList, OnlyDocumentsAreListedEachOnceAndNoneAlsoBelowAnother)
{
    struct Case {
        const char *what;
        // A function, not a finished list, lets each case create its own entries and use one of
        // them in several places through a local variable.
        std::function<std::vector<std::shared_ptr<ListingEntry>>()> documents;
        QStringList expected;
        int warnings;
    };
    // The first case lists six entries, four of them not documents, and expects four warnings.
    // Repeated documents are dropped without a warning. In the last case a.ai comes first in the
    // list but still gives up its place at the top, because b.ai has it as a child.
    const Case cases[] = {
        {"entries of other kinds are left out",
         [] {
             return std::vector{listed(KSDocTypeDocument, "a.ai"), listed(KSDocTypeImage, "photo.tif"),
                                listed(KSDocTypeFont, "Futura"), listed(KSDocTypeGroup, "Images"),
                                listed(KSDocTypeNone, "none"), listed(KSDocTypeDocument, "b.ai")};
         },
         {QStringLiteral("a.ai"), QStringLiteral("b.ai")}, 4},
        {"a document listed twice",
         [] {
             auto a = listed(KSDocTypeDocument, "a.ai");
             return std::vector{a, listed(KSDocTypeDocument, "b.ai"), a};
         },
         {QStringLiteral("a.ai"), QStringLiteral("b.ai")}, 0},
        {"a document listed at the top and below another document",
         [] {
             auto a = listed(KSDocTypeDocument, "a.ai");
             auto b = listed(KSDocTypeDocument, "b.ai");
             b->children = {a};
             return std::vector{a, b};
         },
         {QStringLiteral("b.ai")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is made inside the loop, so the warnings of one case are not counted in the
        // next.
        WarningRecorder warnings;
        const auto read = CollectionFile::read(collectionListing(c.documents()));
        ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
        EXPECT_EQ(namesOf(read->docFiles), c.expected);
        EXPECT_EQ(WarningRecorder::lines().size(), c.warnings) << qPrintable(WarningRecorder::lines().join('\n'));
    }

    // The one placed below another is kept there: nothing is lost and nothing counted twice.
    auto a = listed(KSDocTypeDocument, "a.ai");
    auto b = listed(KSDocTypeDocument, "b.ai");
    b->children = {a};
    // Here both kinds of repetition meet: a.ai is listed twice at the top and once below b.ai. One
    // document remains, and its total of 10 is the size of a.ai alone, without b.ai's own 10.
    const auto read = CollectionFile::read(collectionListing({a, b, a}));
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->docFiles.size(), 1u);
    EXPECT_EQ(namesOf(read->docFiles[0]->children()), QStringList{QStringLiteral("a.ai")});
    EXPECT_EQ(read->docFiles[0]->fileSizeOfAllChildren(), 10u);

    WarningRecorder warnings;
    (void)CollectionFile::read(collectionListing({listed(KSDocTypeImage, "photo.tif")}));
    // There must be exactly one line before front() is used, as front() on an empty list is
    // undefined. The warning has to name both the entry left out and the key of the list it stood
    // in.
    ASSERT_EQ(WarningRecorder::lines().size(), 1);
    EXPECT_TRUE(WarningRecorder::lines().front().contains(QStringLiteral("photo.tif")));
    EXPECT_TRUE(WarningRecorder::lines().front().contains(CollectionFileKey::DocumentFiles));
}

TEST(CollectionFileDocumentList, LevelsThatEachListTheNextTwiceOpenQuicklyWithEachEntryOnce)
{
    // The small hostile file: every level lists the next one twice, so a reader that took every
    // listing as a place would build 2^59 entries below the document.
    std::vector<std::shared_ptr<ListingEntry>> levels{listed(KSDocTypeDocument, "poster.ai")};
    for (int i = 1; i < 60; ++i)
        levels.push_back(listed(KSDocTypeGroup, "level"));
    // Each of the first 59 levels lists its successor twice and the last one has no children.
    // Writing the condition as i + 1 < size avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        levels[i]->children = {levels[i + 1], levels[i + 1]};
    const QByteArray bytes = collectionListing({levels.front()});
    // The file stays small because an object listed again is stored as a reference to the first
    // one. The limit makes sure the test really has many paths in few bytes.
    ASSERT_LT(bytes.size(), 8 * 1024);

    // The clock covers everything up to the end of the test, since counting, adding up sizes,
    // updating the status and writing each walk the tree too and could also follow every path.
    const auto started = std::chrono::steady_clock::now();
    const auto read = CollectionFile::read(bytes);
    ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
    ASSERT_EQ(read->docFiles.size(), 1u);
    const KSDocFileRef doc = read->docFiles.front();
    // Sixty levels less the document itself leave 59 entries, and at 10 each the total is 590. An
    // entry placed twice would raise both numbers.
    EXPECT_EQ(doc->numberOfAllChildren(), 59);
    EXPECT_EQ(doc->fileSizeOfAllChildren(), 590u);
    // The resulting status isn't checked. The call is here so that its walk through the levels
    // falls under the time limit.
    doc->updateStatusLevelWithChildren();
    EXPECT_TRUE(CollectionFile::write(read->settings, read->docFiles).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
