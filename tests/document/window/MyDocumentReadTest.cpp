// A new collection's values, reading a collection file (the alerts and the version rule), writing
// it, and the edited state.

#include "MyDocumentTestSupport.h"

#include "platform/archive/TypedstreamWriter.h"
#include "platform/core/Bundle.h"

using kestora::platform::ArchiveValue;
using kestora::platform::DocumentError;
using kestora::test::MyDocumentTest;

namespace {

// Checks where a collection document gets its values, how collection files are read and written,
// and when the document counts as edited. Reading takes two steps: loadDataRepresentation or
// readFromData takes in the bytes and leaves the file pending, and setDefaultValues then applies
// it instead of the defaults. The bytes come from CollectionFile::write, from dataOfType or from a
// small hand-built archive whose version a test can choose. The fixture's prompts, hooks and
// defaults are shared by the documents of one test, so what they record adds up.
QByteArray collectionWithVersion(const QString &version)
{
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(CollectionFileKey::Version, ArchiveValue::string(version));
    root.setValue(CollectionFileKey::NotesText, ArchiveValue::string(QStringLiteral("from the file")));
    return kestora::platform::TypedstreamWriter::archivedData(root).value();
}

const QString kVersionNotice = QStringLiteral(
    "This document may contain different information than this version of Kestora is expecting. Make sure to "
    "re-scan its contents after opening to make sure it is up-to-date.");

} // namespace

TEST_F(MyDocumentTest, NewCollectionTakesTheDefaultsButNotIncludeInstructions)
{
    // Set to false while the test expects 1 afterwards, which proves that this default is not read
    // for a new collection.
    defaults().setBool(QStringLiteral("Include Instructions"), false);
    defaults().setBool(QStringLiteral("Include Notes"), false);
    defaults().setBool(QStringLiteral("Include Contact Info"), true);
    defaults().setBool(QStringLiteral("Include Log"), false);
    defaults().setValue(QStringLiteral("Instructions Filename"), QStringLiteral("Mine.txt"));
    defaults().setValue(QStringLiteral("Default Notes"), QStringLiteral("default notes"));
    // The order must match the fields array below, and the loop's 9 must match both lengths. Each
    // default holds its own key, such as "v Contact Info Fax" for ciFax, so two swapped fields
    // fail the comparison.
    const char *contactKeys[] = {"Contact Info Contact", "Contact Info Company", "Contact Info Address 1",
                                 "Contact Info Address 2", "Contact Info Address 3", "Contact Info Phone",
                                 "Contact Info Mobile", "Contact Info Fax", "Contact Info Email"};
    for (const char *key : contactKeys)
        defaults().setValue(QString::fromLatin1(key), QStringLiteral("v ") + QString::fromLatin1(key));

    auto doc = makeDocument();
    doc->setDefaultValues();
    const CollectionSettings &s = doc->settings();
    EXPECT_EQ(s.includeInstructions, 1) << "the interface file's state, not the default";
    EXPECT_EQ(s.includeNotes, 0);
    EXPECT_EQ(s.includeContactInfo, 1);
    EXPECT_EQ(s.includeLog, 0);
    EXPECT_EQ(s.instructionsFilename, QStringLiteral("Mine.txt"));
    EXPECT_EQ(s.notesText, QStringLiteral("default notes"));
    const QString fields[] = {s.ciContact, s.ciCompany, s.ciAddress1, s.ciAddress2, s.ciAddress3,
                              s.ciPhone,   s.ciMobile,  s.ciFax,      s.ciEmail};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fields[i], QStringLiteral("v ") + QString::fromLatin1(contactKeys[i])) << contactKeys[i];
    EXPECT_FALSE(doc->isDocumentEdited()) << "applying the defaults is no edit";
}

