#pragma once

// Mac OS Roman, the text encoding of classic Mac file names, type codes and resource names.
// Apple's mapping (0x80-0xFF; 0x00-0x7F are ASCII): 0xCA is U+00A0, 0xDB is U+20AC (the euro
// sign, Mac OS 8.5 and later), 0xF0 is U+F8FF (the Apple logo, private use), 0xFF is U+02C7.
// Pure functions, safe on any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestora::platform::macroman {

// The Unicode character of one Mac OS Roman byte.
char16_t toUnicode(unsigned char byte);
// Every byte decoded; the conversion never fails.
QString toString(QByteArrayView bytes);
QByteArray toUtf8(QByteArrayView bytes);
// The Mac OS Roman bytes of the text; false (and *out untouched) when a character has none.
bool fromString(const QString &text, QByteArray *out);

} // namespace kestora::platform::macroman
