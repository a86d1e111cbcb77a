// The two ways of reading an entry's attributes (in place, and as values) give the same
// collection: the same entries, attributes, links and shared objects, or the same refusal. The
// in-place reading makes no object for most keys and values, so what it must get right is what
// happens when the archive names one of them again.

#include "document/CollectionFile.h"
#include "platform/archive/TypedstreamWriter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

using kestora::platform::ArchiveClassChain;
using kestora::platform::ArchiveCodable;
using kestora::platform::ArchiveDecoder;
using kestora::platform::ArchiveEncoder;
using kestora::platform::ArchiveGroup;
using kestora::platform::ArchiveNumber;
using kestora::platform::ArchiveOpaqueObject;
using kestora::platform::ArchiveResult;
using kestora::platform::ArchiveValue;
using kestora::platform::TypedstreamReader;
using kestora::platform::TypedstreamWriter;

namespace {

// Everything a read collection holds, as text; objects met again are named by their first
// place, so that sharing shows as well as contents.
class ContentsText {
public:
    // Walks the contents in a fixed order and keeps numbering as it goes: settings first, then
    // each listed document with its subtree. The numbers are not reset here, so two results
    // compare only when each comes from a fresh ContentsText.
    QString of(const ArchiveResult<CollectionFileContents> &read)
    {
        // The message and the offset both go into the text, so two refusals count as the same only
        // when they give the same reason at the same place in the archive.
        if (!read.ok())
            return QStringLiteral("refused: %1 at %2").arg(read.errorMessage()).arg(read.error().offset);
        const CollectionSettings &s = read->settings;
        QString text = QStringLiteral("version %1; switches %2 %3 %4 %5; texts")
                           .arg(read->version)
                           .arg(s.includeInstructions)
                           .arg(s.includeNotes)
                           .arg(s.includeContactInfo)
                           .arg(s.includeLog);
        // The brackets make an empty text visible: unset notes print as " []", so a text that
        // moved from one field to its neighbour changes the result.
        for (const QString *t : {&s.instructionsFilename, &s.notesText, &s.ciContact, &s.ciCompany, &s.ciAddress1,
                                 &s.ciAddress2, &s.ciAddress3, &s.ciPhone, &s.ciMobile, &s.ciFax, &s.ciEmail})
            text += QStringLiteral(" [%1]").arg(*t);
        text += QLatin1Char('\n');
        for (const KSDocFileRef &doc : read->docFiles)
            entry(*doc, 0, text);
        return text;
    }

private:
    // Gives a short name for an entry: "-" for null, "e0", "e1" and so on for entries already
    // visited, and "(unlisted …)" with the entry's own name for one that has no number yet.
    QString entryName(const KSDocFile *e)
    {
        if (!e)
            return QStringLiteral("-");
        const auto it = m_entries.constFind(e);
        return it == m_entries.constEnd() ? QStringLiteral("(unlisted %1)").arg(e->name()) : QStringLiteral("e%1").arg(*it);
    }

    void entry(const KSDocFile &e, int depth, QString &text)
    {
        // The number is the count before the insertion, so the first entry is e0. It must be given
        // before the rest of the entry is printed: children print this entry as their parent, and
        // attributes may point back to it.
        m_entries.insert(&e, int(m_entries.size()));
        text += QString(depth * 2, QLatin1Char(' '));
        text += QStringLiteral("%1 kind %2/%3 collect %4 expanded %5 level %6 needs scan %7 parent %8 {")
                    .arg(entryName(&e))
                    .arg(e.docType())
                    .arg(e.docSubType())
                    .arg(e.shouldCollect())
                    .arg(e.isExpanded())
                    .arg(e.statusLevel())
                    .arg(e.needsScan())
                    .arg(entryName(e.parent().get()));
        for (auto it = e.attributes().cbegin(); it != e.attributes().cend(); ++it)
            text += QStringLiteral(" %1=%2").arg(it.key(), variant(it.value()));
        text += QStringLiteral(" }\n");
        for (const KSDocFileRef &child : e.children())
            entry(*child, depth + 1, text);
        // Owners may be listed after their owned entries: named once the whole tree is known.
        m_owners.push_back({&e, e.owners()});
        // Nested calls leave their owners waiting in m_owners, and the call for the root prints
        // them all. An owner inside a later root has no number at that moment and prints as
        // unlisted.
        if (depth == 0)
            owners(text);
    }

