#pragma once

// Localized texts: the English text is the key of the look-up, and a one-pass formatter for the
// printf-style conversions the texts carry.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

namespace kestora::platform {

// The translation context every application text is looked up in.
inline constexpr const char *kTranslationContext = "Kestora";

// The translation of english in the current language (installed QTranslators, context
// kTranslationContext), or english itself when there is none.
QString localizedString(const char *english);
QString localizedString(const QString &english);

// Installs the application's translation for the first of languages (most preferred first, e.g.
// the "AppleLanguages" default) that has one: folder/Kestora_<language>.qm, where "de-CH" is
// tried as de_CH and then as de. English, the language of the keys, needs no file and stops the
// search. Replaces the translation installed before. Answers the language whose texts are now
// shown ("en" for English, whether named or fallen back to). Call on the main thread.
QString loadTranslations(const QStringList &languages, const QString &folder = QStringLiteral(":/translations"));

// Fills the conversions of format with args in one pass over format, so text that an argument
// brought in (a file name holding "%@") is never looked at again.
//   %@ %s         any argument as text (numbers in their plain form, an invalid QVariant "(null)")
//   %d %i %u %x %X %o, with the length modifiers l ll q z t j h   an integer argument (a whole
//                 real, or a text that is a whole number, is accepted)
//   %f %e %g %F %E %G   a number, rounded as the C conversions round
//   flags - + space 0 #, a width and a precision, as in C
//   %%            a percent sign
//   %1$@ %2$d ... positional forms of the above
// A format is data (translations come from outside): a conversion without an argument, with an
// argument of the wrong kind, or one that is not understood stays in the result as written.
QString formatString(const QString &format, const QVariantList &args);

namespace detail {
template <typename T>
QVariant formatArgument(const T &value)
{
    if constexpr (std::is_convertible_v<const T &, const char *>)
        return QString::fromUtf8(static_cast<const char *>(value)); // C text literals
    else if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else
        return QVariant::fromValue(value);
}
} // namespace detail

// formatString with the arguments given one by one (QString, numbers, bools, C texts, QVariant).
template <typename... Args>
QString format(const QString &fmt, const Args &...args)
{
    return formatString(fmt, QVariantList{detail::formatArgument(args)...});
}

// localizedString and formatString in one step.
template <typename... Args>
QString localizedFormat(const char *english, const Args &...args)
{
    return formatString(localizedString(english), QVariantList{detail::formatArgument(args)...});
}

} // namespace kestora::platform
