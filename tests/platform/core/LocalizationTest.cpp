/*
 * Checks the platform text layer: a printf-like formatter fed with QVariant arguments, the lookup
 * of translated texts through Qt's translators, and the loading of translation files by language
 * preference. One table of cases drives the formatter test, while the other tests call the
 * functions directly. Lookup and formatting meet in localizedFormat, where the translated text
 * becomes the format that the arguments fill. Installed translators act on the whole application,
 * so a test that puts German in place takes it out again before it ends.
 */
#include "platform/core/Localization.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace kestora::platform;

namespace {

struct FormatCase {
    const char *format;
    QVariantList args;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case would be shown as raw bytes instead of its format.
void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << '"' << c.format << '"';
}

class FormatStringTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatStringTest, FillsInOnePass)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatString(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected));
}

// Contains "%@", "%d" and "%1$@", so a second pass over the finished text would change it.
const QString kFileWithConversions = QStringLiteral("Poster %@ 100%d %1$@.ai");

// Integer conversions take any argument with a whole value: "6", 1.0 and true print as 6, 1 and 1,
// while 2.5 leaves "%d" as written. Rounding works on the stored binary value: 2.25 is an exact
// tie and goes to the even digit, 2.2, and 1.005 is stored slightly below itself and gives 1.00.
// An unknown conversion uses up no argument, so in "%n %s %k" the only one, "a", still reaches
// "%s".
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatStringTest,
    ::testing::Values(
        FormatCase{"%@: %@", {QStringLiteral("Scanning"), QStringLiteral("Poster.ai")}, "Scanning: Poster.ai"},
        FormatCase{"%@ (%@)", {QStringLiteral("Logo"), QStringLiteral("Embedded")}, "Logo (Embedded)"},
        FormatCase{"%d of %i", {3, 7}, "3 of 7"},
        FormatCase{"%ld / %lld / %u / %lu", {QVariant::fromValue<qint64>(-5000000000), 2, 4u, 5}, "-5000000000 / 2 / 4 / 5"},
        FormatCase{"100%% done", {}, "100% done"},
        FormatCase{"%li.%li.%li", {10, 15, 7}, "10.15.7"},
        FormatCase{"%i.%i.%i", {QStringLiteral("6"), 1.0, true}, "6.1.1"},
        FormatCase{"%05d|%-4d|%+d|%x|%#X|%o", {42, 7, 3, 255, 255, 8}, "00042|7   |+3|ff|0XFF|10"},
        FormatCase{"%.1f MB", {2.25}, "2.2 MB"},
        FormatCase{"%.2f %f %g", {1.005, 0.5, 0.0001}, "1.00 0.500000 0.0001"},
        FormatCase{"%e|%g|%.0f|%8.3f|%010.2f|%E", {12345.678, 1e-5, 0.5, -3.14159, -3.14159, 0.5},
                   "1.234568e+04|1e-05|0|  -3.142|-000003.14|5.000000E-01"},
        FormatCase{"%@ and %@", {1.5, 3.0}, "1.5 and 3"},
        FormatCase{"%@", {QVariant()}, "(null)"},
        // Positional forms, also reordered as translations do.
        FormatCase{"%2$@ %1$@", {QStringLiteral("first"), QStringLiteral("second")}, "second first"},
        FormatCase{"%1$@, %1$@ and %2$d", {QStringLiteral("a"), 2}, "a, a and 2"},
        // Text brought in by an argument is never looked at again.
        FormatCase{"Unable to read %@", {kFileWithConversions}, "Unable to read Poster %@ 100%d %1$@.ai"},
        FormatCase{"%@%@", {QStringLiteral("%@"), QStringLiteral("x")}, "%@x"},
        FormatCase{"%@%%", {QStringLiteral("%")}, "%%"},
        // A format is data: what cannot be filled stays as written.
        FormatCase{"%@ and %@", {QStringLiteral("one")}, "one and %@"},
        FormatCase{"%d files", {QStringLiteral("many")}, "%d files"},
        FormatCase{"%d files", QVariantList{QVariant(QVariantList{1})}, "%d files"},
        FormatCase{"%.1f", {QStringLiteral("x")}, "%.1f"},
        FormatCase{"%3$@", {QStringLiteral("a")}, "%3$@"},
        FormatCase{"%0$@", {QStringLiteral("a")}, "%0$@"},
        FormatCase{"%n %s %k", {QStringLiteral("a")}, "%n a %k"},
        FormatCase{"ends with %", {}, "ends with %"},
        FormatCase{"ends with %l", {1}, "ends with %l"},
        FormatCase{"%99999999999d", {1}, "%99999999999d"},
        FormatCase{"%.99999999999f", {1.0}, "%.99999999999f"},
        FormatCase{"%d", {2.5}, "%d"},
        FormatCase{"no conversions", {QStringLiteral("extra")}, "no conversions"},
        FormatCase{"", {}, ""}));