    // Prints one line per waiting entry, in the order their subtrees were finished, so children
    // come before their parent. Clearing the list afterwards keeps the next root from printing
    // these lines again.
    void owners(QString &text)
    {
        for (const auto &[owned, list] : m_owners) {
            text += QStringLiteral("owners of %1:").arg(entryName(owned));
            for (const KSDocFileRef &o : list)
                text += QLatin1Char(' ') + entryName(o.get());
            text += QLatin1Char('\n');
        }
        m_owners.clear();
    }

    // Values that stay archive values go through value(), which tracks sharing. Others print their
    // type name with their text, so the same number held as two different types does not compare
    // equal.
    QString variant(const QVariant &v)
    {
        if (v.metaType() == QMetaType::fromType<ArchiveValue>())
            return value(v.value<ArchiveValue>());
        // Seventeen significant digits tell any two doubles apart. The dates in
        // writtenCollection() are 725000000 and 725000001 seconds; with six digits both would
        // print as 7.25e+08.
        if (v.metaType() == QMetaType::fromType<KSDate>())
            return QStringLiteral("date %1").arg(v.value<KSDate>().secondsSinceReferenceDate(), 0, 'g', 17);
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.metaType().name()), v.toString());
    }

    // Prints a value in full at its first meeting and as a bare "#n" afterwards. If one reading
    // copies a value where the other shares it, one text has a second full print and the other a
    // back reference.
    QString value(const ArchiveValue &v)
    {
        // Nil gets no number, so it does not shift the numbers of the values that follow.
        if (v.isNull())
            return QStringLiteral("nil");
        if (const auto it = m_values.constFind(v.identity()); it != m_values.constEnd())
            return QStringLiteral("#%1").arg(*it);
        const int number = int(m_values.size());
        // The number is stored before the contents are visited. A list or dictionary that holds
        // itself then meets its own number and stops; stored later, the recursion would have no
        // end.
        m_values.insert(v.identity(), number);
        // For an array of "a" and 7 met first, the array is #0, the text #1 and the number #2, the
        // elements nested inside the array's parentheses. An "m" after the kind marks a mutable
        // value.
        QString text = QStringLiteral("#%1:kind%2%3(").arg(number).arg(int(v.kind())).arg(v.isMutable() ? "m" : "");
        switch (v.kind()) {
        case ArchiveValue::Kind::String:
            text += v.toString();
            break;
        case ArchiveValue::Kind::Number:
            // The type character is printed beside the number, so readings that agree on the
            // amount but not on the stored type still differ.
            text += QStringLiteral("%1 %2").arg(QChar::fromLatin1(v.toNumber().objCType())).arg(v.toNumber().toDouble(), 0, 'g', 17);
            break;
        case ArchiveValue::Kind::Date:
            text += QString::number(v.dateSeconds(), 'g', 17);
            break;
        case ArchiveValue::Kind::Data:
            text += QString::fromLatin1(v.toData().toHex());
            break;
        case ArchiveValue::Kind::Array:
            for (const ArchiveValue &e : v.elements())
                text += value(e) + QLatin1Char(',');
            break;
        case ArchiveValue::Kind::Dictionary:
            for (const auto &[key, element] : v.entries())
                text += value(key) + QLatin1Char('=') + value(element) + QLatin1Char(',');
            break;
        case ArchiveValue::Kind::Object:
            // An entry met as a value is named, not descended into. Its contents are printed by
            // entry() when it is part of the tree.
            text += entryName(v.objectAs<KSDocFile>().get());
            break;
        // For the remaining kinds the contents are not printed; what is compared is their kind,
        // their mutability and where they are shared.
        default:
            text += QStringLiteral("other");
            break;
        }
        return text + QLatin1Char(')');
    }

    // Both maps are keyed by address, so the contents being printed must stay alive until of()
    // returns; a freed address could be used again for another object.
    QHash<const KSDocFile *, int> m_entries;
    QHash<const void *, int> m_values;
    // Holds each visited entry with a copy of its owners list, from its visit until its root is
    // finished.
    std::vector<std::pair<const KSDocFile *, KSDocFileList>> m_owners;
};

