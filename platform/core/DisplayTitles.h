#pragma once

// Display titles made from the mixed-case keys of information dictionaries. Kept in the platform
// layer because the inspection layer titles its own keys and the window titles what it shows.

#include <QString>

namespace kestora::platform {

// A blank before each capital, trimmed, each word capitalised, then runs of single capitals
// joined again: "PDFVersion" is "PDF Version", "fontName" is "Font Name".
QString titleStringFromMixedCase(const QString &text);

} // namespace kestora::platform
