#pragma once

// The plain functions beside the entry class that every view of entries needs: the sort
// comparison, the localized kind and subkind names, subkind detection and the size text.
// None keeps state; all run on any thread.

#include <QString>

#include <cstdint>

class KSDocFile;

// -1 when a goes before b, 0 on a tie, 1 when a goes after b. Groups tie with everything (so sort
// with ksStableSortDocFiles, never std::sort). A key without a rule of its own sorts by name.
//   SortByName          case-insensitive name; entries without a name first
//   SortByFileSize      larger first (either size absent: by name)
//   SortByStatus        higher level first
//   SortByDocType       kind, then subkind, smaller first
//   SortByShouldCollect entries to be collected first
//   SortByDateModified  newest first (either date absent: by name)
// Ties of the other keys go by name.
int compareDocFiles(const KSDocFile &a, const KSDocFile &b, const QString &sortKey);

// Case-insensitive comparison of two texts as the platform does it: canonical equivalents (NFC)
// and case variants compare equal. -1, 0 or 1.
int caseInsensitiveCompare(const QString &a, const QString &b);

// "Document", "Image", "Font", "Unknown" (localized); empty for every other kind.
QString localizedDocTypeName(int32_t docType);
// "Illustrator Document", "Type 1 Font", "Printer Font File", "Unknown" ... (each word
// localized); empty for groups.
QString localizedDocSubTypeName(int32_t docType, int32_t docSubType);

// The subkind of a document or image from its path's extension (case-insensitive), the file's
// HFS type and the creator code in its attributes; -1 when nothing matches and for other kinds.
int32_t docSubTypeForDocFile(const KSDocFile &docFile);

// "%d KB" below 943,718 bytes, "%.1f MB" below 966,367,641, else "%.1f GB" (not localized).
QString fileSizeString(quint64 bytes);