QString readInPlace(const QByteArray &bytes)
{
    // A new ContentsText for each read makes the numbering start at 0 again, without which equal
    // collections would print differently. The temporary read result lives until the end of this
    // expression, so the addresses kept in the maps stay valid.
    return ContentsText().of(CollectionFile::read(bytes, TypedstreamReader::DictionaryReading::InPlace));
}

QString readAsValues(const QByteArray &bytes)
{
    return ContentsText().of(CollectionFile::read(bytes, TypedstreamReader::DictionaryReading::AsValues));
}

// An entry record whose attributes are any value the test gives, shared or not.
class WrittenEntry : public ArchiveCodable {
public:
    // The default chain makes the record pass for an ordinary entry. A test gives a longer chain
    // to write a subclass of it.
    explicit WrittenEntry(ArchiveClassChain chain = {{QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}})
        : m_chain(std::move(chain))
    {
    }
    // Each record starts with a dictionary of its own. Assigning one record's attributes to
    // another makes both write the same dictionary, which is how a test gets a shared one.
    ArchiveValue attributes = ArchiveValue::mutableDictionary();
    qint32 kind = KSDocTypeDocument;

    ArchiveClassChain archiveClassChain() const override { return m_chain; }
    // The archive holds no field names, so the order and types of these calls are what tell the
    // reader which value is which. Adding, dropping or swapping one would make the records
    // unreadable as entries. The sub type stays the same even when a test changes the kind.
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        coder.encodeInt(kind);
        coder.encodeInt(KSDocSubTypeIllustratorDocument);
        coder.encodeChar(1);
        coder.encodeChar(1);
        coder.encodeObject(ArchiveValue());
        coder.encodeObject(attributes);
    }
    // These records are written but not read back into this class, so a call here reports an error
    // instead of leaving a record half filled.
    void initWithCoder(ArchiveDecoder &coder) override { coder.fail(QStringLiteral("write only")); }

private:
    ArchiveClassChain m_chain;
};

// A test that wants one text named twice in the archive keeps the result in a variable and uses
// that variable in both places.
ArchiveValue text(const char *t)
{
    return ArchiveValue::string(QString::fromUtf8(t));
}

// Builds the root dictionary by hand instead of through CollectionFile::write, so that tests can
// store sharing, loops and odd types. The pairs in "after" are set once the documents are in, so
// values they have in common with the entries are named again there.
QByteArray collectionOf(const std::vector<std::shared_ptr<WrittenEntry>> &documents,
                        const std::vector<std::pair<QString, ArchiveValue>> &after = {})
{
    kestora::platform::ArchiveValueList list;
    for (const auto &d : documents)
        list.push_back(ArchiveValue::object(d));
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(CollectionFileKey::Version, text("1.0"));
    root.setValue(CollectionFileKey::DocumentFiles, ArchiveValue::mutableArray(std::move(list)));
    for (const auto &[key, value] : after)
        root.setValue(key, value);
    const auto bytes = TypedstreamWriter::archivedData(root);
    // EXPECT is used because ASSERT cannot return from a function that has a result. A failed
    // write is recorded and gives empty bytes, which the callers' own checks then stop on.
    EXPECT_TRUE(bytes.ok()) << qPrintable(bytes.errorMessage());
    return bytes.ok() ? bytes.value() : QByteArray();
}

std::shared_ptr<WrittenEntry> document(const char *path)
{
    auto doc = std::make_shared<WrittenEntry>();
    doc->attributes.setValue(KSAttrKeyPath, text(path));
    return doc;
}

// A small collection as this application writes it: documents, groups, images and fonts, sizes,
// dates and an attribute no key kind knows.
QByteArray writtenCollection()
{
    KSDocFileList docs;
    for (int i = 0; i < 2; ++i) {
        KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/Job %1/Poster.ai").arg(i), KSDocTypeDocument);
        KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        KSDocFileRef image = KSDocFile::docFileWithPath(QStringLiteral("/nonexistent/Job %1/Links/photo.tif").arg(i), KSDocTypeImage);
        image->setAttribute(QVariant::fromValue<quint64>(123456), KSAttrKeyFileSize);
        // The second document's date is one second later than the first's, so mixing up the two
        // images would show in the text.
        image->setAttribute(QVariant::fromValue(KSDate(7.25e8 + i)), KSAttrKeyDateModified);
        image->setAttribute(QVariant::fromValue(ArchiveValue::mutableArray({text("a"), ArchiveValue::integer(7)})),
                            QStringLiteral("Custom Info"));
        images->addChild(image);
        doc->addChild(images);
        docs.push_back(doc);
    }
    CollectionSettings settings;
    settings.includeLog = 1;
    // The letters outside ASCII make the comparison cover text encoding as well.
    settings.notesText = QStringLiteral("Notes ünï");
    const auto bytes = CollectionFile::write(settings, docs);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : QByteArray();
}

} // namespace

