/*
 * Translates English texts through Qt's application translators and fills printf-style formats
 * from a list of typed values. The English text is itself the lookup key, so English needs no
 * translation file. loadTranslations keeps at most one translator installed, held with its mutex
 * in a function-local static. formatString parses each conversion into a Spec, converts the
 * argument by its own type and pads the result. A conversion it cannot carry out stays in the
 * output as written, so a bad format or argument shows up in the text instead of failing.
 */
#include "platform/core/Localization.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <optional>

namespace kestora::platform {

QString localizedString(const char *english)
{
    if (english == nullptr)
        return {};
    // With no translator installed, or no entry for this text, Qt answers the source text itself,
    // so the result falls back to English.
    return QCoreApplication::translate(kTranslationContext, english);
}

QString localizedString(const QString &english)
{
    // The bytes need a named owner, since translate takes a bare pointer that must stay valid
    // during the call.
    const QByteArray key = english.toUtf8();
    return QCoreApplication::translate(kTranslationContext, key.constData());
}

namespace {

// Owns the installed translator. Qt does not take ownership in installTranslator, so the object
// has to live here for as long as it is in use.
struct InstalledTranslation {
    std::mutex mutex;
    std::unique_ptr<QTranslator> translator;
};

InstalledTranslation &installedTranslation()
{
    static InstalledTranslation installed;
    return installed;
}

} // namespace

QString loadTranslations(const QStringList &languages, const QString &folder)
{
    auto &installed = installedTranslation();
    std::lock_guard lock(installed.mutex);
    // The old translator is uninstalled before it is destroyed, so Qt never holds a dangling
    // pointer. This happens before the search, so ending up with English also leaves no earlier
    // language active.
    if (installed.translator) {
        QCoreApplication::removeTranslator(installed.translator.get());
        installed.translator.reset();
    }
    for (const QString &tag : languages) {
        QString full = tag.trimmed();
        full.replace(u'-', u'_');
        // "de-CH" becomes full "de_CH" and base "de", so Kestora_de_CH.qm is tried before
        // Kestora_de.qm.
        const QString base = full.section(u'_', 0, 0).toLower();
        // A language tag is letters, digits and separators; anything else never names a file.
        const bool wellFormed = std::all_of(full.cbegin(), full.cend(), [](QChar c) {
            return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_';
        });
        if (base.isEmpty() || !wellFormed)
            continue;
        // English ends the search with nothing installed. For the list "en", "de" the German file
        // is not tried, because the user prefers English.
        if (base == QStringLiteral("en"))
            return QStringLiteral("en");
        for (const QString &candidate : {full, base}) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(folder + QStringLiteral("/Kestora_") + candidate + QStringLiteral(".qm"))
                && QCoreApplication::installTranslator(translator.get())) {
                installed.translator = std::move(translator);
                // Answers the tag as it was asked for, even when the file of the base language was
                // the one that loaded.
                return tag.trimmed();
            }
        }
    }
    return QStringLiteral("en");
}

namespace {

// Bool counts as an integer here, which lets realArgument read true as 1.0.
bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

// A number in the form a Foundation number describes itself: integers plainly, reals in the
// shortest form that reads back the same, without an exponent for ordinary magnitudes.
QString plainNumber(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // 3.0 is written "3" and -0.0 is written "0". The bound also keeps the cast within the range
    // of qint64.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString objectText(const QVariant &arg)
{
    const int type = arg.typeId();
    if (!arg.isValid())
        return QStringLiteral("(null)");
    if (type == QMetaType::Bool)
        return arg.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isFloatType(type))
        return plainNumber(arg.toDouble());
    if (type == QMetaType::QDateTime)
        return arg.toDateTime().toString(Qt::ISODate);
    if (type == QMetaType::QStringList)
        return arg.toStringList().join(QStringLiteral(", "));
    return arg.toString();
}

// Sign and magnitude are kept apart so that the whole range fits, from the lowest qint64 up to the
// highest quint64.
struct Integer {
    bool negative = false;
    quint64 magnitude = 0;
};

// The argument as an integer when it is one: an integer, a whole real, or a text that is a
// whole number. Anything else is a mismatch.
std::optional<Integer> integerArgument(const QVariant &arg)
{
    const int type = arg.typeId();
    // The wide unsigned types are taken first, since a value above the qint64 maximum would come
    // out negative through toLongLong.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong || type == QMetaType::UInt) {
        return Integer{false, arg.toULongLong()};
    }
    if (isIntegerType(type)) {
        const qint64 v = type == QMetaType::Bool ? (arg.toBool() ? 1 : 0) : arg.toLongLong();
        // Subtracting from an unsigned zero gives the magnitude of the lowest qint64, 2^63, where
        // a signed negation would overflow.
        return Integer{v < 0, v < 0 ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v)};
    }
    if (isFloatType(type)) {
        const double d = arg.toDouble();
        // 9.2e18 lies just below 2^63, so a value that passes can be cast without overflow.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        const auto v = static_cast<qint64>(d);
        return Integer{v < 0, v < 0 ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v)};
    }
    if (type == QMetaType::QString) {
        const QString text = arg.toString().trimmed();
        bool ok = false;
        // The signed reading comes first and covers negatives; the unsigned one then picks up
        // texts from 9223372036854775808 upwards. "12abc" and an empty text fail both.
        const qint64 v = text.toLongLong(&ok);
        if (ok)
            return Integer{v < 0, v < 0 ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v)};
        const quint64 u = text.toULongLong(&ok);
        if (ok)
            return Integer{false, u};
    }
    return std::nullopt;
}

