/*
 * Works out, from an entry's present state, what a cell shows and which entries a click on its
 * check box changes. The column's identifier string picks the rule, and the outline role varies it
 * where the two trees differ. Values, decoration and check states are computed anew on each call;
 * the loaded bundle images are the only data that build up. A check edit first gathers its targets
 * and then sets their flags, while column widths come from measuring sample texts instead of real
 * entries.
 */
#include "document/DocumentColumns.h"

#include "model/KSDocFileFunctions.h"
#include "model/KSDocFileServices.h"
#include "platform/core/Bundle.h"
#include "platform/core/Localization.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>

using kestora::platform::format;
using kestora::platform::localizedString;

namespace DocumentColumns {

namespace {

// The format of the date cells ("%m-%d-%y, %I:%M %p"), as Qt writes it.
const QString kDateFormat = QStringLiteral("MM-dd-yy, hh:mm AP");

// A cell's margins and the gap the style leaves between its image and its text.
constexpr int kCellPadding = 12;
// The status images are drawn at the row's icon size.
constexpr int kStatusImageSide = 16;

bool isCollectionCopy(OutlineRole role)
{
    return role == OutlineRole::Collection;
}

} // namespace

const QStringList &identifiers()
{
    static const QStringList ids{Check, Name, Type, Size, Status, DateModified};
    return ids;
}

// The check column and unknown identifiers both end up with an empty title, which columnWidth then
// measures as zero.
QString headerTitle(const QString &identifier)
{
    if (identifier == Name)
        return localizedString("Name");
    if (identifier == Type)
        return localizedString("Type");
    if (identifier == Size)
        return localizedString("Size");
    if (identifier == Status)
        return localizedString("Status");
    if (identifier == DateModified)
        return localizedString("Date Modified");
    return QString();
}

QString nameText(const KSDocFile &entry)
{
    // Groups are handled first, so they never get the missing-file suffix. Their number counts
    // direct children, whereas checkState counts all descendants.
    if (entry.isGroup())
        return format(QStringLiteral("%@ (%i)"), entry.name(), entry.numberOfChildren());
    if (!entry.exists())
        return format(QStringLiteral("%@ (Not found)"), entry.nameWithInternalStatus());
    return entry.nameWithInternalStatus();
}

QString dateText(const QVariant &date)
{
    // A variant of another type would convert to a default date, so it is refused here and the
    // cell stays blank.
    if (date.isNull() || !date.canConvert<KSDate>())
        return QString();
    return date.value<KSDate>().toDateTime().toLocalTime().toString(kDateFormat);
}

QVariant objectValue(const QString &identifier, const KSDocFile &entry)
{
    if (identifier == Name)
        return nameText(entry);
    if (identifier == Type)
        return entry.subType();
    if (identifier == Size)
        return entry.isGroup() ? QVariant() : QVariant(entry.fileSizeAsString());
    // Returns the raw date instead of its text; dateText does the formatting. Groups have neither
    // size nor date.
    if (identifier == DateModified)
        return entry.isGroup() ? QVariant() : entry.dateModified();
    return {};
}

int checkState(const KSDocFile &entry)
{
    if (!entry.isGroup())
        return entry.shouldCollect() ? CheckOn : CheckOff;
    const int32_t toCollect = entry.numberOfAllChildrenToCollect();
    // Must come before the comparison below: an empty group has 0 of 0 to collect and would
    // otherwise show as on.
    if (toCollect == 0)
        return CheckOff;
    // With five descendants, five to collect gives on, three give mixed, and none has already
    // returned off.
    return toCollect == entry.numberOfAllChildren() ? CheckOn : CheckMixed;
}

QString statusImageNameForLevel(int32_t level)
{
    return KSDocFile::statusBandImageName(level);
}

QString statusColumnImageName(int32_t level, int32_t docType, bool isGroup)
{
    if (isGroup)
        return QString();
    // An image or font at the OK level leaves its cell blank, while a document at the same level
    // gets the OK image. Other levels are treated alike for all three.
    if (level == KSStatusLevelOK && docType != KSDocTypeDocument)
        return QString();
    return statusImageNameForLevel(level);
}

QImage namedImage(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Asked on each call and never cached, so an installed provider takes effect at once, even for
    // names already loaded from the bundle.
    if (KSImageProvider *provider = KSDocFileServices::imageProvider())
        return provider->namedImage(name);
    // Bundle images never change while the application runs; the outlines draw them per row.
    static QHash<QString, QImage> loaded;
    const auto it = loaded.constFind(name);
    if (it != loaded.cend())
        return *it;
    const QString path = kestora::platform::Bundle::main().pathForImageResource(name);
    const QImage image = path.isEmpty() ? QImage() : QImage(path);
    // Failed lookups are stored too, as null images, so a missing resource is searched for once
    // and not at every redraw. The table has no lock, which is one reason to stay on the main
    // thread.
    loaded.insert(name, image);
    return image;
}

// Writes only the fields that belong to the column and leaves the rest as the caller passed them.
// A cell reused for another column therefore needs resetting first.
void decorateCell(OutlineRole role, const QString &identifier, const KSDocFile &entry, CellState &cell)
{
    if (identifier == Check) {
        cell.enabled = entry.canCollect();
        // Where this is false, shownState draws a mixed group as on, although the state field
        // still holds the mixed value.
        cell.allowsMixedState = role == OutlineRole::Documents;
        cell.state = checkState(entry);
    } else if (identifier == Name) {
        // Files show their own icon, and groups show a status image only in the documents outline.
        // The name and image are cleared in the other cases, so a reused cell keeps no picture
        // from the row before.
        if (!entry.isGroup()) {
            cell.imageName.clear();
            cell.image = entry.iconImage();
        } else if (role == OutlineRole::Documents) {
            cell.imageName = statusImageNameForLevel(entry.statusLevel());
            cell.image = namedImage(cell.imageName);
        } else {
            cell.imageName.clear();
            cell.image = QImage();
        }
    } else if (identifier == Size) {
        cell.alignment = Qt::AlignRight;
    } else if (identifier == Status) {
        cell.imageName = statusColumnImageName(entry.statusLevel(), entry.docType(), entry.isGroup());
        cell.image = namedImage(cell.imageName);
    }
}

bool isItemExpandable(const KSDocFile &entry)
{
    // An empty group counts as expandable here but not in shouldExpandItem, so it has a disclosure
    // mark and stays closed.
    return entry.hasChildren() || entry.isGroup();
}

bool shouldExpandItem(const KSDocFile &entry)
{
    return entry.hasChildren();
}

KSDocFileList checkEditTargets(OutlineRole role, const QString &identifier, const KSDocFile &entry)
{
    if (identifier != Check || !entry.canCollect())
        return {};
    // The references handed out must allow changes, hence the cast. shared_from_this requires that
    // the entry is already held by a shared pointer; one created on the stack would throw.
    KSDocFile &mutableEntry = const_cast<KSDocFile &>(entry);
    if (!isCollectionCopy(role))
        return {mutableEntry.shared_from_this()};
    // A copy in the collection tree stands for the document-tree entries that put it there: the
    // tick is theirs, or the next rebuild would bring the copy straight back.
    KSDocFileList copies;
    // A group contributes its descendants and not itself, so ticking it reaches the owners of the
    // copies inside it.
    if (entry.isGroup())
        copies = entry.allChildren();
    else
        copies.push_back(mutableEntry.shared_from_this());
    KSDocFileList targets;
    for (const KSDocFileRef &copy : copies) {
        for (const KSDocFileRef &owner : copy->owners()) {
            // One owner may stand behind several copies and must appear once: copies owned by A
            // and B, and by B alone, give the targets A and B. Null owners and owners that cannot
            // be collected are left out.
            if (owner && owner->canCollect() && std::find(targets.cbegin(), targets.cend(), owner) == targets.cend())
                targets.push_back(owner);
        }
    }
    // May be empty even for a collectable entry, when no copy has a usable owner; applyCheckEdit
    // then reports false.
    return targets;
}

bool applyCheckEdit(OutlineRole role, const QString &identifier, const KSDocFile &entry, int newState)
{
    // The list is complete before the first flag changes, so the loop does not walk the tree it is
    // editing.
    const KSDocFileList targets = checkEditTargets(role, identifier, entry);
    // Down to the target's children only: the document above an unticked image stays collected.
    for (const KSDocFileRef &target : targets)
        target->setShouldCollect(newState != CheckOff);
    return !targets.empty();
}

// An empty result tells the caller to keep its present key. Size sorts only the collection tree,
// status and the check mark only the document list, and the date column neither.
std::optional<QString> sortKeyForHeader(OutlineRole role, const QString &identifier)
{
    if (role == OutlineRole::Documents) {
        if (identifier == Check)
            return SortByShouldCollect;
        if (identifier == Name)
            return SortByName;
        if (identifier == Type)
            return SortByDocType;
        if (identifier == Status)
            return SortByStatus;
    } else if (role == OutlineRole::Collection) {
        if (identifier == Name)
            return SortByName;
        if (identifier == Type)
            return SortByDocType;
        if (identifier == Size)
            return SortByFileSize;
    }
    return std::nullopt;
}

namespace {

// Every subkind text an entry can show.
QStringList allSubTypeTexts()
{
    QStringList texts;
    // The inner loop relies on the subkind values being consecutive and ending with the printer
    // font file. A subkind added after it would not be measured, and its text could be cut off.
    for (int32_t kind : {KSDocTypeUnknown, KSDocTypeDocument, KSDocTypeImage, KSDocTypeFont}) {
        for (int32_t sub = KSDocSubTypeUnknown; sub <= KSDocSubTypePrinterFontFile; ++sub)
            texts.append(localizedDocSubTypeName(kind, sub));
    }
    return texts;
}

// The text with every digit replaced by the font's widest one.
QString withWidestDigits(const QString &text, const QFontMetrics &metrics)
{
    // Digits can differ in width in a proportional font, so the widest is found by measuring; on a
    // tie the earlier digit stays.
    QChar widest = u'0';
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
            widest = QChar(d);
    }
    QString out = text;
    for (QChar &c : out) {
        // Separators and letters are kept, so if 4 is widest, "12-31-99" becomes "44-44-44".
        if (c.isDigit())
            c = widest;
    }
    return out;
}

int widestText(const QStringList &texts, const QFontMetrics &metrics)
{
    // An empty list measures 0, leaving the header to set the width.
    int widest = 0;
    for (const QString &t : texts)
        widest = std::max(widest, metrics.horizontalAdvance(t));
    return widest;
}

} // namespace

