/*
 * Turns text or a QVariant into a float. Text is scanned by hand and the characters of its leading
 * number are copied into a plain char string, which std::from_chars then converts. Variants
 * holding a QString take that same route, while numeric ones go through Qt's own conversion.
 */
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kestora::platform {

float floatValueOfText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // Collect the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
    std::string number;
    const auto digitAt = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            number += '-';
        // A plus sign is stepped over but not copied, because std::from_chars rejects a leading
        // one.
        ++i;
    }
    qsizetype digits = 0;
    for (; digitAt(i); ++i, ++digits)
        number += char(text[i].unicode());
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        for (++i; digitAt(i); ++i, ++digits)
            number += char(text[i].unicode());
    }
    // One digit on either side of the point is enough: ".5" and "5." go on, "-." and "abc" end
    // here.
    if (digits == 0)
        return 0.0f;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+'))
            exponent += char(text[j++].unicode());
        // The exponent is joined only once a digit is found in it, so "3em" still reads as 3.
        if (digitAt(j)) {
            for (; digitAt(j); ++j)
                exponent += char(text[j].unicode());
            number += exponent;
        }
    }
    const bool negative = number.front() == '-';
    const bool tinyExponent = number.find("e-") != std::string::npos;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // Too large and too small give the same error and leave value unset, so the text decides:
    // "1e-60" gives 0, "-1e60" gives -HUGE_VALF.
    if (error == std::errc::result_out_of_range) {
        if (tinyExponent)
            return negative ? -0.0f : 0.0f;
        return negative ? -HUGE_VALF : HUGE_VALF;
    }
    return error == std::errc() ? value : 0.0f;
}

float floatValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return floatValueOfText(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? 1.0f : 0.0f;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toFloat();
    default:
        return 0.0f;
    }
}

} // namespace kestora::platform
