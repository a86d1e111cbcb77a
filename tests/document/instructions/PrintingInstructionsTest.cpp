/*
 * Checks the plain-text instructions file byte by byte, then the settings around it. Expected
 * files are put together from shared literals, which mirror the sample settings, the copy log and
 * the sample tree of entries, so a change to one side needs the same change on the other. Sections
 * are switched on in two ways: through stored defaults when the whole file is built, and through a
 * set of three flags when one section is looked at alone. The later tests follow the file name
 * from typing to collecting, and the defaults that fill the contact fields.
 */
#include "document/PrintingInstructions.h"

#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using kestora::platform::Defaults;

namespace {

// A fixed moment keeps the date line of the head predictable: 14:05 on 7 March has to come out as
// 03/07/2024 02:05 PM.
const QDateTime Now(QDate(2024, 3, 7), QTime(14, 5));

// The pieces of the file, written out as the provider reads them.
const char *const Header = "Kestora Printing Instructions for Service Provider\r\rDate: 03/07/2024 02:05 PM";
// Mirrors fullSettings(). The lines after the first address line are indented by nine spaces, the
// width of "Address: ", and the block closes with a line of those nine spaces alone. The empty
// second address field leaves no line of its own behind.
const char *const ContactPiece = "\r\r--------------\rContact Info\r--------------\r\r"
                                 "Contact: Ann Lee\r"
                                 "Company: Print & Co %@\r"
                                 "\rAddress: 1 Main St\r         Springfield\r         \r"
                                 " Phone: 555-0100\r"
                                 "Mobile: 555-0101\r"
                                 "   Fax: 555-0102\r"
                                 "\r Email: ann@example.com\r";
// The sample notes mix LF and CR LF. Either break becomes one CR here, and one more CR closes the
// last line.
const char *const NotesPiece = "\r\r--------------\rNotes\r--------------\r\r"
                               "Two colours.\rNo bleed.\rSpot varnish.\r";
// Three parts in a row: the scan log with two spaces of indent per level, the copy log set off by
// two CRs, and the key to the marks. The bytes E2 88 9A are the UTF-8 form of the √ mark.
// Skipped.ai is missing on purpose, since sampleDocuments() unticks it.
const char *const LogPiece = "\r\r--------------\rCollection Log\r--------------\r\r"
                             "! Poster.ai - One or more linked files/fonts has errors.\r"
                             "  ! Images - One or more linked image files has errors.\r"
                             "    X logo.tif - The linked image file cannot be found.\r"
                             "    \xE2\x88\x9A Im1 (Embedded)\r"
                             "  \xE2\x88\x9A Fonts\r"
                             "    \xE2\x88\x9A Helvetica\r"
                             "! Flyer.pdf - Unable to reliably parse file.\r"
                             "\r\r"
                             "\xE2\x88\x9A Poster.ai; type: Illustrator Document; size: 4 KB copied successfully.\r"
                             "X Error copying logo.tif; type: TIFF Image\r"
                             "\r------------------------------\r"
                             "\xE2\x88\x9A OK  |  ! Warning  |  X Error";
// These lines recur word for word inside LogPiece, because the copy log goes into the file as it
// was handed in. Edit both together.
const QString CopyLog = QString::fromUtf8("\xE2\x88\x9A Poster.ai; type: Illustrator Document; size: 4 KB copied successfully.\r"
                                          "X Error copying logo.tif; type: TIFF Image\r");

// Leaves the boxes for contact info, notes and log alone; the test that needs them sets them
// itself.
CollectionSettings fullSettings()
{
    CollectionSettings s;
    s.includeInstructions = 1;
    s.instructionsFilename = QStringLiteral("Instructions.txt");
    s.ciContact = QStringLiteral("Ann Lee");
    s.ciCompany = QStringLiteral("Print & Co %@"); // a field is text, never a format
    s.ciAddress1 = QStringLiteral("1 Main St");
    // A gap between two filled address lines: the expected text closes it up, so Springfield
    // follows 1 Main St directly.
    s.ciAddress2 = QStringLiteral("");
    s.ciAddress3 = QStringLiteral("Springfield");
    s.ciPhone = QStringLiteral("555-0100");
    s.ciMobile = QStringLiteral("555-0101");
    s.ciFax = QStringLiteral("555-0102");
    s.ciEmail = QStringLiteral("ann@example.com");
    // As a text view hands it over: LF and CR LF breaks.
    s.notesText = QStringLiteral("Two colours.\nNo bleed.\r\nSpot varnish.");
    return s;
}

// The level is set by hand after creation, so the expected mark and message rest on the argument
// and not on what a look at the disk would give.
KSDocFileRef entry(const QString &path, int32_t kind, int32_t level)
{
    KSDocFileRef e = KSDocFile::docFileWithPath(path, kind);
    e->setStatusLevel(level);
    return e;
}

// A group has no file behind it; its name goes in where other entries have their path.
KSDocFileRef group(const char *name, int32_t subType, int32_t level)
{
    KSDocFileRef g = KSDocFile::docFileWithPath(QString::fromLatin1(name), KSDocTypeGroup, subType);
    g->setStatusLevel(level);
    return g;
}

// A document with a missing and an embedded image and a font; an unticked document; a PDF.
KSDocFileList sampleDocuments()
{
    // Poster and its Images group both get the errored-children level explicitly, so the sample
    // doesn't count on a level rising from logo.tif to its parents. The wording still differs in
    // the log: "linked files/fonts" for the document, "linked image files" for the group.
    const KSDocFileRef poster = entry(QStringLiteral("/nowhere/Poster.ai"), KSDocTypeDocument, KSStatusLevelErroredChildren);
    const KSDocFileRef images = group("Images", KSDocSubTypeImagesGroup, KSStatusLevelErroredChildren);
    images->addChild(entry(QStringLiteral("/nowhere/logo.tif"), KSDocTypeImage, KSStatusLevelMissing));
    // Created with the font type and turned into an image afterwards. No level is set, so its √ in
    // the log comes from the level a new entry starts with, and the log adds "(Embedded)" to its
    // name.
    const KSDocFileRef embedded = KSDocFile::docFileWithPath(QStringLiteral("Im1"), KSDocTypeFont);
    embedded->setDocType(KSDocTypeImage);
    embedded->setIsInternal(true);
    images->addChild(embedded);
    const KSDocFileRef fonts = group("Fonts", KSDocSubTypeFontsGroup, KSStatusLevelOK);
    fonts->addChild(KSDocFile::docFileWithPath(QStringLiteral("Helvetica"), KSDocTypeFont));
    poster->addChild(images);
    poster->addChild(fonts);

    const KSDocFileRef unticked = entry(QStringLiteral("/nowhere/Skipped.ai"), KSDocTypeDocument, KSStatusLevelOK);
    unticked->addChild(group("Images", KSDocSubTypeImagesGroup, KSStatusLevelOK));
    // Only the document is unticked, not the Images group below it. Both have to stay out of the
    // log, which shows that an unticked parent hides its whole subtree.
    unticked->setShouldCollect(false);

    const KSDocFileRef flyer = entry(QStringLiteral("/nowhere/Flyer.pdf"), KSDocTypeDocument, KSStatusLevelCannotParse);
    // The log lists documents in this order.
    return {poster, unticked, flyer};
}

// --- Every combination of the four Include defaults ----------------------------------------------

class IncludeDefaults : public kestora::test::TempDirTest, public ::testing::WithParamInterface<int> {};

// Runs once for each number from 0 to 15, read as four switches. The defaults alone must decide
// which sections are written.
TEST_P(IncludeDefaults, FileBytesHoldExactlyTheChosenSections)
{
    const int bits = GetParam();
    // For example, 11 is 1 + 2 + 8: instructions, contact and log are on and notes are off, so the
    // file is the head, the contact piece and the log piece. With an even number the first switch
    // is off and no file may come back, whatever the other three say.
    const bool instructions = bits & 1, contact = bits & 2, notes = bits & 4, log = bits & 8;
    Defaults defaults(path(QStringLiteral("d.ini")));
    defaults.setBool(QStringLiteral("Include Instructions"), instructions);
    defaults.setBool(QStringLiteral("Include Contact Info"), contact);
    defaults.setBool(QStringLiteral("Include Notes"), notes);
    defaults.setBool(QStringLiteral("Include Log"), log);
    CollectionSettings settings = fullSettings();
    // The collection's own boxes say the opposite: they are only stored.
    settings.includeContactInfo = contact ? 0 : 1;
    settings.includeNotes = notes ? 0 : 1;
    settings.includeLog = log ? 0 : 1;

    const std::optional<QByteArray> bytes = PrintingInstructions::fileForCollect(defaults, settings, sampleDocuments(), CopyLog, Now);
    // No file means an empty optional, not an empty byte array. The caller can tell "don't write"
    // from "write nothing" by that.
    if (!instructions) {
        EXPECT_FALSE(bytes.has_value());
        return;
    }
    // The order contact, notes, log is part of the format. Each piece brings its own leading CRs,
    // so plain appending is enough.
    QByteArray expected = Header;
    if (contact)
        expected += ContactPiece;
    if (notes)
        expected += NotesPiece;
    if (log)
        expected += LogPiece;
    // An ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, expected);
    // Says the rule on its own: the file breaks lines with CR, even though the notes came in with
    // LF and CR LF.
    EXPECT_FALSE(bytes->contains('\n'));
}

// Range leaves out its upper end, so this gives 0 to 15, the sixteen combinations of four
// switches.
INSTANTIATE_TEST_SUITE_P(AllSixteen, IncludeDefaults, ::testing::Range(0, 16));

// --- Sections in detail --------------------------------------------------------------------------

const KSInstructionsSections ContactOnly{true, false, false};

// One row of the contact table. The label also becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct ContactCase {
    const char *label;
    CollectionSettings settings;
    const char *section; // after the head
};

