/*
 * Exercises a settings store that looks a key up in layers: values stored in the file first, then
 * registered defaults, then answers from the system. Most tests write through one Defaults object
 * and open a second on the same file, so they see what really reached the disk and not just what
 * is in memory. Others write the file by hand, to check plain and damaged entries. The last one
 * runs two threads on a single object and then compares memory with the file.
 */
#include "platform/core/Defaults.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <thread>

using kestora::platform::Defaults;

namespace {

class DefaultsTest : public kestora::test::TempDirTest {
protected:
    // A path whose folders do not exist at first. Defaults has to create them when it writes,
    // while a test that writes the file by hand must make them itself.
    QString file() const { return path(QStringLiteral("config/Kestora/Kestora.conf")); }
};

// Follows one key through its life: registered, stored over, registered again, removed.
// hasStoredValue() tells the layers apart, since the getters answer from whichever layer has the
// key.
TEST_F(DefaultsTest, StoredValuesSitOverRegisteredOnesAndRemovingFallsBack)
{
    Defaults defaults(file());
    defaults.registerDefaults({{QStringLiteral("Include Log"), true},
                               {QStringLiteral("Instructions Filename"), QStringLiteral("Instructions.txt")}});

    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Include Log")));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Include Log")));

    // Stores false over a registered true. A lookup that took false for "not set" would wrongly
    // fall through to the registered value.
    defaults.setValue(QStringLiteral("Include Log"), false);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Include Log")));
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("Include Log")));

    // Registering again (as each start-up does) must not hide what the user stored.
    defaults.registerDefaults({{QStringLiteral("Include Log"), true}});
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Include Log")));

    defaults.remove(QStringLiteral("Include Log"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Include Log")));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Include Log")));

    // An unregistered key that is removed is simply gone.
    defaults.setValue(QStringLiteral("Custom Name of Fonts Folder"), QStringLiteral("Schriften"));
    defaults.remove(QStringLiteral("Custom Name of Fonts Folder"));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("Custom Name of Fonts Folder")).isValid());
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("Custom Name of Fonts Folder")).isNull());

    // Setting an invalid value is a removal.
    defaults.setValue(QStringLiteral("Instructions Filename"), QStringLiteral("Read Me.txt"));
    // The stored "Read Me.txt" goes away and the registered name shows again, just as after
    // remove().
    defaults.setValue(QStringLiteral("Instructions Filename"), QVariant());
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Instructions Filename")), QStringLiteral("Instructions.txt"));

    // Registered values are never written, removals are.
    Defaults reopened(file());
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("Include Log")).isValid());
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("Instructions Filename")).isValid());
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("Custom Name of Fonts Folder")).isValid());
}

// The file is text, so each value has to be written in a way that also tells its type. Many cases
// are texts that could be mistaken for another type, or that hold characters with a meaning in the
// file format.
TEST_F(DefaultsTest, ValuesSurviveARestartWithTheirTypes)
{
    const QVariantMap nested{{QStringLiteral("depth"), 2},
                             {QStringLiteral("inner"), QVariantMap{{QStringLiteral("flag"), true},
                                                                   {QStringLiteral("list"), QVariantList{1, QStringLiteral("a")}}}}};
    // A leap day with 250 milliseconds, so that a date format limited to whole seconds would be
    // noticed.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 12, 250), QTimeZone::utc());
    const struct {
        const char *key;
        QVariant value;
    } cases[] = {
        {"bool true", true},
        {"bool false", false},
        {"int", 42},
        {"negative int", -7},
        {"beyond 32 bits", QVariant::fromValue<qint64>(Q_INT64_C(5000000000))},
        {"double", 0.1},
        {"whole double", 3.0},
        {"text", QStringLiteral("Fonts")},
        {"text that looks like a number", QStringLiteral("12")},
        {"text that looks like a bool", QStringLiteral("true")},
        {"text that looks like a real", QStringLiteral("0.5")},
        {"text with a leading quote", QStringLiteral("'12")},
        {"text that is almost a number", QStringLiteral("012")},
        {"unsigned beyond 63 bits", QVariant::fromValue<quint64>(Q_UINT64_C(18446744073709551615))},
        {"real with an exponent", 1e300},
        {"not a number", std::numeric_limits<double>::infinity()},
        {"text with a leading at", QStringLiteral("@Variant(x)")},
        {"text with newlines and = ; , signs", QStringLiteral("a=b; c,d\nsecond line")},
        {"empty text", QStringLiteral("")},
        {"one-element string list", QStringList{QStringLiteral("Home")}},
        {"string list", QStringList{QStringLiteral("Home"), QStringLiteral("Network")}},
        {"empty list", QVariantList{}},
        {"mixed list", QVariantList{1, QStringLiteral("two"), 3.5, false}},
        {"nested map", nested},
        {"date", when},
        {"bytes", QByteArray("\x00\x01\xff", 3)},
        {"key/with/slashes\\and%25percent", QStringLiteral("kept")},
    };
    {
        // The block ends the writer's life before the file is opened again, so the values cannot
        // come from an object that is still open.
        Defaults defaults(file());
        for (const auto &c : cases)
            defaults.setValue(QString::fromUtf8(c.key), c.value);
    }
    Defaults reopened(file());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant back = reopened.objectForKey(QString::fromUtf8(c.key));
        // The type is compared separately because QVariant equality converts between number types:
        // an int 3 would pass for the double 3.0.
        EXPECT_EQ(back.typeId(), c.value.typeId()) << back.typeName();
        EXPECT_EQ(back, c.value);
    }
    // The count catches keys that were split, merged or invented, such as one broken up at its
    // slashes. The extra entry comes from the system layer, which is part of the dictionary
    // although it is not in the file.
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), static_cast<qsizetype>(std::size(cases)) + 1); // + AppleLanguages
}