std::optional<double> realArgument(const QVariant &arg)
{
    const int type = arg.typeId();
    if (isFloatType(type) || isIntegerType(type))
        return arg.toDouble();
    if (type == QMetaType::QString) {
        bool ok = false;
        const double d = arg.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// A width or precision of -1 means none was given. Zero cannot serve for that, because "%.0f" and
// "%f" differ.
struct Spec {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = -1;
    int precision = -1;
};

// The width is a minimum, so a longer body is never cut. Left alignment wins over zero padding.
// With width 8, "0xff" becomes "0x0000ff", and with width 5, "-5" becomes "-0005".
QString pad(QString body, const Spec &spec, bool numeric)
{
    if (spec.width < 0 || body.size() >= spec.width)
        return body;
    const qsizetype fill = spec.width - body.size();
    if (spec.leftAlign)
        return body + QString(fill, u' ');
    if (spec.zeroPad && numeric) {
        // Zeros go after the sign (and a 0x prefix).
        qsizetype at = 0;
        if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' '))
            at = 1;
        if (body.mid(at, 2).compare(QStringLiteral("0x"), Qt::CaseInsensitive) == 0)
            at += 2;
        return body.insert(at, QString(fill, u'0'));
    }
    return QString(fill, u' ') + body;
}

// A minus wins over both flags, and the plus flag wins over the blank.
QString signPrefix(bool negative, const Spec &spec)
{
    if (negative)
        return QStringLiteral("-");
    if (spec.plusSign)
        return QStringLiteral("+");
    if (spec.spaceSign)
        return QStringLiteral(" ");
    return {};
}

// Reads a run of decimal digits, bounded so a hostile width cannot ask for a huge text.
bool readNumber(const QString &f, qsizetype &i, int &out)
{
    const qsizetype start = i;
    qint64 value = 0;
    while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
        value = value * 10 + (f[i].unicode() - u'0');
        // Tested after each digit, so value cannot overflow however long the run is. 4096 passes
        // and 4097 fails, leaving out untouched but i moved, so callers must reset i or scan with
        // a copy.
        if (value > 4096)
            return false;
        ++i;
    }
    out = static_cast<int>(value);
    return i > start;
}

} // namespace

