// The attribute dictionary's order, overwrites and removals, checked step by step against a QMap
// (whose key order collection files are written in), its copies, and the writes it leaves alone.

#include "model/KSAttributes.h"
#include "model/KSDate.h"

#include <QMap>

#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

// These tests replay scripted writes and removals on a KSAttributes and on a QMap side by side,
// then look closely at copies, look-ups and the result of insert. A script is a Case holding Step
// values, which put and drop build. After a step both containers are turned into text by the two
// describe overloads, so one string comparison covers keys, order and integer values. The later
// tests need no script: they rely on insert telling whether it wrote, and on isSharedWith telling
// whether two dictionaries still use one array.
struct Step {
    enum Kind { Insert, Remove } kind;
    QString key;
    int value = 0;
};

struct Case {
    const char *name;
    std::vector<Step> steps;
};

// The key goes through fromUtf8 so that the cases can spell characters beyond ASCII as byte
// escapes. The QString owns its text, which lets callers pass a temporary buffer such as the one
// qPrintable returns.
Step put(const char *key, int value)
{
    return {Step::Insert, QString::fromUtf8(key), value};
}

// Leaves value at its default of 0, which the replay loop does not read for a removal.
Step drop(const char *key)
{
    return {Step::Remove, QString::fromUtf8(key)};
}

// Writes the pairs in iteration order, so {b: 2, a: 1} gives "a=1 b=2 " with a trailing space.
// Values pass through toInt, which hides their type; tests that care about the type compare
// metaType instead.
QString describe(const KSAttributes &attributes)
{
    QString text;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        text += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value().toInt());
    return text;
}

// Must produce exactly the format of the overload above, since the replay test compares the two
// texts directly.
QString describe(const QMap<QString, QVariant> &map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value().toInt());
    return text;
}

} // namespace