TEST_F(MyDocumentTest, OpenedCollectionOverridesEveryDefault)
{
    CollectionSettings file;
    file.includeInstructions = 0;
    file.includeNotes = 1;
    file.includeContactInfo = 0;
    file.includeLog = 1;
    file.instructionsFilename = QStringLiteral("file.txt");
    file.notesText = QStringLiteral("file notes");
    file.ciContact = QStringLiteral("file contact");
    file.ciEmail = QStringLiteral("file@example.org");
    KSDocFileRef entry = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/k/One.ai"), KSDocTypeDocument);
    const QByteArray bytes = CollectionFile::write(file, {entry}).value();

    // The file leaves ciCompany unset, so this default would show up in the comparison of the
    // whole settings if applying the file only filled in what it holds.
    defaults().setValue(QStringLiteral("Contact Info Company"), QStringLiteral("default company"));
    auto doc = makeDocument();
    DocumentError error;
    ASSERT_TRUE(doc->loadDataRepresentation(bytes, MyDocument::DocumentType, &error));
    EXPECT_TRUE(doc->hasPendingCollectionFile());
    EXPECT_TRUE(prompts->alerts.empty());
    // Counted after loading, so the rise can only come from setDefaultValues.
    const int updatesBefore = hooks->updates;
    doc->setDefaultValues();
    EXPECT_FALSE(doc->hasPendingCollectionFile());
    EXPECT_EQ(doc->settings(), file) << "the contact default must not survive a file's empty field";
    ASSERT_EQ(doc->docFiles().size(), 1u);
    EXPECT_EQ(doc->docFiles()[0]->path(), entry->path());
    EXPECT_GT(hooks->updates, updatesBefore) << "the collection tree is rebuilt";
    EXPECT_EQ(doc->docFiles()[0]->statusLevel(), KSStatusLevelMissing) << "levels are not stored: a missing file shows";
}

TEST_F(MyDocumentTest, VersionTableOpensSilentlyOrAfterTheNotice)
{
    struct Case {
        const char *version;
        bool notice;
    };
    // Versions 1, 1.0 and 1.5 open silently, while 2.0 opens after one notice. The load answers
    // true either way, whereas a file without the version key is refused, as the next test shows.
    const Case cases[] = {{"1.0", false}, {"1.5", false}, {"1", false}, {"2.0", true}, {"", true}};
    for (const Case &c : cases) {
        // Every document gets the same prompts object, so without this the second case with a
        // notice would find two alerts instead of one.
        prompts->alerts.clear();
        auto doc = makeDocument();
        DocumentError error;
        EXPECT_TRUE(doc->loadDataRepresentation(collectionWithVersion(QString::fromUtf8(c.version)),
                                                MyDocument::DocumentType, &error))
            << c.version;
        if (!c.notice) {
            EXPECT_TRUE(prompts->alerts.empty()) << c.version;
            continue;
        }
        ASSERT_EQ(prompts->alerts.size(), 1u) << c.version;
        EXPECT_EQ(prompts->alerts[0].title,
                  QStringLiteral("The document was created using a different version of ")
                      + kestora::platform::Bundle::main().executableName());
        EXPECT_EQ(prompts->alerts[0].message, kVersionNotice);
        doc->setDefaultValues();
        EXPECT_EQ(doc->settings().notesText, QStringLiteral("from the file")) << "opened after the notice";
    }
}

TEST_F(MyDocumentTest, UnreadableFilesAreRefusedWithTheReadAlert)
{
    // A well-formed archive with a note but no version key, so the missing key alone is the reason
    // for the refusal.
    const QByteArray noVersion = [] {
        ArchiveValue root = ArchiveValue::mutableDictionary();
        root.setValue(CollectionFileKey::NotesText, ArchiveValue::string(QStringLiteral("x")));
        return kestora::platform::TypedstreamWriter::archivedData(root).value();
    }();
    // The last case is a good archive cut to its first 40 bytes. QByteArray::left returns
    // everything when the array is shorter, so the archive has to stay longer than that for the
    // cut to happen.
    const QByteArray cases[] = {QByteArray(), QByteArrayLiteral("not an archive at all"), noVersion,
                                collectionWithVersion(QStringLiteral("1.0")).left(40)};
    for (const QByteArray &bytes : cases) {
        auto doc = makeDocument();
        doc->setFilePath(makeFile(QStringLiteral("%@ %d broken.kestora")));
        DocumentError error;
        EXPECT_FALSE(doc->loadDataRepresentation(bytes, MyDocument::DocumentType, &error));
        // The display name is an argument of the title's format, never a format itself.
        EXPECT_EQ(error.title, QStringLiteral("Unable to read document"));
        EXPECT_EQ(error.message, QStringLiteral("The document is an unknown format or is corrupt."));
        // An unreported error leaves the alert to the caller; DamagedCollectionFileIsNotOpened
        // sees the framework show it.
        EXPECT_FALSE(error.reported);
        EXPECT_FALSE(doc->hasPendingCollectionFile());
    }
    auto doc = makeDocument();
    DocumentError error;
    // These bytes load without a notice under the right type, so the type name is the only reason
    // to refuse them.
    EXPECT_FALSE(doc->loadDataRepresentation(collectionWithVersion(QStringLiteral("1.0")), QStringLiteral("OtherType"), &error));
    EXPECT_TRUE(error.reported) << "another type is refused without a message";
    // Covers the four refused files as well, since this test never clears the recorded alerts.
    EXPECT_TRUE(prompts->alerts.empty());
}