TEST(CollectionFileReading, InPlaceAndAsValuesGiveTheSameCollection)
{
    struct Case {
        std::string what;
        QByteArray bytes;
        bool opens = false; // else it may open or be refused, the same both ways
    };
    std::vector<Case> cases;
    cases.push_back({"a collection written here", writtenCollection(), true});
    {
        // The second entry names the first one's attributes again.
        auto first = document("/nonexistent/a.ai");
        auto second = std::make_shared<WrittenEntry>();
        second->attributes = first->attributes;
        cases.push_back({"two entries sharing one attributes dictionary", collectionOf({first, second}), true});
    }
    {
        auto doc = document("/nonexistent/self.ai");
        // The reference to itself is weak, since a strong one would keep this dictionary alive
        // after the test. Whether such an archive opens is left free, so the case does not set
        // opens.
        doc->attributes.setValue(QStringLiteral("Itself"), doc->attributes.weakReference());
        cases.push_back({"attributes holding themselves", collectionOf({doc})});
    }
    {
        // One key object, one text, one number and one date, each used by both entries and by
        // the root's later keys.
        const ArchiveValue pathKey = ArchiveValue::string(KSAttrKeyPath);
        const ArchiveValue path = text("/nonexistent/shared.ai");
        const ArchiveValue size = ArchiveValue::integer(99);
        const ArchiveValue date = ArchiveValue::date(7.0e8);
        const ArchiveValue custom = text("custom text");
        auto first = std::make_shared<WrittenEntry>();
        auto second = std::make_shared<WrittenEntry>();
        for (const auto &e : {first, second}) {
            // appendEntry takes the key as a value, which lets both entries use the very same key
            // object; setValue takes plain text for its key.
            e->attributes.appendEntry(pathKey, path);
            // This key and the two below are made anew for each entry, so pathKey is the one key
            // object the entries share. The values size, date and custom are shared by both.
            e->attributes.appendEntry(ArchiveValue::string(KSAttrKeyFileSize), size);
            e->attributes.appendEntry(ArchiveValue::string(KSAttrKeyDateModified), date);
            e->attributes.appendEntry(ArchiveValue::string(QStringLiteral("Custom")), custom);
        }
        // The objects come back in other roles: the path text is also the notes text, and pathKey,
        // a dictionary key in both entries, is here an element of a list.
        cases.push_back({"keys and values named again by another entry and the root",
                         collectionOf({first, second}, {{CollectionFileKey::NotesText, path},
                                                        {CollectionFileKey::CIContact, custom},
                                                        {QStringLiteral("Also"), ArchiveValue::mutableArray({size, date, pathKey})}}),
                         true});
    }
    {
        // A children list (handed over as its elements when read in place) that another entry
        // and the root name again.
        auto child = document("/nonexistent/child.tif");
        const ArchiveValue shared = ArchiveValue::mutableArray({ArchiveValue::object(child)});
        auto first = document("/nonexistent/first.ai");
        first->attributes.setValue(KSAttrKeyChildren, shared);
        auto second = document("/nonexistent/second.ai");
        // Under this key the list is an ordinary attribute value, so the second entry needs it as
        // a whole list although the first one took it as children.
        second->attributes.setValue(QStringLiteral("Custom"), shared);
        cases.push_back({"a children list named again by another entry and the root",
                         collectionOf({first, second}, {{QStringLiteral("Also"), shared}}), true});
    }
    {
        auto child = document("/nonexistent/child.tif");
        ArchiveValue loop = ArchiveValue::mutableArray({ArchiveValue::object(child)});
        // The list now has two elements, the child and the list itself. The case is marked as one
        // that opens, so the loop must not lead to a refusal.
        loop.append(loop.weakReference());
        auto doc = document("/nonexistent/loop.ai");
        doc->attributes.setValue(KSAttrKeyChildren, loop);
        // The child is also in the children list above, so the owners list names a record that the
        // archive holds elsewhere too.
        doc->attributes.setValue(KSAttrKeyOwners, ArchiveValue::mutableArray({ArchiveValue::object(child)}));
        cases.push_back({"a children list holding itself, and an owners list", collectionOf({doc}), true});
    }
    {
        // Keys of other kinds, values of every kind, a mutable text and odd types for known keys.
        auto doc = std::make_shared<WrittenEntry>();
        doc->attributes.appendEntry(ArchiveValue::integer(5), text("number key"));
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyName), ArchiveValue::mutableString(QStringLiteral("Mutable")));
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyPath), ArchiveValue::integer(3));
        // 1.5e10 is a real number where a file size belongs, and it is too large for 32 bits, so a
        // narrower conversion in one of the readings would show.
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyFileSize), ArchiveValue::real(1.5e10));
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyIsInternal), ArchiveValue::number(ArchiveNumber::fromInteger('C', 1)));
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyDateCreated), text("not a date"));
        doc->attributes.appendEntry(ArchiveValue::string(QStringLiteral("Data")), ArchiveValue::data(QByteArray("\x01\x02", 2)));
        doc->attributes.appendEntry(ArchiveValue::string(QStringLiteral("Nil")), ArchiveValue());
        // The name key comes a second time with another text. Both readings must settle on the
        // same one of the two.
        doc->attributes.appendEntry(ArchiveValue::string(KSAttrKeyName), text("Second name"));
        cases.push_back({"keys and values of every kind", collectionOf({doc}), true});
    }
    {
        // A subclass that writes other groups than an entry: read as an unknown object.
        auto odd = std::make_shared<WrittenEntry>(
            ArchiveClassChain{{QStringLiteral("KSOddFile"), 0}, {QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}});
        // The class chain says dictionary, but the groups are a number, one object and another
        // number: the key is not followed by an object as its value, so they cannot be taken as
        // one pair.
        odd->attributes = ArchiveValue::opaque(ArchiveOpaqueObject{
            {{QStringLiteral("NSMutableDictionary"), 0}, {QStringLiteral("NSObject"), 0}},
            {ArchiveGroup{QByteArrayLiteral("i"), {ArchiveValue::number(ArchiveNumber::fromInt(1))}},
             ArchiveGroup{QByteArrayLiteral("@"), {text("Key")}},
             ArchiveGroup{QByteArrayLiteral("i"), {ArchiveValue::number(ArchiveNumber::fromInt(2))}}}});
        cases.push_back({"a subclass whose attributes do not read as a dictionary", collectionOf({document("/nonexistent/b.ai"), odd})});
    }
    const QString seeds = kestora::test::sourcePath(QStringLiteral("tests/fuzz/seeds/collection"));
    // Entries are sorted by name to keep the order of cases steady. A missing folder gives an
    // empty list, so it adds no cases and causes no failure.
    for (const QString &name : QDir(seeds).entryList(QDir::Files, QDir::Name))
        cases.push_back({"seed " + name.toStdString(), kestora::test::readFile(seeds + QLatin1Char('/') + name)});
    // The corpus is optional: without it the test prints a note and still compares the other
    // cases.
    if (!kestora::test::corpusDir().isEmpty() && QDir(kestora::test::corpusDir()).exists()) {
        const QString folder = kestora::test::corpusPath(QStringLiteral("typedstream"));
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            cases.push_back({"corpus " + name.toStdString(), kestora::test::readFile(folder + QLatin1Char('/') + name)});
    } else {
        std::printf("corpus absent: its archives are not compared\n");
    }

    for (const Case &c : cases) {
        // Empty bytes mean that a file could not be read or a case could not be written. ASSERT
        // ends the whole test here, while the EXPECT checks below let the later cases run.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.what;
        const QString inPlace = readInPlace(c.bytes);
        EXPECT_EQ(inPlace, readAsValues(c.bytes)) << c.what;
        // Two equal refusals would pass the comparison above, so cases known to be readable must
        // also open.
        if (c.opens)
            EXPECT_FALSE(inPlace.startsWith(QStringLiteral("refused"))) << c.what << ": " << qPrintable(inPlace);
    }
}

