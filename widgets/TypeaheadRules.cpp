/*
 * Functions without state of their own: the typed text and the copy carried by the timer are
 * passed in on each call.
 */
#include "widgets/TypeaheadRules.h"

namespace kestora::widgets {

bool isTypeaheadBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

TypeaheadKey classifyTypeaheadKey(bool usesTypeahead, const QString &text)
{
    if (!usesTypeahead || text.isEmpty() || text == QLatin1String("\t"))
        return TypeaheadKey::PassOn;
    // Both flags start true and a character can only clear them. "a1" and two spaces are taken,
    // but "a " clears both and passes on.
    bool allAlphanumeric = true;
    bool allBlank = true;
    for (const QChar c : text) {
        if (!(c.isLetterOrNumber() || c.isMark()))
            allAlphanumeric = false;
        if (!isTypeaheadBlank(c))
            allBlank = false;
    }
    return (allAlphanumeric || allBlank) ? TypeaheadKey::Take : TypeaheadKey::PassOn;
}

bool typeaheadMatches(const QString &value, const QString &typed)
{
    if (typed.isEmpty() || value.isEmpty())
        return false;
    const QChar first = typed.front();
    if (first.isSpace() || isTypeaheadBlank(first))
        return false;
    return value.contains(typed, Qt::CaseInsensitive);
}

bool shouldClearTypeahead(const QString &current, const std::optional<QString> &carried)
{
    // With "ab" carried, a current "abc" is kept because typing went on; "AB" is cleared.
    return !carried || current.toLower() == carried->toLower();
}

} // namespace kestora::widgets