TEST(KSAttributes, KeepsTheKeyOrderOverwritesAndRemovalsOfAMap)
{
    // Order is by code unit and case-sensitive: the case with prefixes and the empty key ends as
    // "=5 A=4 Ab=2 B=7 a=3 ab=1 abc=6 ". A surrogate pair sorts below the characters from U+E000
    // up, although its code point is higher.
    const Case cases[] = {
        {"keys given in order", {put("a", 1), put("b", 2), put("c", 3), put("d", 4)}},
        {"keys given backwards", {put("d", 4), put("c", 3), put("b", 2), put("a", 1)}},
        {"keys between held ones", {put("a", 1), put("e", 5), put("c", 3), put("b", 2), put("d", 4)}},
        {"the first, a middle and the last key overwritten",
         {put("a", 1), put("b", 2), put("c", 3), put("a", 10), put("b", 20), put("c", 30)}},
        {"the first, a middle and the last key removed",
         {put("a", 1), put("b", 2), put("c", 3), put("d", 4), drop("a"), drop("c"), drop("d")}},
        {"absent keys removed", {drop("a"), put("b", 2), drop("a"), drop("c"), drop("bb")}},
        {"all removed, then given again", {put("b", 2), put("a", 1), drop("a"), drop("b"), put("b", 3), put("a", 4)}},
        {"case, prefixes and the empty key",
         {put("ab", 1), put("Ab", 2), put("a", 3), put("A", 4), put("", 5), put("abc", 6), put("B", 7)}},
        {"letters beyond ASCII sort by their UTF-16 code units",
         {put("\xc3\xa9", 1), put("z", 2), put("Z", 3), put("\xf0\x9f\x98\x80", 4), put("\xef\xbc\xa1", 5)}},
        {"the attribute keys of a collection file",
         {put("KSAttrKeyPath", 1), put("KSAttrKeyName", 2), put("KSAttrKeyFileSize", 3), put("KSAttrKeySubType", 4),
          put("KSAttrKeyType", 5), put("KSAttrKeyFileHFSType", 6), put("KSAttrKeyDateModified", 7)}},
    };
    // A dictionary larger than a look-up scans, shrinking back below it.
    Case large{"more keys than a look-up scans", {}};
    // 7 and 24 share no factor, so i * 7 % 24 hits each number from 0 to 23 once, in the scattered
    // order 0, 7, 14, 21, 4 and so on. The two-digit padding makes text order match number order.
    for (int i = 0; i < 24; ++i)
        large.steps.push_back(put(qPrintable(QStringLiteral("key%1").arg((i * 7) % 24, 2, 10, QLatin1Char('0'))), i));
    // Overwrites five held keys (00, 05, 10, 15, 20) while the dictionary is at its largest, so
    // the size must stay 24.
    for (int i = 0; i < 24; i += 5)
        large.steps.push_back(put(qPrintable(QStringLiteral("key%1").arg(i, 2, 10, QLatin1Char('0'))), 100 + i));
    // Removes the even numbers, which leaves twelve keys.
    for (int i = 0; i < 24; i += 2)
        large.steps.push_back(drop(qPrintable(QStringLiteral("key%1").arg(i, 2, 10, QLatin1Char('0')))));
    // key00 went in the loop above, so this is a fresh insert at the very front.
    large.steps.push_back(put("key00", 7));
    // Compared as text, "key3" follows "key23", so this one lands at the end and makes fourteen
    // keys.
    large.steps.push_back(put("key3", 8));
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(large);
    // Each step also on an array a copy shares, which the step must leave as it was.
    for (const bool shared : {false, true}) {
        for (const Case &c : all) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(shared ? "shared" : "own");
            KSAttributes attributes;
            QMap<QString, QVariant> expected;
            for (const Step &step : c.steps) {
                // Taken before the step, so in the shared pass the write meets an array with a
                // second user and has to detach. In the other pass the copy is merely an empty
                // dictionary.
                const KSAttributes copy = shared ? attributes : KSAttributes();
                const QString copied = describe(copy);
                if (step.kind == Step::Insert) {
                    attributes.insert(step.key, step.value);
                    expected.insert(step.key, step.value);
                } else {
                    EXPECT_EQ(attributes.remove(step.key), expected.remove(step.key)) << qPrintable(step.key);
                }
                // Stops the test at the first divergence, because later steps would only repeat
                // the same difference.
                ASSERT_EQ(describe(attributes), describe(expected)) << "after " << qPrintable(step.key);
                EXPECT_EQ(describe(copy), copied);
                EXPECT_EQ(attributes.keys(), expected.keys());
                EXPECT_EQ(attributes.size(), expected.size());
                EXPECT_EQ(attributes.isEmpty(), expected.isEmpty());
                // Probes the keys of the whole script, including those not yet inserted and those
                // already removed, so absent keys are looked up at many sizes.
                for (const Step &probe : c.steps) {
                    EXPECT_EQ(attributes.contains(probe.key), expected.contains(probe.key)) << qPrintable(probe.key);
                    EXPECT_EQ(attributes.value(probe.key), expected.value(probe.key)) << qPrintable(probe.key);
                }
            }
        }
    }
}