TEST(CollectionFileReading, ChangedBytesReadTheSameBothWays)
{
    // Every byte of a collection with shared keys and values changed to a few telling values:
    // whatever one way reads or refuses, the other does too.
    const ArchiveValue shared = text("/nonexistent/shared.tif");
    auto first = document("/nonexistent/a.ai");
    auto second = document("/nonexistent/b.ai");
    first->attributes.setValue(QStringLiteral("Link"), shared);
    second->attributes.setValue(QStringLiteral("Link"), shared);
    second->attributes.setValue(KSAttrKeyDateModified, ArchiveValue::date(7.1e8));
    // The shared text is used by both entries and by the notes, so a changed byte can hit the
    // place where it is written or a place that names it again.
    const QByteArray good = collectionOf({first, second}, {{CollectionFileKey::NotesText, shared}});
    // With no bytes the loop below would run zero times and the test would pass without comparing
    // anything.
    ASSERT_FALSE(good.isEmpty());
    for (qsizetype i = 0; i < good.size(); ++i) {
        // The cost is eight changed copies per byte, each read twice: an archive of 500 bytes
        // means 4000 copies and 8000 reads.
        for (char replacement : {'\x00', '\x01', '\x81', '\x84', '\x85', '\x86', '\x92', '\xff'}) {
            // Each round starts from the intact bytes, so exactly one position is changed at a
            // time and the failure message names it fully.
            QByteArray bad = good;
            bad[i] = replacement;
            // The cast through quint8 prints the byte as 0 to 255; where char is signed, '\x81'
            // would otherwise show as -127 instead of 129.
            EXPECT_EQ(readInPlace(bad), readAsValues(bad)) << "byte " << i << " set to " << int(quint8(replacement));
        }
    }
}

