// Numbers from the start of texts, the way version texts are compared: the longest leading
// number, 0 without one, and "." as the decimal point whatever the process locale says.

#include "platform/core/NumberText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using kestora::platform::floatValue;
using kestora::platform::floatValueOfText;

namespace {

struct TextCase {
    const char *text;
    float value;
};
const TextCase kTexts[] = {
    {"1.2", 1.2f},   {"1.10", 1.1f},  {"1.2.1", 1.2f}, {"1.2beta", 1.2f}, {"  3.5 ", 3.5f}, {"\t-2.25", -2.25f},
    {"+4", 4.0f},    {".5", 0.5f},    {"7.", 7.0f},    {"1,5", 1.0f},     {"abc", 0.0f},    {"", 0.0f},
    {".", 0.0f},     {"-", 0.0f},     {"1e3", 1000.0f}, {"2e", 2.0f},     {"1e-99", 0.0f},  {"x1.5", 0.0f},
};

void expectTexts()
{
    for (const TextCase &c : kTexts)
        EXPECT_FLOAT_EQ(floatValueOfText(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(floatValueOfText(QStringLiteral("1e99")), HUGE_VALF);
}

using GermanNumbers = kestora::test::GermanNumericLocaleTest;

} // namespace

TEST(NumberText, TheLeadingNumberOfATextOrZero)
{
    expectTexts();
    EXPECT_FLOAT_EQ(floatValue(QVariant(1.2)), 1.2f);
    EXPECT_FLOAT_EQ(floatValue(QVariant(qint64(3))), 3.0f);
    EXPECT_FLOAT_EQ(floatValue(QVariant(true)), 1.0f);
    EXPECT_FLOAT_EQ(floatValue(QVariant(QStringLiteral("2.5rc"))), 2.5f);
    EXPECT_FLOAT_EQ(floatValue(QVariant()), 0.0f);
    EXPECT_FLOAT_EQ(floatValue(QVariant(QVariantList{1})), 0.0f);
}

TEST_F(GermanNumbers, TheDecimalPointStaysADot)
{
    expectTexts();
}
