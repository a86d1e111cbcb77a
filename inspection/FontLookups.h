#pragma once

// Font look-ups for the document scanner: where the file of a font named by PostScript name is,
// where the printer-font file of a Type 1 font is, which format the font has; subset tags and the
// 5:3:3 printer-font file names.
//
// A font is found only when a face with exactly the asked PostScript name is installed. A font
// that is not installed gives nothing: no file, no format, no printer-font file (the system's
// substitute for it says nothing about the missing font).
//
// Paths and codes are null QStrings when there is none. Every look-up has a form that takes the
// registry to ask; the short form asks FontRegistry::shared().

#include "platform/fonts/FontRegistry.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Keys of the font attributes dictionary.
// QUrl of the font's file; present only for an exact PostScript-name match.
inline const QString kCTFontURLAttribute = QStringLiteral("NSCTFontFileURLAttribute");
// int, the font format (kestora::platform::FontFormat); 1 for a PostScript-format font in an
// ".otf" file.
inline const QString kCTFontFormatAttribute = QStringLiteral("NSCTFontFormatAttribute");
// QUrl of the printer-font (outline) file of a Type 1 font; present only when that file exists.
inline const QString kNSCTOutlineFontFileURLAttribute = QStringLiteral("NSCTOutlineFontFileURLAttribute");

// Font format codes, apostrophes included.
inline const QString kVDFontFormatCodeTrueType = QStringLiteral("'true'");
inline const QString kVDFontFormatCodeType1 = QStringLiteral("'LWFN'");
inline const QString kVDFontFormatCodeOpenTypePostScript = QStringLiteral("'typ1'");
inline const QString kVDFontFormatCodeOpenType = QStringLiteral("'OTTO'");

// The attributes of the font named postScriptName (at most the three keys above; empty when the
// font is not installed).
QVariantMap VDFontFileAttributes(const QString &postScriptName);
QVariantMap VDFontFileAttributes(const QString &postScriptName, const kestora::platform::FontRegistry &registry);

// The attributes for the face the registry chose for postScriptName (none: not installed). The
// printer-font file is looked for on disk beside the face's file.
QVariantMap VDFontFileAttributesForFace(const QString &postScriptName,
                                        const std::optional<kestora::platform::FontFace> &face);

// The font file's path, or a null text.
QString VDFontFilePathForName(const QString &postScriptName);
QString VDFontFilePathForName(const QString &postScriptName, const kestora::platform::FontRegistry &registry);

// The printer-font file's path of a Type 1 font: the 5:3:3-named file beside the font file when
// it exists; else, when the font file is itself the outline (.pfb, .pfa, .t1), its metrics file
// (same stem, .afm else .pfm) when it exists; else a null text.
QString VDOutlineFontFilePathForName(const QString &postScriptName);
QString VDOutlineFontFilePathForName(const QString &postScriptName,
                                     const kestora::platform::FontRegistry &registry);

// The format code of the stored format ("'true'", "'LWFN'", "'typ1'", "'OTTO'"), or a null text.
QString VDFontFormatCodeForName(const QString &postScriptName);
QString VDFontFormatCodeForName(const QString &postScriptName, const kestora::platform::FontRegistry &registry);

// The code of a stored format number, or a null text for any other number.
QString VDFontFormatCodeForFormat(int storedFormat);

// The display name of one of the four codes ("True Type", "Type 1", "OpenType (Type 1)",
// "OpenType"), translated; any other code comes back unchanged.
QString VDLocalizedFontFormatName(const QString &formatCode);

// The name without a subset tag: "ABCDEF+Helvetica" gives "Helvetica". A tag is six characters
// unchanged by upper-casing followed by "+", with at least one character after it.
QString VDFontNameWithoutSubsetPrefix(const QString &fontName);

// The printer-font file name of a Type 1 font by the 5:3:3 rule ("Helvetica-BoldOblique" gives
// "HelveBolObl"); no extension.
QString VDOutlineFontFileName(const QString &postScriptName);

// Whether a font file's extension makes it a Type 1 outline itself (.pfb, .pfa, .t1, any case).
bool VDIsType1OutlineFile(const QString &fontFilePath);