TEST_F(MyDocumentTest, WrittenCollectionReadsBackIntoANewDocument)
{
    auto doc = makeDocument();
    doc->setDefaultValues();
    // A copy, so the document changes only through setSettings, and s stays as the expected value
    // for the second document.
    CollectionSettings s = doc->settings();
    s.notesText = QStringLiteral("round trip");
    s.includeLog = 0;
    doc->setSettings(s);
    doc->addDocument(makeFile(QStringLiteral("Poster.ai")));
    DocumentError error;
    const auto bytes = doc->dataOfType(MyDocument::DocumentType, &error);
    ASSERT_TRUE(bytes.has_value());

    auto other = makeDocument();
    ASSERT_TRUE(other->readFromData(*bytes, MyDocument::DocumentType, &error));
    other->setDefaultValues();
    EXPECT_EQ(other->settings(), s);
    ASSERT_EQ(other->docFiles().size(), 1u);
    EXPECT_EQ(other->docFiles()[0]->path(), path(QStringLiteral("Poster.ai")));
}

TEST_F(MyDocumentTest, EditedStateFollowsTheUntitledDefault)
{
    struct Case {
        bool untitled;
        bool askDefault;
        bool changed;
        bool expected;
    };
    // A changed document counts as edited if it has a file or if the default asks for untitled
    // ones too. The same change gives false for an untitled document with the default off and true
    // for a saved one; without a change the answer is false.
    const Case cases[] = {
        {true, false, true, false}, {true, true, true, true},   {false, false, true, true},
        {false, true, true, true},  {true, true, false, false}, {false, false, false, false},
    };
    for (const Case &c : cases) {
        defaults().setBool(QStringLiteral("Ask To Save Modified Untitled Documents Before Closing"), c.askDefault);
        auto doc = makeDocument();
        if (!c.untitled)
            doc->setFilePath(makeFile(QStringLiteral("saved.kestora")));
        if (c.changed)
            doc->updateChangeCount(kestora::platform::Document::Change::Done);
        EXPECT_EQ(doc->isDocumentEdited(), c.expected)
            << "untitled " << c.untitled << " ask " << c.askDefault << " changed " << c.changed;
    }
}

TEST_F(MyDocumentTest, NotesAndContactEditsMarkTheCollectionEdited)
{
    auto doc = makeDocument();
    doc->setDefaultValues();
    // Equal settings are recognised by value, so the count stays at 0; the phone number below is a
    // real change and takes it to 1.
    doc->setSettings(doc->settings());
    EXPECT_EQ(doc->changeCount(), 0) << "setting the same values is no edit";
    CollectionSettings s = doc->settings();
    s.ciPhone = QStringLiteral("555");
    doc->setSettings(s);
    EXPECT_EQ(doc->changeCount(), 1);

    // The new default reaches the document through contactInfoFromDefaults, which replaces 555
    // with 777 and takes the count from 1 to 2.
    defaults().setValue(QStringLiteral("Contact Info Phone"), QStringLiteral("777"));
    doc->contactInfoFromDefaults();
    EXPECT_EQ(doc->settings().ciPhone, QStringLiteral("777"));
    EXPECT_EQ(doc->changeCount(), 2);
}