// GoogleTest finds this function through the argument's namespace and uses it to describe a
// failing parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const ContactCase &c, std::ostream *os)
{
    *os << c.label;
}

// Builds settings from pairs of a pointer to member and a value, so a row names just the fields it
// is about. The others keep the state of a default-made CollectionSettings.
CollectionSettings withFields(std::initializer_list<std::pair<QString CollectionSettings::*, const char *>> fields)
{
    CollectionSettings s;
    for (const auto &[member, value] : fields)
        s.*member = QString::fromUtf8(value);
    return s;
}

class ContactSection : public ::testing::TestWithParam<ContactCase> {};

// No documents and no copy log are passed, which leaves the head and the contact section. The
// section's heading is expected even when no field is filled.
TEST_P(ContactSection, Layout)
{
    const ContactCase &c = GetParam();
    const QString text = PrintingInstructions::text(c.settings, {}, std::nullopt, Now, ContactOnly);
    EXPECT_EQ(text.toUtf8(), QByteArray(Header) + "\r\r--------------\rContact Info\r--------------\r\r" + c.section);
}

// The rows show the layout rules one at a time. A lone second address moves up to the "Address:"
// line and still gets the closing line of nine spaces. Address and e-mail start with an extra CR.
// Fax is given before phone, yet phone is printed first, so the order is fixed by the format. A
// line break inside a field becomes a CR, and what follows it is not indented.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactSection,
    ::testing::Values(ContactCase{"allEmpty", CollectionSettings{}, ""},
                      ContactCase{"onlySecondAddress", withFields({{&CollectionSettings::ciAddress2, "a2"}}),
                                  "\rAddress: a2\r         \r"},
                      ContactCase{"emailOnly", withFields({{&CollectionSettings::ciEmail, "e@x.org"}}), "\r Email: e@x.org\r"},
                      ContactCase{"threeAddresses",
                                  withFields({{&CollectionSettings::ciAddress1, "a1"},
                                              {&CollectionSettings::ciAddress2, "a2"},
                                              {&CollectionSettings::ciAddress3, "a3"}}),
                                  "\rAddress: a1\r         a2\r         a3\r         \r"},
                      ContactCase{"faxAndPhone",
                                  withFields({{&CollectionSettings::ciFax, "1"}, {&CollectionSettings::ciPhone, "2"}}),
                                  " Phone: 2\r   Fax: 1\r"},
                      ContactCase{"breakInAField", withFields({{&CollectionSettings::ciContact, "Ann\nLee"}}),
                                  "Contact: Ann\rLee\r"}),
    [](const ::testing::TestParamInfo<ContactCase> &p) { return std::string(p.param.label); });