TEST(FormatTest, VariadicFormOfTheSameFormatter)
{
    EXPECT_EQ(format(QStringLiteral("%@: %d"), QStringLiteral("Fonts"), 3), QStringLiteral("Fonts: 3"));
    // The largest unsigned value doesn't fit a signed 64-bit integer; passed through one it would
    // print as -1.
    EXPECT_EQ(format(QStringLiteral("%u"), std::numeric_limits<quint64>::max()), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(format(QStringLiteral("%d"), std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(format(QStringLiteral("%@ %@ %@"), "Größe", QVariant(2), QVariant()), QStringLiteral("Größe 2 (null)"));
}

// A translator that knows one text in our context and one in another.
class FakeTranslator : public QTranslator {
public:
    // Both arguments must match. The "Other" entry would show up only if a lookup ignored the
    // context, which the repeated check of "Fonts" below would catch.
    QString translate(const char *context, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, kTranslationContext) == 0 && qstrcmp(sourceText, "Unable to read document") == 0)
            return QStringLiteral("Dokument „%@“ ist unlesbar");
        if (qstrcmp(context, "Other") == 0 && qstrcmp(sourceText, "Fonts") == 0)
            return QStringLiteral("wrong context");
        // A null string tells Qt that this translator has no entry, so the lookup moves on and
        // ends with the source text.
        return {};
    }
    // A QTranslator without loaded data reports itself as empty, and installTranslator then
    // returns false, which would stop the test at its ASSERT_TRUE.
    bool isEmpty() const override { return false; }
};

TEST(LocalizedStringTest, LooksUpTheEnglishTextAndFallsBackToIt)
{
    EXPECT_EQ(localizedString("Fonts"), QStringLiteral("Fonts"));
    FakeTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(localizedString("Unable to read document"), QStringLiteral("Dokument „%@“ ist unlesbar"));
    EXPECT_EQ(localizedString(QStringLiteral("Unable to read document")), QStringLiteral("Dokument „%@“ ist unlesbar"));
    EXPECT_EQ(localizedString("Fonts"), QStringLiteral("Fonts"));
    EXPECT_EQ(localizedString(QStringLiteral("Größe")), QStringLiteral("Größe"));
    // The text is looked up first and filled afterwards, so the "%@" in the argument stays as it
    // is.
    EXPECT_EQ(localizedFormat("Unable to read document", QStringLiteral("%@.kestora")),
              QStringLiteral("Dokument „%@.kestora“ ist unlesbar"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(localizedString("Unable to read document"), QStringLiteral("Unable to read document"));
    // A null pointer gives a null string, which isNull tells apart from an empty one.
    EXPECT_TRUE(localizedString(static_cast<const char *>(nullptr)).isNull());
}

QString fixtures()
{
    return kestora::test::sourcePath(QStringLiteral("tests/platform/core/fixtures"));
}

TEST(LoadTranslationsTest, InstallsThePreferredLanguageThatHasATranslation)
{
    // The result names the language that was asked for, not the file that served it: "de-CH" is
    // returned although the German texts come from de. English needs no file, so "en-GB" ends the
    // search before the "de" behind it.
    const struct {
        QStringList languages;
        const char *loaded;
        const char *fonts; // localizedString("Fonts") afterwards
    } cases[] = {
        {{QStringLiteral("de-CH"), QStringLiteral("fr")}, "de-CH", "Schriften"}, // falls back to de
        {{QStringLiteral("fr"), QStringLiteral("de")}, "de", "Schriften"},       // no fr file
        {{QStringLiteral("en-GB"), QStringLiteral("de")}, "en", "Fonts"},        // English first
        {{QStringLiteral("fr"), QStringLiteral("  ")}, "en", "Fonts"},           // nothing found
        {{}, "en", "Fonts"},
        {{QStringLiteral("../de")}, "en", "Fonts"},
    };
    // The rows run in order without a reset in between, so the third, coming after German, also
    // shows that choosing English drops the texts loaded before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        EXPECT_EQ(loadTranslations(c.languages, fixtures()), QString::fromUtf8(c.loaded));
        EXPECT_EQ(localizedString("Fonts"), QString::fromUtf8(c.fonts));
    }
    ASSERT_EQ(loadTranslations({QStringLiteral("de")}, fixtures()), QStringLiteral("de"));
    // The German text puts the argument first, where the English has it last.
    EXPECT_EQ(localizedFormat("Unable to read %@", QStringLiteral("%@.ai")), QStringLiteral("%@.ai ist nicht lesbar"));
    // An empty list selects English and so takes the German texts out for the tests that follow.
    loadTranslations({}, fixtures());
    EXPECT_EQ(localizedString("Fonts"), QStringLiteral("Fonts"));
}

} // namespace
