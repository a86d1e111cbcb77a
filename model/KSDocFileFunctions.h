#pragma once

// The plain functions beside the entry class that every view of entries needs: the sort
// comparison, the localized kind and subkind names, subkind detection and the size text.
// None keeps state; all run on any thread.

#include <QString>
#include <QtGlobal>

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

// What compareDocFiles reads of one entry for one key, taken once: a sort of n entries then folds
// each name once rather than twice in each of its n log n comparisons. Valid while the entry is
// unchanged, so it lives no longer than one sort.
struct KSDocFileSortKey {
    enum class Rule { Name, FileSize, Status, DocType, ShouldCollect, DateModified };
    static Rule ruleFor(const QString &sortKey);
    static KSDocFileSortKey of(const KSDocFile &entry, Rule rule);

    Rule rule = Rule::Name;
    bool isGroup = false;
    bool hasName = false;
    QString foldedName;
    // The value of the rule's own key; absent sizes and dates fall back to the name.
    bool hasValue = false;
    quint64 size = 0;
    double seconds = 0;
    qint64 level = 0;
    qint64 subLevel = 0;
};
// compareDocFiles over two keys of one rule.
int compareDocFileSortKeys(const KSDocFileSortKey &a, const KSDocFileSortKey &b);

// Case-insensitive comparison of two texts as the platform does it: canonical equivalents (NFC)
// and case variants compare equal. -1, 0 or 1.
int caseInsensitiveCompare(const QString &a, const QString &b);
// The text as caseInsensitiveCompare sees it: two texts compare equal when these are equal.
QString caseFoldedText(const QString &text);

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
