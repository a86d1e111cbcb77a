#pragma once

// What the two outlines of the collection window show in their columns, and what a click in a
// column does: the value of each cell, how it is decorated before it is drawn (check state,
// image, alignment), the editable check column, the sort key of a header click, and column
// widths that fit the widest value a column can show.
//
// The outlines ask these functions for every cell they draw, so a cell always shows its entry as
// it is now; nothing here keeps entry values between calls. Main thread only (entries belong to
// it). Headless: nothing here needs a view.

#include "model/KSDocFile.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

// Which outline asks: its rules differ in images, mixed check states and header keys.
enum class OutlineRole {
    Documents,  // the document list with each document's Images and Fonts groups
    Collection, // the collection tree (Documents, Images, Fonts)
    Other,
};

namespace DocumentColumns {

// Column identifiers, compared as exact strings.
inline const QString Check = QStringLiteral("check");
inline const QString Name = QStringLiteral("name");
inline const QString Type = QStringLiteral("type");
inline const QString Size = QStringLiteral("size");
inline const QString Status = QStringLiteral("status");
inline const QString DateModified = QStringLiteral("date modified");
// In the order the outlines show them.
const QStringList &identifiers();
// The header title of the column ("" for the check column).
QString headerTitle(const QString &identifier);

// The check cell's states.
inline constexpr int CheckOff = 0;
inline constexpr int CheckOn = 1;
inline constexpr int CheckMixed = -1;

// How a cell is to be drawn; filled by decorateCell before every draw.
struct CellState {
    bool enabled = true;
    int state = CheckOff;
    // The documents outline's check cells show the mixed state; the collection outline's show it
    // as on.
    bool allowsMixedState = false;
    QString imageName; // a bundle image (status images), empty when the image is the entry's icon
    QImage image;
    Qt::Alignment alignment = Qt::AlignLeft;

    // The state as the cell draws it: a mixed value in a cell without the mixed state is on.
    int shownState() const { return (state == CheckMixed && !allowsMixedState) ? CheckOn : state; }
};

// The object value of a cell: the name text, the subkind text, the size text, the date
// modified (a KSDate); none for the check and status columns and for unknown identifiers.
QVariant objectValue(const QString &identifier, const KSDocFile &entry);
// "Images (3)" for a group (direct children), "a.tif (Not found)" for an entry whose file is
// missing, otherwise the name with its embedded marker.
QString nameText(const KSDocFile &entry);
// The text a date-modified cell shows: "%m-%d-%y, %I:%M %p" in local time; empty for none.
QString dateText(const QVariant &date);

// The state of the check cell: a group counts its descendants (none, all or some to collect).
int checkState(const KSDocFile &entry);
// willDisplayCell: what the cell of the column shows for the entry in that outline.
void decorateCell(OutlineRole role, const QString &identifier, const KSDocFile &entry, CellState &cell);

// The status images in bands of the level: 0 OK, 8 needs a scan, 7 cannot be read, 16 to 31
// caution, 32 and above stop; empty for the levels between.
QString statusImageNameForLevel(int32_t level);
// The status column's image: only documents show the OK image, groups show none.
QString statusColumnImageName(int32_t level, int32_t docType, bool isGroup);
// The named bundle image (through the entries' image provider when one is installed).
QImage namedImage(const QString &name);

// Expansion: an empty group shows a disclosure mark but does not open.
bool isItemExpandable(const KSDocFile &entry);
bool shouldExpandItem(const KSDocFile &entry);

// setObjectValue for the check column: the entries whose collect flags the value sets (the entry
// itself in the documents outline; in the collection outline the document-tree entries its copy
// stands for, or those of every copy of a group). Empty when the column or entry takes no edit.
KSDocFileList checkEditTargets(OutlineRole role, const QString &identifier, const KSDocFile &entry);
// Sets the collect flags of the edit's targets from the new check value (any non-zero value
// ticks); true when something was set.
bool applyCheckEdit(OutlineRole role, const QString &identifier, const KSDocFile &entry, int newState);

// The sort key a click on the column's header sets; none when the key stays as it is.
std::optional<QString> sortKeyForHeader(OutlineRole role, const QString &identifier);

// Widths that show every value a column can hold in the font: the longest subkind text, the
// widest size and date texts, the status images, the check box. The name column takes what is
// left, so it has none here (0).
int columnWidth(const QString &identifier, const QFont &font);

} // namespace DocumentColumns
