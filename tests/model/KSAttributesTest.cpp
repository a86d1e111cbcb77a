// The attribute dictionary's order, overwrites and removals, checked step by step against a QMap
// (whose key order collection files are written in), and its copies.

#include "model/KSAttributes.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

struct Step {
    enum Kind { Insert, Remove } kind;
    QString key;
    int value = 0;
};

struct Case {
    const char *name;
    std::vector<Step> steps;
};

Step put(const char *key, int value)
{
    return {Step::Insert, QString::fromUtf8(key), value};
}

Step drop(const char *key)
{
    return {Step::Remove, QString::fromUtf8(key)};
}

QString describe(const KSAttributes &attributes)
{
    QString text;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        text += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value().toInt());
    return text;
}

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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KSAttributes attributes;
        QMap<QString, QVariant> expected;
        for (const Step &step : c.steps) {
            if (step.kind == Step::Insert) {
                attributes.insert(step.key, step.value);
                expected.insert(step.key, step.value);
            } else {
                EXPECT_EQ(attributes.remove(step.key), expected.remove(step.key)) << qPrintable(step.key);
            }
            ASSERT_EQ(describe(attributes), describe(expected)) << "after " << qPrintable(step.key);
            EXPECT_EQ(attributes.keys(), expected.keys());
            EXPECT_EQ(attributes.size(), expected.size());
            EXPECT_EQ(attributes.isEmpty(), expected.isEmpty());
            for (const Step &probe : c.steps) {
                EXPECT_EQ(attributes.contains(probe.key), expected.contains(probe.key)) << qPrintable(probe.key);
                EXPECT_EQ(attributes.value(probe.key), expected.value(probe.key)) << qPrintable(probe.key);
            }
        }
    }
}

TEST(KSAttributes, AbsentKeysAnswerTheDefaultAndCopiesStayApart)
{
    KSAttributes original{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    EXPECT_EQ(original.keys(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(original.value(QStringLiteral("c")).isValid());
    EXPECT_EQ(original.value(QStringLiteral("c"), 7), QVariant(7));
    EXPECT_EQ(original.value(QStringLiteral("a"), 7), QVariant(1));

    KSAttributes copy = original;
    EXPECT_EQ(copy, original);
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