TEST(CollectionFileReading, AnAttributeNamingAContainerAboveItsEntryIsLeftOut)
{
    // The child's unknown attribute names the children list it sits in, which is still being
    // read: kept, it would hold the list that holds the child, and the tree would never be freed.
    auto parent = document("/nonexistent/parent.ai");
    auto child = std::make_shared<WrittenEntry>();
    child->kind = KSDocTypeImage;
    const ArchiveValue children = ArchiveValue::mutableArray({ArchiveValue::object(child)});
    child->attributes.setValue(KSAttrKeyPath, text("/nonexistent/child.tif"));
    // This can be set only now that the list exists, and the record already in the list sees the
    // change because both share it. The weak reference keeps the test's own objects from forming a
    // loop that is not freed.
    child->attributes.setValue(QStringLiteral("Around"), children.weakReference());
    // This one is a complete container inside the child's own attributes. It must survive, which
    // shows that unknown attributes holding a list are not all dropped.
    child->attributes.setValue(QStringLiteral("Plain"), ArchiveValue::mutableArray({text("kept")}));
    parent->attributes.setValue(KSAttrKeyChildren, children);
    const QByteArray bytes = collectionOf({parent});

    for (const auto reading : {TypedstreamReader::DictionaryReading::InPlace, TypedstreamReader::DictionaryReading::AsValues}) {
        // Declared outside the block below so that it outlives everything read there, without
        // keeping the parent alive itself.
        std::weak_ptr<KSDocFile> readParent;
        {
            const auto read = CollectionFile::read(bytes, reading);
            ASSERT_TRUE(read.ok()) << qPrintable(read.errorMessage());
            // The counts are asserted before indexing, since going on with an empty list would
            // access elements that do not exist.
            ASSERT_EQ(read->docFiles.size(), 1u);
            ASSERT_EQ(read->docFiles[0]->numberOfChildren(), 1);
            const KSDocFileRef readChild = read->docFiles[0]->childAtIndex(0);
            EXPECT_EQ(readChild->path(), QStringLiteral("/nonexistent/child.tif"));
            EXPECT_FALSE(readChild->attributes().contains(QStringLiteral("Around")));
            EXPECT_TRUE(readChild->attributes().contains(QStringLiteral("Plain")));
            readParent = read->docFiles[0];
        }
        // The read result and readChild were destroyed at the end of the block, so a parent still
        // alive here must be held by something inside its own tree.
        EXPECT_TRUE(readParent.expired()) << "the tree read keeps itself alive";
    }
}