// Text is read as far as it makes sense, and the rest is ignored. "1.5e2x" gives the integer 1, as
// reading stops at the point, but the double 150, as the exponent counts there. "  007 bond" gives
// 7. Words such as YES are true as a bool and still 0 as a number.
TEST_F(DefaultsTest, TypedGettersFollowTheFoundationConversions)
{
    const struct {
        QVariant value;
        // For numbers this tests the full value and not the integer: 0.25 is true although it
        // truncates to 0. Truncation goes towards zero, so -2.75 gives -2.
        bool asBool;
        // A number too large for 64 bits gives the largest qint64 instead of wrapping round, while
        // the double keeps its size, 1e20.
        qint64 asInteger;
        double asDouble;
        // Containers and missing values give a null string. An empty text gives an empty string
        // that is not null.
        QString asString; // null: no text
    } cases[] = {
        {true, true, 1, 1.0, QStringLiteral("1")},
        {false, false, 0, 0.0, QStringLiteral("0")},
        {5, true, 5, 5.0, QStringLiteral("5")},
        {0, false, 0, 0.0, QStringLiteral("0")},
        {2.75, true, 2, 2.75, QStringLiteral("2.75")},
        {-2.75, true, -2, -2.75, QStringLiteral("-2.75")},
        {0.25, true, 0, 0.25, QStringLiteral("0.25")},
        {QStringLiteral("YES"), true, 0, 0.0, QStringLiteral("YES")},
        {QStringLiteral("yes"), true, 0, 0.0, QStringLiteral("yes")},
        {QStringLiteral("true"), true, 0, 0.0, QStringLiteral("true")},
        {QStringLiteral("NO"), false, 0, 0.0, QStringLiteral("NO")},
        {QStringLiteral("false"), false, 0, 0.0, QStringLiteral("false")},
        {QStringLiteral("1"), true, 1, 1.0, QStringLiteral("1")},
        {QStringLiteral("0"), false, 0, 0.0, QStringLiteral("0")},
        {QStringLiteral("  007 bond"), true, 7, 7.0, QStringLiteral("  007 bond")},
        {QStringLiteral("-3"), true, -3, -3.0, QStringLiteral("-3")},
        {QStringLiteral("000"), false, 0, 0.0, QStringLiteral("000")},
        {QStringLiteral("1.5e2x"), true, 1, 150.0, QStringLiteral("1.5e2x")},
        {QStringLiteral("99999999999999999999"), true, std::numeric_limits<qint64>::max(), 1e20,
         QStringLiteral("99999999999999999999")},
        {QStringLiteral(""), false, 0, 0.0, QStringLiteral("")},
        {QVariantList{1}, false, 0, 0.0, QString()},
        {QVariantMap{{QStringLiteral("a"), 1}}, false, 0, 0.0, QString()},
        {QVariant(), false, 0, 0.0, QString()},
    };
    Defaults defaults(file());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " / " + (c.value.isValid() ? c.value.typeName() : "invalid"));
        // The same key is used for each case, so the last one, an invalid value, removes the map
        // stored before it and shows what the getters answer for a missing key.
        defaults.setValue(QStringLiteral("k"), c.value);
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("k")), c.asBool);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.floatForKey(QStringLiteral("k")), c.asDouble);
        // Checked on its own because the comparison that follows treats null and empty strings as
        // equal.
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")).isNull(), c.asString.isNull());
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString);
    }
}

