#pragma once

// The keys of the XMP information: the dictionary VDXMPReader::infoAtPath answers, read by the
// document scanner, the previews and the info loaders. Each constant holds its key text; "format",
// "width", "height" and "image" serve several constants, at different levels.

#include <QString>
#include <QStringList>

// Top level. Values: QString (format, CreatorTool), QDateTime (the three dates), int (NPages),
// QVariantMap (MaxPageSize), QStringList (PlateNames), QVariantList of QVariantMap (the other arrays).
// Absent properties, dates that do not convert and empty arrays leave their keys out.
inline const QString VDXMPFormatKey = QStringLiteral("format");
inline const QString VDXMPCreatorToolKey = QStringLiteral("CreatorTool");
inline const QString VDXMPCreateDateKey = QStringLiteral("CreateDate");
inline const QString VDXMPModifyDateKey = QStringLiteral("ModifyDate");
inline const QString VDXMPMetadataDateKey = QStringLiteral("MetadataDate");
inline const QString VDXMPThumbnailsKey = QStringLiteral("thumbnails");
inline const QString VDXMPPageInfoKey = QStringLiteral("PageInfo");
inline const QString VDXMPNPagesKey = QStringLiteral("NPages");
inline const QString VDXMPMaxPageSizeKey = QStringLiteral("MaxPageSize");
inline const QString VDXMPFontsKey = QStringLiteral("Fonts");
inline const QString VDXMPPlateNamesKey = QStringLiteral("PlateNames");
inline const QString VDXMPColorantsKey = QStringLiteral("Colorants");
inline const QString VDXMPSwatchGroupsKey = QStringLiteral("SwatchGroups");
inline const QString VDXMPManifestKey = QStringLiteral("Manifest");

// Thumbnail dictionary: width, height int; format QString; image QString (base64 as stored).
inline const QString VDXMPThumbnailWidthKey = QStringLiteral("width");
inline const QString VDXMPThumbnailHeightKey = QStringLiteral("height");
inline const QString VDXMPThumbnailFormatKey = QStringLiteral("format");
inline const QString VDXMPThumbnailImageKey = QStringLiteral("image");

// Page dictionary: PageNumber, width, height int; format, image QString.
inline const QString VDXMPPageNumberKey = QStringLiteral("PageNumber");
inline const QString VDXMPPageWidthKey = QStringLiteral("width");
inline const QString VDXMPPageHeightKey = QStringLiteral("height");
inline const QString VDXMPPageFormatKey = QStringLiteral("format");
inline const QString VDXMPPageImageKey = QStringLiteral("image");

// Page-size dictionary: w, h float; unit QString.
inline const QString VDXMPMaxPageSizeWidthKey = QStringLiteral("w");
inline const QString VDXMPMaxPageSizeHeightKey = QStringLiteral("h");
inline const QString VDXMPMaxPageSizeUnitKey = QStringLiteral("unit");

// Font dictionary: composite bool; the rest QString (family and name without a subset tag).
inline const QString VDXMPFontCompositeKey = QStringLiteral("composite");
inline const QString VDXMPFontFaceKey = QStringLiteral("fontFace");
inline const QString VDXMPFontFamilyKey = QStringLiteral("fontFamily");
inline const QString VDXMPFontNameKey = QStringLiteral("fontName");
inline const QString VDXMPFontFileNameKey = QStringLiteral("fontFileName");
inline const QString VDXMPFontTypeKey = QStringLiteral("fontType");
inline const QString VDXMPFontVersionStringKey = QStringLiteral("versionString");

// Swatch-group dictionary: groupName QString, groupType int, and VDXMPColorantsKey.
inline const QString VDXMPSwatchGroupNameKey = QStringLiteral("groupName");
inline const QString VDXMPSwatchGroupTypeKey = QStringLiteral("groupType");

// Colorant dictionary: swatchName, mode (as stored), type QString; tint float; then by the
// upper-cased mode: GRAY gray int; RGB red, green, blue int; CMYK cyan, magenta, yellow, black
// float; LAB L float, A, B int.
inline const QString VDXMPSwatchNameKey = QStringLiteral("swatchName");
inline const QString VDXMPColorantModeKey = QStringLiteral("mode");
inline const QString VDXMPColorantTypeKey = QStringLiteral("type");
inline const QString VDXMPColorantTintKey = QStringLiteral("tint");
inline const QString VDXMPColorantGrayKey = QStringLiteral("gray");
inline const QString VDXMPColorantRedKey = QStringLiteral("red");
inline const QString VDXMPColorantGreenKey = QStringLiteral("green");
inline const QString VDXMPColorantBlueKey = QStringLiteral("blue");
inline const QString VDXMPColorantCyanKey = QStringLiteral("cyan");
inline const QString VDXMPColorantMagentaKey = QStringLiteral("magenta");
inline const QString VDXMPColorantYellowKey = QStringLiteral("yellow");
inline const QString VDXMPColorantBlackKey = QStringLiteral("black");
inline const QString VDXMPColorantLKey = QStringLiteral("L");
inline const QString VDXMPColorantAKey = QStringLiteral("A");
inline const QString VDXMPColorantBKey = QStringLiteral("B");

// Manifest dictionary: linkForm QString; "EmbedByReference": filePath, instanceID, documentID
// QString; "ReferenceStream": lastURL QUrl and filePath (its decoded path, file or relative URLs
// only); every item: placedXResolution, placedYResolution float, placedResolutionUnit QString.
inline const QString VDXMPManifestLinkFormKey = QStringLiteral("linkForm");
inline const QString VDXMPManifestFilePathKey = QStringLiteral("filePath");
inline const QString VDXMPManifestInstanceIDKey = QStringLiteral("instanceID");
inline const QString VDXMPManifestDocumentIDKey = QStringLiteral("documentID");
inline const QString VDXMPManifestLastURLKey = QStringLiteral("lastURL");
inline const QString VDXMPManifestPlacedXResolutionKey = QStringLiteral("placedXResolution");
inline const QString VDXMPManifestPlacedYResolutionKey = QStringLiteral("placedYResolution");
inline const QString VDXMPManifestPlacedResolutionUnitKey = QStringLiteral("placedResolutionUnit");

// The 58 key constants in the order above (texts repeat where constants share them).
const QStringList &VDXMPInfoKeyConstants();
