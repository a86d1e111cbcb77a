#pragma once

// Numbers read from the start of a text the way the Foundation reads them for floatValue:
// leading blanks skipped, the longest number at the start taken ("1.2beta" is 1.2), 0 when
// there is none. "." is always the decimal point: the process locale, which Qt sets from the
// user's environment, never changes what a version text means.

#include <QStringView>
#include <QVariant>

namespace kestora::platform {

float floatValueOfText(QStringView text);
// A number or a boolean as it is, a text through floatValueOfText, anything else 0.
float floatValue(const QVariant &value);

} // namespace kestora::platform