// A value of the wrong kind gives an empty container. It is not converted, so a text does not
// become a list with one element.
TEST_F(DefaultsTest, ContainerGettersAnswerOnlyTheirOwnKind)
{
    Defaults defaults(file());
    defaults.setValue(QStringLiteral("scopes"), QStringList{QStringLiteral("Home")});
    defaults.setValue(QStringLiteral("mixed"), QVariantList{QStringLiteral("a"), 2});
    defaults.setValue(QStringLiteral("entries"), QVariantMap{{QStringLiteral("1.0"), false}});
    defaults.setValue(QStringLiteral("text"), QStringLiteral("Home"));

    // A string list can also be read as a general list.
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("scopes")), QVariantList{QStringLiteral("Home")});
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("scopes")), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("mixed")).size(), 2);
    // One element that is not text makes the whole answer empty, rather than giving a list with
    // that element left out.
    EXPECT_TRUE(defaults.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("text")).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("entries")).isEmpty());
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("entries")).value(QStringLiteral("1.0")), QVariant(false));
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("scopes")).isEmpty());
}

TEST_F(DefaultsTest, ReadsHandEditedPlainValues)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).absolutePath()));
    // This is what a person would type: no type marks and no quotes. Spaces in a key have to be
    // written as %20.
    ASSERT_TRUE(kestora::test::writeFile(file(), "[General]\nEnable%20Deep%20Scanning=YES\nCount=12\nName=Plain text\n"));
    Defaults defaults(file());
    // YES stays a text in the store and is turned into true by the getter.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Enable Deep Scanning")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Count")), 12);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Name")), QStringLiteral("Plain text"));
    // A bare number is taken as an integer, not as text. That is why text made of digits needs
    // quotes when it is written.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("Count")).typeId(), QMetaType::Int);
}

// A damaged entry costs only its own key. The key then counts as not stored, so a registered
// default could answer for it, and sound entries such as Good are still read.
TEST_F(DefaultsTest, DamagedValuesInTheFileAreDroppedNotTrusted)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).absolutePath()));
    ASSERT_TRUE(kestora::test::writeFile(file(), "[General]\nTruncated=@ByteArray(\\0\\0\\0\\x6)\n"
                                                 "Noise=@ByteArray(\\xff\\xff\\xff\\xff\\x1)\n"
                                                 "Variant=@Variant(garbage)\nGood=5\n\x01\x02=\xff\n"));
    Defaults defaults(file());
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Truncated")));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Noise")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Good")), 5);
    // The file stays usable for writing.
    defaults.setValue(QStringLiteral("After"), true);
    // A second object reads the file while the first is still open, so setValue() must have
    // written it already.
    EXPECT_TRUE(Defaults(file()).boolForKey(QStringLiteral("After")));
}

TEST_F(DefaultsTest, ReloadPicksUpWhatAnotherWriterStored)
{
    // Each object reads the file for itself and keeps its own copy in memory, so neither sees the
    // other's changes by itself.
    Defaults mine(file());
    Defaults other(file());
    mine.setValue(QStringLiteral("Mine"), 1);
    // This object was opened before Mine was stored. Its write has to merge with what is now in
    // the file; writing out just its own copy would lose the other key.
    other.setValue(QStringLiteral("Theirs"), QStringLiteral("x"));
    EXPECT_FALSE(mine.hasStoredValue(QStringLiteral("Theirs")));
    mine.reload();
    EXPECT_EQ(mine.stringForKey(QStringLiteral("Theirs")), QStringLiteral("x"));
    EXPECT_EQ(mine.integerForKey(QStringLiteral("Mine")), 1); // the other writer kept it in the file
}

TEST_F(DefaultsTest, CommonValuesAreReadableInTheFile)
{
    {
        Defaults defaults(file());
        // Whole numbers held as doubles keep their ".0" and texts that look like numbers get
        // single quotes. Without these marks 2.0 would come back as an integer and the text "12"
        // as a number.
        defaults.setValue(QStringLiteral("Include Log"), true);
        defaults.setValue(QStringLiteral("Count"), 12);
        defaults.setValue(QStringLiteral("Ratio"), 0.5);
        defaults.setValue(QStringLiteral("Whole"), 2.0);
        defaults.setValue(QStringLiteral("Name"), QStringLiteral("Fonts"));
        defaults.setValue(QStringLiteral("Looks Like A Number"), QStringLiteral("12"));
    }
    const QByteArray text = kestora::test::readFile(file());
    for (const char *line : {"Include%20Log=true", "Count=12", "Ratio=0.5", "Whole=2.0", "Name=Fonts",
                             "Looks%20Like%20A%20Number='12"}) {
        EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.toStdString();
    }
}

