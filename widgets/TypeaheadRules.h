#pragma once

// The rules of type-ahead selection in lists, apart from any view: which typed keys it takes,
// which row values match the typed text, and when a pause forgets it.

#include <QString>

#include <optional>

namespace kestora::widgets {

enum class TypeaheadKey { PassOn, Take };

// Blanks are Unicode space separators and the tab; not line breaks, so Return passes on.
bool isTypeaheadBlank(QChar c);
// A key of text (with modifiers applied) is taken when every character is a letter, mark or
// digit, or every one is a blank. No text (arrows, function keys) and a lone tab pass on.
TypeaheadKey classifyTypeaheadKey(bool usesTypeahead, const QString &text);
// Whether a row whose value is value matches typed: it contains typed, case ignored; a typed
// text that begins with a blank or line break matches nothing.
bool typeaheadMatches(const QString &value, const QString &typed);
// Whether the timer started when the typed text was carried should forget current.
bool shouldClearTypeahead(const QString &current, const std::optional<QString> &carried);

} // namespace kestora::widgets