// Conversions without a position take the arguments in turn, and positional ones do not move that
// count: "%2$@ %@" shows the second argument, then the first.
QString formatString(const QString &format, const QVariantList &args)
{
    QString out;
    out.reserve(format.size() + 16 * args.size());
    qsizetype nextArg = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Anything not understood is copied as written, from its percent sign on, and the scan
        // goes on right after that percent sign.
        auto leaveAsIs = [&] {
            out += u'%';
            i = start + 1;
        };

        // Positional form: digits then "$".
        qsizetype position = -1;
        {
            // Scans ahead with a copy of i, because digits without a "$" are flags or a width and
            // must be read again: in "%5d" the 5 is a width.
            qsizetype j = i;
            int number = 0;
            if (readNumber(format, j, number) && j < n && format[j] == u'$' && number > 0) {
                position = number - 1;
                i = j + 1;
            }
        }
        Spec spec;
        for (; i < n; ++i) {
            const QChar f = format[i];
            if (f == u'-') spec.leftAlign = true;
            else if (f == u'+') spec.plusSign = true;
            else if (f == u' ') spec.spaceSign = true;
            else if (f == u'0') spec.zeroPad = true;
            else if (f == u'#') spec.alternate = true;
            else if (f == u'\'') {} // grouping: not applied
            else break;
        }
        // A leading 0 was already taken as a flag, so a width starts with 1 to 9: "%08d" is zero
        // padding with width 8.
        if (i < n && format[i] >= u'1' && format[i] <= u'9') {
            if (!readNumber(format, i, spec.width)) { leaveAsIs(); continue; }
        }
        if (i < n && format[i] == u'.') {
            ++i;
            // A point without digits means precision zero, so "%.f" acts like "%.0f".
            spec.precision = 0;
            if (i < n && format[i] >= u'0' && format[i] <= u'9' && !readNumber(format, i, spec.precision)) {
                leaveAsIs();
                continue;
            }
        }
        // Length modifiers only say how wide a C argument is; our arguments carry their type.
        while (i < n && (format[i] == u'h' || format[i] == u'l' || format[i] == u'q' || format[i] == u'z'
                         || format[i] == u't' || format[i] == u'j' || format[i] == u'L'))
            ++i;
        // The format ended inside a conversion, as in "50%", so the percent sign is kept as plain
        // text.
        if (i >= n) { leaveAsIs(); continue; }
        const QChar conversion = format[i];
        ++i;
        const QString written = format.mid(start, i - start);

        // Checked before an argument is counted, so an unknown conversion uses none up and later
        // ones keep their places.
        const bool known = QStringLiteral("@sdiuxXofFeEgG").contains(conversion);
        if (!known) { leaveAsIs(); continue; }

        const qsizetype index = position >= 0 ? position : nextArg;
        if (position < 0)
            ++nextArg;
        // With too few arguments the whole conversion is copied, flags and width included.
        if (index >= args.size()) {
            out += written;
            continue;
        }
        const QVariant &arg = args[index];

        switch (conversion.unicode()) {
        case u'@':
        case u's': {
            QString text = objectText(arg);
            // Precision cuts only "%s": "%.3s" of "abcdef" gives "abc", while "%@" ignores it.
            if (spec.precision >= 0 && conversion == u's')
                text.truncate(spec.precision);
            out += pad(text, spec, false);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const auto value = integerArgument(arg);
            // The mismatched argument has already been counted, so the conversions after it still
            // meet their own arguments.
            if (!value) { out += written; break; }
            const bool isSigned = conversion == u'd' || conversion == u'i';
            quint64 magnitude = value->magnitude;
            bool negative = value->negative;
            if (!isSigned && negative) {
                // An unsigned conversion of a negative number shows its 64-bit two's complement,
                // as the C conversion of a 64-bit argument does.
                magnitude = quint64(0) - magnitude;
                negative = false;
            }
            const int base = conversion == u'x' || conversion == u'X' ? 16 : conversion == u'o' ? 8 : 10;
            QString digits = QString::number(magnitude, base);
            if (conversion == u'X')
                digits = digits.toUpper();
            // For integers the precision is a minimum number of digits: "%.3d" of 5 gives "005".
            if (spec.precision >= 0 && digits.size() < spec.precision)
                digits.prepend(QString(spec.precision - digits.size(), u'0'));
            QString prefix = isSigned ? signPrefix(negative, spec) : QString();
            if (spec.alternate && magnitude != 0 && base == 16)
                prefix += conversion == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
            // Runs after the precision zeros, which may already supply the leading 0. "%#o" of 8
            // gives "010".
            if (spec.alternate && base == 8 && !digits.startsWith(u'0'))
                digits.prepend(u'0');
            Spec padding = spec;
            // A precision switches zero padding off, as in C: "%08.3d" of 5 is five blanks and
            // "005".
            if (spec.precision >= 0)
                padding.zeroPad = false;
            out += pad(prefix + digits, padding, true);
            break;
        }
        default: { // f F e E g G
            const auto value = realArgument(arg);
            if (!value) { out += written; break; }
            const double d = *value;
            const int precision = spec.precision >= 0 ? spec.precision : 6;
            QString body;
            if (!std::isfinite(d)) {
                body = std::isnan(d) ? QStringLiteral("nan") : QStringLiteral("inf");
                if (conversion.isUpper())
                    body = body.toUpper();
            } else {
                // Rounded as the C conversions round (2.25 with one decimal is 2.2) and always with
                // a decimal point, whatever the process locale says.
                const char form = static_cast<char>(conversion.toLower().unicode());
                const std::chars_format style = form == 'f' ? std::chars_format::fixed
                                                : form == 'e' ? std::chars_format::scientific
                                                              : std::chars_format::general;
                // A finite double has at most 309 digits before the point, so 400 extra characters
                // leave room for those, the point and an exponent.
                std::string buffer(static_cast<size_t>(precision) + 400, '\0');
                // Formats the absolute value because signPrefix adds the sign below. Precision 0
                // counts as 1 for the general form, as in C.
                const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(d), style,
                                                  form == 'g' && precision == 0 ? 1 : precision);
                if (result.ec != std::errc()) { out += written; break; }
                body = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
                if (conversion.isUpper())
                    body = body.toUpper();
            }
            // signbit also catches negative zero, so "%f" of -0.0 gives "-0.000000", which a
            // comparison with zero would miss.
            const bool negative = std::signbit(d) && !std::isnan(d);
            // Infinity and NaN are padded with blanks even under the zero flag: "%05f" of infinity
            // gives two blanks and "inf".
            out += pad(signPrefix(negative, spec) + body, spec, std::isfinite(d));
            break;
        }
        }
    }
    return out;
}

} // namespace kestora::platform