TEST(KSAttributes, AbsentKeysAnswerTheDefaultAndCopiesStayApart)
{
    // The keys are given backwards on purpose: construction from a list has to sort them too.
    KSAttributes original{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    EXPECT_EQ(original.keys(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(original.value(QStringLiteral("c")).isValid());
    EXPECT_EQ(original.value(QStringLiteral("c"), 7), QVariant(7));
    EXPECT_EQ(original.value(QStringLiteral("a"), 7), QVariant(1));

    KSAttributes copy = original;
    EXPECT_EQ(copy, original);
    // Both sides are written after the copy, first the copy and then the original, so neither
    // direction may leak into the other.
    copy.insert(QStringLiteral("a"), 10);
    copy.insert(QStringLiteral("c"), 3);
    original.remove(QStringLiteral("b"));
    EXPECT_EQ(describe(original), QStringLiteral("a=1 "));
    EXPECT_EQ(describe(copy), QStringLiteral("a=10 b=2 c=3 "));
    EXPECT_FALSE(copy == original);

    KSAttributes cleared = copy;
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(copy.size(), 3);
}

TEST(KSAttributes, AKeyIsFoundByItsTextWhereverTheTextLives)
{
    // Keys are matched by address before text: a key must still be found through any equal text,
    // and a text over the first characters of a stored key is another key.
    const QString constant = QStringLiteral("KSAttrKeyPath");
    const QString madeAtRunTime = QString::fromUtf8(QByteArray("KSAttrKey") + "Path");
    KSAttributes byConstant;
    byConstant.insert(constant, 1);
    KSAttributes byRunTimeText;
    byRunTimeText.insert(madeAtRunTime, 2);
    EXPECT_EQ(byConstant.value(madeAtRunTime), QVariant(1));
    EXPECT_EQ(byRunTimeText.value(constant), QVariant(2));

    // fromRawData copies nothing: prefix points at the first 9 of the 13 characters of constant.
    // Address alone would therefore match the stored key, and the length has to tell them apart.
    // constant must outlive prefix.
    const QString prefix = QString::fromRawData(constant.constData(), 9); // "KSAttrKey"
    EXPECT_FALSE(byConstant.value(prefix).isValid());
    byConstant.insert(prefix, 3);
    EXPECT_EQ(byConstant.value(QStringLiteral("KSAttrKey")), QVariant(3));
    EXPECT_EQ(byConstant.value(constant), QVariant(1));
    EXPECT_EQ(byConstant.size(), 2);
}

// A write of the value a key holds leaves the array alone (copies keep sharing it); anything that
// is another value, however equal it compares, is written: its type and bits are what a reader
// and a collection file see.
TEST(KSAttributes, OnlyTheVerySameValueIsLeftAlone)
{
    // "k" sorts between "a" and "z", so the write hits the middle of the array.
    const QString key = QStringLiteral("k");
    const struct {
        const char *what;
        QVariant held;
        QVariant given;
        // The expected answer of insert, and also whether the array shared with the copy must be
        // given up.
        bool changes;
    } cases[] = {
        {"the same text", QStringLiteral("'ART5'"), QStringLiteral("'ART5'"), false},
        {"another text", QStringLiteral("'ART5'"), QStringLiteral("'art5'"), true},
        {"an empty text over a null one", QVariant(QString()), QVariant(QStringLiteral("")), true},
        {"the same size", QVariant::fromValue<quint64>(1024), QVariant::fromValue<quint64>(1024), false},
        {"the same size as a signed number", QVariant::fromValue<qint64>(1024), QVariant::fromValue<quint64>(1024), true},
        {"another size", QVariant::fromValue<quint64>(1024), QVariant::fromValue<quint64>(1025), true},
        {"the same flag", QVariant(true), QVariant(true), false},
        {"the flag as a number", QVariant(true), QVariant(1), true},
        {"the same date", QVariant::fromValue(KSDate(100.25)), QVariant::fromValue(KSDate(100.25)), false},
        {"a date equal within a microsecond", QVariant::fromValue(KSDate(100.25)),
         QVariant::fromValue(KSDate(100.25 + 0.5e-6)), true},
        {"zero over minus zero", QVariant(-0.0), QVariant(0.0), true},
        {"a text over a number", QVariant(5), QVariant(QStringLiteral("5")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KSAttributes attributes{{QStringLiteral("a"), 1}, {key, c.held}, {QStringLiteral("z"), 2}};
        const KSAttributes copy = attributes;
        EXPECT_EQ(attributes.insert(key, c.given), c.changes);
        EXPECT_EQ(attributes.isSharedWith(copy), !c.changes);
        const QVariant *stored = attributes.valueIfPresent(key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->metaType(), c.given.metaType());
        // A null QString compares equal to an empty one, so nullness is checked separately.
        if (c.given.metaType() == QMetaType::fromType<QString>()) {
            EXPECT_EQ(stored->toString().isNull(), c.given.toString().isNull());
            EXPECT_EQ(stored->toString(), c.given.toString());
        } else if (c.given.metaType() == QMetaType::fromType<KSDate>()) {
            // Compares the raw seconds, because KSDate values half a microsecond apart count as
            // equal.
            EXPECT_EQ(stored->value<KSDate>().secondsSinceReferenceDate(),
                      c.given.value<KSDate>().secondsSinceReferenceDate());
        } else {
            // -0.0 == 0.0 holds, so only the sign bit shows that the new zero was stored.
            EXPECT_EQ(std::signbit(stored->toDouble()), std::signbit(c.given.toDouble()));
            EXPECT_EQ(*stored, c.given);
        }
        // The copy still holds what it held.
        EXPECT_EQ(copy.value(key).metaType(), c.held.metaType());
    }
    KSAttributes attributes{{key, 1}};
    EXPECT_EQ(attributes.valueIfPresent(QStringLiteral("absent")), nullptr);
    EXPECT_TRUE(attributes.insert(QStringLiteral("new"), 1));
    EXPECT_EQ(attributes.remove(QStringLiteral("new")), 1);
}