TEST_F(DefaultsTest, TheSystemAnswersThePreferredLanguagesUnderEverythingElse)
{
    Defaults defaults(file());
    // Nothing was stored or registered, so this answer comes from the system layer.
    const QStringList languages = defaults.stringArrayForKey(QStringLiteral("AppleLanguages"));
    ASSERT_FALSE(languages.isEmpty());
    // "C" is the name of the locale without a language, so it is of no use as a preference.
    EXPECT_FALSE(languages.contains(QStringLiteral("C")));
    EXPECT_EQ(QVariant(languages), Defaults::systemDefaults().value(QStringLiteral("AppleLanguages")));

    defaults.setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("fr")});
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("fr")});
    defaults.remove(QStringLiteral("AppleLanguages"));
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("AppleLanguages")), languages);
    // The system's answer is readable but must not be written to the file, or it would hide a
    // later change of the system language.
    EXPECT_FALSE(Defaults(file()).hasStoredValue(QStringLiteral("AppleLanguages")));
}

TEST_F(DefaultsTest, FileLivesUnderTheXdgConfigFolder)
{
    // The environment belongs to the whole process, so the old value is put back at the end.
    // Whether it was set is kept separately, because an empty value and an unset variable read the
    // same. The checks in between do not stop the test on failure, so the restore is still
    // reached.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some-config");
    EXPECT_EQ(Defaults::defaultFilePath(), QStringLiteral("/tmp/some-config/Kestora/Kestora.conf"));
    // The XDG rules accept absolute paths only. A relative one counts as not set, so the result is
    // the same as after the variable is removed.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(Defaults::defaultFilePath(), QDir::homePath() + QStringLiteral("/.config/Kestora/Kestora.conf"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Defaults::defaultFilePath(), QDir::homePath() + QStringLiteral("/.config/Kestora/Kestora.conf"));
    if (had)
        qputenv("XDG_CONFIG_HOME", saved);
}

// Two threads write, read and remove the same keys at once. Every value is a map whose two
// fields must agree: a torn or half-written value would show as a mismatch.
TEST_F(DefaultsTest, TwoThreadsAtOnceNeverSeeTornValues)
{
    Defaults defaults(file());
    const QStringList keys{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    QVariantMap registered;
    for (const QString &key : keys)
        registered.insert(key, QVariantMap{{QStringLiteral("n"), -1}, {QStringLiteral("copy"), QStringLiteral("-1")}});
    defaults.registerDefaults(registered);

    // The threads only count; the test judges the totals after both have ended. The counters are
    // atomic because both threads may add to them at once.
    std::atomic<int> torn{0};
    std::atomic<int> missing{0};
    auto hammer = [&](int seed) {
        for (int i = 0; i < 300; ++i) {
            const QString &key = keys[(i + seed) % keys.size()];
            // The two threads write from separate ranges, 100000 to 100299 and 200000 to 200299,
            // so a map mixed from both would have fields that differ.
            const int n = seed * 100000 + i;
            switch ((i + seed) % 3) {
            case 0:
                defaults.setValue(key, QVariantMap{{QStringLiteral("n"), n}, {QStringLiteral("copy"), QString::number(n)}});
                break;
            case 1:
                defaults.remove(key);
                break;
            default:
                break;
            }
            // With seeds 1 and 2 this is a different key from the one the same step chose above,
            // so a thread does not simply read back what it has just written.
            const QVariantMap read = defaults.dictionaryForKey(keys[i % keys.size()]);
            if (read.isEmpty())
                ++missing; // never: a removed key falls back to its registered map
            else if (QString::number(read.value(QStringLiteral("n")).toInt()) != read.value(QStringLiteral("copy")).toString())
                ++torn;
        }
    };
    std::thread first(hammer, 1);
    std::thread second(hammer, 2);
    // Both threads must have ended before the totals are read and the file is opened again;
    // otherwise writes could still be under way.
    first.join();
    second.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(missing.load(), 0);

    // What is in memory is what reached the file.
    Defaults reopened(file());
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Whether a key is stored is compared first, and the value only for stored keys: the
        // reopened object has no registered defaults, so the others would differ for that reason
        // alone. A file write that overtook a newer one would show here.
        EXPECT_EQ(reopened.hasStoredValue(key), defaults.hasStoredValue(key));
        if (defaults.hasStoredValue(key)) {
            EXPECT_EQ(reopened.objectForKey(key), defaults.objectForKey(key));
        }
    }
}

} // namespace
