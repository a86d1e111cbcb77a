/*
 * Builds a title in three passes: a blank goes before each capital, each word gets a capital first
 * letter and lower-case rest, then a pattern closes the gaps inside runs of capitals. The order
 * matters, because the spacing pass splits "PDF" into one-letter words, which the capitalising
 * pass would otherwise turn into "Pdf".
 */
#include "platform/core/DisplayTitles.h"

#include <QRegularExpression>

namespace kestora::platform {

namespace {

bool isUpperCaseLetter(QChar c)
{
    return c.isUpper() || c.category() == QChar::Letter_Titlecase;
}

// Each word's first letter upper case and its others lower case; words end at white space.
QString capitalizedWords(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            atWordStart = true;
            result += c;
            continue;
        }
        result += atWordStart ? c.toUpper() : c.toLower();
        atWordStart = false;
    }
    return result;
}

QString trimmedOfBlanksAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString titleStringFromMixedCase(const QString &text)
{
    QString spaced;
    spaced.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (isUpperCaseLetter(c))
            spaced += u' ';
        spaced += c;
    }
    QString title = capitalizedWords(trimmedOfBlanksAndTabs(spaced));
    // Drops the blank after a capital unless a capital and a small letter follow. In "P D F
    // Version" the blanks after P and D go, and the one before "Ve" stays.
    static const QRegularExpression singleCapitalBlank(QStringLiteral("([A-Z]) (?![A-Z][a-z])"));
    title.replace(singleCapitalBlank, QStringLiteral("\\1"));
    return title;
}

} // namespace kestora::platform