// Empty notes still give the heading, but nothing after it, not even the closing CR.
TEST(InstructionsText, NotesSection)
{
    const KSInstructionsSections notesOnly{false, true, false};
    const QByteArray head = QByteArray(Header) + "\r\r--------------\rNotes\r--------------\r\r";
    CollectionSettings s;
    EXPECT_EQ(PrintingInstructions::text(s, {}, std::nullopt, Now, notesOnly).toUtf8(), head);
    // The Unicode line and paragraph separators count as breaks too, and a double break stays
    // double. The final LF becomes a CR and the closing CR is added to it, hence the two at the
    // end of the expected text.
    s.notesText = QString::fromUtf8("one\u2028two\u2029three\r\rfour\n");
    EXPECT_EQ(PrintingInstructions::text(s, {}, std::nullopt, Now, notesOnly).toUtf8(),
              head + "one\rtwo\rthree\r\rfour\r\r");
    // Notes off: neither the head nor the text.
    EXPECT_EQ(PrintingInstructions::text(s, {}, std::nullopt, Now, {false, false, false}).toUtf8(), QByteArray(Header));
}

// Tells three states of the copy log apart: with text, present but empty, and absent.
TEST(InstructionsText, LogOfAnEmptyListWithAndWithoutACopyLog)
{
    const KSInstructionsSections logOnly{false, false, true};
    const QByteArray head = QByteArray(Header) + "\r\r--------------\rCollection Log\r--------------\r\r";
    const QByteArray tail = "\r------------------------------\r\xE2\x88\x9A OK  |  ! Warning  |  X Error";
    EXPECT_EQ(PrintingInstructions::text({}, {}, QStringLiteral("X Error copying a; type: b\r"), Now, logOnly).toUtf8(),
              head + "\r\rX Error copying a; type: b\r" + tail);
    // A null QString is still a value inside the optional, so the two CRs that set off the copy
    // log remain. Only std::nullopt, in the next check, leaves them out.
    EXPECT_EQ(PrintingInstructions::text({}, {}, QString(), Now, logOnly).toUtf8(), head + "\r\r" + tail);
    EXPECT_EQ(PrintingInstructions::text({}, {}, std::nullopt, Now, logOnly).toUtf8(), head + tail);
}

