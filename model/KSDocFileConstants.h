#pragma once

// The codes and key strings of the entry model. Kinds, subkinds and status levels are plain
// 32-bit integers, not closed enumerations: collection files may hold values this version does
// not list, and every switch over them falls to its default branch for those.
//
// The attribute keys and sort keys are strings whose value is their own name; the attribute keys
// are stored in collection files, so they are part of the file format.

#include <QString>

#include <cstdint>

// Kinds (docType).
inline constexpr int32_t KSDocTypeUnknown = -1;
inline constexpr int32_t KSDocTypeNone = 0;
inline constexpr int32_t KSDocTypeDocument = 1;
inline constexpr int32_t KSDocTypeImage = 2;
inline constexpr int32_t KSDocTypeFont = 3;
inline constexpr int32_t KSDocTypeGroup = 4;

// Subkinds (docSubType); 0 and -1 hold for every kind, the others depend on the kind.
inline constexpr int32_t KSDocSubTypeUnknown = -1;
inline constexpr int32_t KSDocSubTypeNone = 0;

inline constexpr int32_t KSDocSubTypeIllustratorDocument = 1;
inline constexpr int32_t KSDocSubTypeInDesignDocument = 2;
inline constexpr int32_t KSDocSubTypeQuarkXPressDocument = 3;
inline constexpr int32_t KSDocSubTypePDFDocument = 4;
inline constexpr int32_t KSDocSubTypeEPSDocument = 5;

inline constexpr int32_t KSDocSubTypeEPSImage = 1; // the only image kind that is scanned itself
inline constexpr int32_t KSDocSubTypeTIFFImage = 2;
inline constexpr int32_t KSDocSubTypeJPEGImage = 3;
inline constexpr int32_t KSDocSubTypePhotoshopImage = 4;
inline constexpr int32_t KSDocSubTypePDFImage = 5;

inline constexpr int32_t KSDocSubTypeTrueTypeFont = 1;
inline constexpr int32_t KSDocSubTypeType1Font = 2;
inline constexpr int32_t KSDocSubTypeOpenTypeFont = 3;
inline constexpr int32_t KSDocSubTypeFontFile = 16;        // a font file of the collection tree
inline constexpr int32_t KSDocSubTypePrinterFontFile = 17; // a Type 1 font's outline file there

inline constexpr int32_t KSDocSubTypeDocumentsGroup = 1;
inline constexpr int32_t KSDocSubTypeImagesGroup = 2;
inline constexpr int32_t KSDocSubTypeFontsGroup = 3;

// Status levels: below 16 fine (7 and 8 are notices), 16 to 31 a warning, 32 and above an error
// (never collectable).
inline constexpr int32_t KSStatusLevelOK = 0;
inline constexpr int32_t KSStatusLevelCannotParse = 7;
inline constexpr int32_t KSStatusLevelNeedsScan = 8;
inline constexpr int32_t KSStatusLevelWarning = 16;
inline constexpr int32_t KSStatusLevelErroredChildren = 17;
inline constexpr int32_t KSStatusLevelError = 32;
inline constexpr int32_t KSStatusLevelMissing = 33;
inline constexpr int32_t KSStatusLevelDuplicateFilename = 34;
inline constexpr int32_t KSStatusLevelAllChildrenErrored = 35;

// Attribute keys, in their order of declaration.
inline const QString KSAttrKeyName = QStringLiteral("KSAttrKeyName");
inline const QString KSAttrKeyPath = QStringLiteral("KSAttrKeyPath");
inline const QString KSAttrKeyPrinterFontPath = QStringLiteral("KSAttrKeyPrinterFontPath");
inline const QString KSAttrKeyDestPath = QStringLiteral("KSAttrKeyDestPath");
inline const QString KSAttrKeyType = QStringLiteral("KSAttrKeyType");
inline const QString KSAttrKeySubType = QStringLiteral("KSAttrKeySubType");
inline const QString KSAttrKeyIconImage = QStringLiteral("KSAttrKeyIconImage");
inline const QString KSAttrKeyPreviewImage = QStringLiteral("KSAttrKeyPreviewImage");
inline const QString KSAttrKeyFileSize = QStringLiteral("KSAttrKeyFileSize");
inline const QString KSAttrKeyFileHFSCreator = QStringLiteral("KSAttrKeyFileHFSCreator");
inline const QString KSAttrKeyFileHFSType = QStringLiteral("KSAttrKeyFileHFSType");
inline const QString KSAttrKeyFileType = QStringLiteral("KSAttrKeyFileType");
inline const QString KSAttrKeyDateModified = QStringLiteral("KSAttrKeyDateModified");
inline const QString KSAttrKeyDateCreated = QStringLiteral("KSAttrKeyDateCreated");
inline const QString KSAttrKeyIsInternal = QStringLiteral("KSAttrKeyIsInternal");
inline const QString KSAttrKeyParent = QStringLiteral("KSAttrKeyParent");
inline const QString KSAttrKeyChildren = QStringLiteral("KSAttrKeyChildren");
inline const QString KSAttrKeyOwners = QStringLiteral("KSAttrKeyOwners");
inline const QString KSAttrKeyError = QStringLiteral("KSAttrKeyError");

// Sort keys, in their order of declaration.
inline const QString SortByName = QStringLiteral("SortByName");
inline const QString SortByStatus = QStringLiteral("SortByStatus");
inline const QString SortByDocType = QStringLiteral("SortByDocType");
inline const QString SortByShouldCollect = QStringLiteral("SortByShouldCollect");
inline const QString SortByDateModified = QStringLiteral("SortByDateModified");
inline const QString SortByFileSize = QStringLiteral("SortByFileSize");

// The file-system object types stored under KSAttrKeyFileType (their text is their name).
inline const QString NSFileTypeRegular = QStringLiteral("NSFileTypeRegular");
inline const QString NSFileTypeDirectory = QStringLiteral("NSFileTypeDirectory");
inline const QString NSFileTypeSymbolicLink = QStringLiteral("NSFileTypeSymbolicLink");
inline const QString NSFileTypeSocket = QStringLiteral("NSFileTypeSocket");
inline const QString NSFileTypeCharacterSpecial = QStringLiteral("NSFileTypeCharacterSpecial");
inline const QString NSFileTypeBlockSpecial = QStringLiteral("NSFileTypeBlockSpecial");
inline const QString NSFileTypeUnknown = QStringLiteral("NSFileTypeUnknown");