int columnWidth(const QString &identifier, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString header = headerTitle(identifier);
    const int headerWidth = metrics.horizontalAdvance(header) + 2 * kCellPadding;
    int content = 0;
    if (identifier == Check) {
        // 16 for the box plus 12 of padding gives 28, whatever the font.
        return kStatusImageSide + kCellPadding;
    } else if (identifier == Type) {
        content = widestText(allSubTypeTexts(), metrics);
    } else if (identifier == Size) {
        // Which unit makes the longest text depends on the font, so a sample of each is measured
        // instead of picking one.
        content = widestText({withWidestDigits(QStringLiteral("943717 KB"), metrics),
                              withWidestDigits(QStringLiteral("921.6 MB"), metrics),
                              withWidestDigits(QStringLiteral("9999.9 GB"), metrics)},
                             metrics);
    } else if (identifier == Status) {
        content = kStatusImageSide;
    } else if (identifier == DateModified) {
        // Has to keep the same layout as kDateFormat; a longer format would need a longer sample.
        // The two day halves are added afterwards and both measured, since either may be wider.
        const QString sample = withWidestDigits(QStringLiteral("12-31-99, 12:59 "), metrics);
        content = widestText({sample + QStringLiteral("AM"), sample + QStringLiteral("PM")}, metrics);
    } else {
        // Returns before the header is considered, so the name column and unknown identifiers give
        // exactly 0.
        return 0;
    }
    // The header has padding on both sides and the content only once: content 60 and header 50
    // compare as 72 and 74, so the column becomes 74 wide.
    return std::max(content + kCellPadding, headerWidth);
}

} // namespace DocumentColumns