TEST(ScanLog, UntickedEntriesLeaveOutTheirSubtreeAndTheRestKeepTheirIndent)
{
    const KSDocFileList docs = sampleDocuments();
    // The entries are shared handles: unticking a child reached through this one changes the tree
    // that docs holds.
    const KSDocFileRef images = docs[0]->children()[0];
    images->children()[1]->setShouldCollect(false); // the embedded image
    // Unticking Im1 removes its line and nothing else. Images keeps its mark, and Fonts keeps its
    // indent.
    EXPECT_EQ(PrintingInstructions::scanLog(docs, 0).toUtf8(),
              QByteArray("! Poster.ai - One or more linked files/fonts has errors.\r"
                         "  ! Images - One or more linked image files has errors.\r"
                         "    X logo.tif - The linked image file cannot be found.\r"
                         "  \xE2\x88\x9A Fonts\r"
                         "    \xE2\x88\x9A Helvetica\r"
                         "! Flyer.pdf - Unable to reliably parse file.\r"));
    // The second argument is the starting depth: 2 gives four leading spaces. The cut at 60 bytes
    // takes in the first line and the very start of the next, so the list below needn't be spelled
    // out.
    EXPECT_EQ(PrintingInstructions::scanLog(docs[0]->children(), 2).toUtf8().left(60),
              QByteArray("    ! Images - One or more linked image files has errors.\r      X logo").left(60));
    EXPECT_EQ(PrintingInstructions::scanLog({}, 0), QString());
}

TEST(ScanLog, MarksByLevel)
{
    // The marks are not one rising scale: 8 is a warning, 15 is fine again and 16 is a warning
    // once more. From the pair 31 and 32 the change to an error can be read. A negative level
    // counts as fine.
    const struct {
        int32_t level;
        const char *mark;
    } table[] = {{0, "\xE2\x88\x9A"}, {5, "\xE2\x88\x9A"}, {7, "!"},  {8, "!"},  {15, "\xE2\x88\x9A"}, {16, "!"},
                 {17, "!"},           {31, "!"},           {32, "X"}, {34, "X"}, {35, "X"},            {-1, "\xE2\x88\x9A"}};
    for (const auto &row : table)
        EXPECT_EQ(PrintingInstructions::statusMark(row.level), QString::fromUtf8(row.mark)) << "level " << row.level;
}

TEST(InstructionsText, DateOnTheTwelveHourClock)
{
    // The hours where a twelve-hour clock goes wrong most easily: five past midnight is 12:05 AM,
    // not 00:05, and noon is 12:00 PM. The month comes first, so 2 January reads 01/02.
    const struct {
        QTime time;
        const char *text;
    } table[] = {{QTime(0, 5), "01/02/2025 12:05 AM"},  {QTime(13, 7), "01/02/2025 01:07 PM"},
                 {QTime(12, 0), "01/02/2025 12:00 PM"}, {QTime(11, 59), "01/02/2025 11:59 AM"},
                 {QTime(23, 59), "01/02/2025 11:59 PM"}};
    for (const auto &row : table)
        EXPECT_EQ(PrintingInstructions::dateText(QDateTime(QDate(2025, 1, 2), row.time)), QString::fromLatin1(row.text));
}

// --- The file name -------------------------------------------------------------------------------

TEST(InstructionsFilename, CleaningWhenTheNotesSheetCloses)
{
    // The state is that of the Include box: 1 on, 0 off, -1 mixed. Slashes and colons turn into
    // dashes first, and .txt is added afterwards unless the name already ends in it, in either
    // case: "x.txt/" becomes "x.txt-" and then "x.txt-.txt". An empty name is refused for 1 and -1
    // and accepted for 0, where it stays empty.
    const struct {
        const char *name;
        qint32 state;
        bool accepted;
        const char *result;
    } table[] = {
        {"Notes", 1, true, "Notes.txt"},      {"a/b:c", 1, true, "a-b-c.txt"},      {"Brief.TXT", 1, true, "Brief.TXT"},
        {"x.txt", 0, true, "x.txt"},          {"x.txt/", 1, true, "x.txt-.txt"},    {"Notes.", 1, true, "Notes..txt"},
        {"../up", 1, true, "..-up.txt"},      {"", 1, false, ""},                  {"", -1, false, ""},
        {"", 0, true, ""},
    };
    for (const auto &row : table) {
        const KSInstructionsFilenameCheck check = checkInstructionsFilename(QString::fromUtf8(row.name), row.state);
        EXPECT_EQ(check.accepted, row.accepted) << row.name;
        EXPECT_EQ(check.filename, QString::fromUtf8(row.result)) << row.name;
    }
    EXPECT_EQ(instructionsFilenameAlertTitle(QStringLiteral("Job 12")), QStringLiteral("Error - Enter a valid filename"));
    EXPECT_EQ(instructionsFilenameAlertMessage(),
              QStringLiteral("The insturctions file will be unable to be created unless a valid filename is entered."));
}

// Candidates are tried in turn: the collection's own name, the registered one, and last the fixed
// Instructions.txt.
TEST(InstructionsFilename, ForTheCollectOnlyAPlainNameInsideTheFolder)
{
    const QString fallback = QStringLiteral("Instructions.txt");
    // The registered name has to pass the same test as the first: "c/d" and "ART" are both turned
    // down, which leaves the fixed name. The row with a NUL gives its length of 3 explicitly, as
    // the string would otherwise end after the "a". A leading dot alone is no reason to refuse a
    // name.
    const struct {
        QString name;
        QString registered;
        const char *expected;
    } table[] = {
        {QStringLiteral("Read Me.txt"), fallback, "Read Me.txt"},
        {QStringLiteral(""), QStringLiteral("Anweisungen.txt"), "Anweisungen.txt"},
        {QString(), fallback, "Instructions.txt"},
        {QStringLiteral("../x.txt"), fallback, "Instructions.txt"},
        {QStringLiteral("/etc/x.txt"), fallback, "Instructions.txt"},
        {QStringLiteral("."), fallback, "Instructions.txt"},
        {QStringLiteral(".."), fallback, "Instructions.txt"},
        {QStringLiteral("fonts"), fallback, "Instructions.txt"}, // the fonts folder, without regard to case
        {QStringLiteral("Art"), fallback, "Instructions.txt"},   // the images folder
        {QString::fromUtf16(u"a\0b", 3), fallback, "Instructions.txt"},
        {QString(256, u'n'), fallback, "Instructions.txt"},
        {QStringLiteral("a/b"), QStringLiteral("c/d"), "Instructions.txt"},
        {QStringLiteral(""), QStringLiteral("ART"), "Instructions.txt"},
        {QStringLiteral(".hidden.txt"), fallback, ".hidden.txt"},
    };
    for (const auto &row : table) {
        // The last two arguments are the names of the fonts and images folders. A file of the same
        // name would collide with them, so "fonts" is refused although the folder is written
        // "Fonts".
        EXPECT_EQ(instructionsFilenameForCollect(row.name, row.registered, QStringLiteral("Fonts"), QStringLiteral("Art")),
                  QString::fromUtf8(row.expected))
            << row.name.toStdString();
    }
}

class InstructionsDefaults : public kestora::test::TempDirTest {
protected:
    // Initialised while the fixture is being constructed, so path() has to work before SetUp runs.
    Defaults defaults{path(QStringLiteral("d.ini"))};
};

// A default has two layers, the registered value and the stored one that normally covers it. This
// name must come from the registered layer even while a different one is stored.
TEST_F(InstructionsDefaults, RegisteredFilenameIgnoresTheStoredOne)
{
    defaults.registerDefaults({{QStringLiteral("Instructions Filename"), QStringLiteral("Instructions.txt")}});
    defaults.setValue(QStringLiteral("Instructions Filename"), QStringLiteral("../../evil"));
    EXPECT_EQ(registeredInstructionsFilename(defaults), QStringLiteral("Instructions.txt"));
}

TEST_F(InstructionsDefaults, ContactFieldsComeFromTheNineDefaultsInOrder)
{
    // The position in this list decides the value: the first key gets v0, the last one v7. With a
    // different value for each key, two swapped fields would show.
    const char *keys[] = {"Contact Info Contact", "Contact Info Company", "Contact Info Address 1",
                          "Contact Info Address 2", "Contact Info Address 3", "Contact Info Phone",
                          "Contact Info Mobile", "Contact Info Fax"}; // no e-mail stored
    int n = 0;
    for (const char *key : keys)
        defaults.setValue(QString::fromLatin1(key), QStringLiteral("v%1").arg(n++));
    CollectionSettings s;
    s.notesText = QStringLiteral("kept");
    // An old value that has to go: the missing e-mail default overwrites it with an empty string
    // and doesn't leave it standing.
    s.ciEmail = QStringLiteral("old");
    contactInfoFromDefaults(defaults, s);
    EXPECT_EQ((QStringList{s.ciContact, s.ciCompany, s.ciAddress1, s.ciAddress2, s.ciAddress3, s.ciPhone, s.ciMobile, s.ciFax}),
              (QStringList{"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    EXPECT_TRUE(s.ciEmail.isEmpty());
    // Empty but not null, a difference that QString keeps.
    EXPECT_FALSE(s.ciEmail.isNull());
    EXPECT_EQ(s.notesText, QStringLiteral("kept"));
}

TEST_F(InstructionsDefaults, SectionsFromTheDefaults)
{
    defaults.registerDefaults({{QStringLiteral("Include Contact Info"), true},
                               {QStringLiteral("Include Notes"), true},
                               {QStringLiteral("Include Log"), true}});
    EXPECT_EQ(KSInstructionsSections::fromDefaults(defaults), (KSInstructionsSections{true, true, true}));
    // One stored value covers its registered one; the two others still come from the registered
    // layer.
    defaults.setBool(QStringLiteral("Include Notes"), false);
    EXPECT_EQ(KSInstructionsSections::fromDefaults(defaults), (KSInstructionsSections{true, false, true}));
}

} // namespace
