/*
 * Turns an entry and a snapshot of its loaded record into plain values that a view can copy into
 * its table and drawer. buildRows makes rows through the small factories at the top, valueText
 * words the information values, and viewIdentifier and rowHeight then go by the row type those
 * factories wrote. The record comes in as a function because calling it starts the entry's loads,
 * so buildRows and previewContent call it at most once, and not for a null entry or a group.
 * drawerContent needs no record; it asks its caller which actions are allowed.
 */
#include "document/InfoTableRows.h"

#include "document/DocumentColumns.h"
#include "platform/core/Localization.h"
#include "widgets/RelativeAdditions.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

using kestora::platform::format;
using kestora::platform::localizedString;

namespace InfoTableRows {

namespace {

Row iconRow(const KSDocFile &entry, const QImage &icon)
{
    Row row;
    row.rowType = QStringLiteral("iconRow");
    row.text = entry.name();
    row.infoKey = QStringLiteral("Icon");
    row.icon = icon;
    row.statusIcon = entry.statusIcon();
    row.statusMessage = entry.statusMessage();
    return row;
}

Row headerRow(const QString &title, const QString &key)
{
    Row row;
    row.rowType = QStringLiteral("header");
    row.text = title;
    row.infoKey = key;
    row.numberOfChildren = 1;
    return row;
}

Row valueRow(const QString &text, const QString &key)
{
    Row row;
    row.rowType = QStringLiteral("row");
    row.text = text;
    row.infoKey = key;
    return row;
}

// Stays a row of type "header", so rowHeight treats it like the other headers; headerActionTarget
// is what makes viewIdentifier choose the cell with the button. Selector, icon and tip must all
// follow from the one exists value, or the button would announce something other than what it
// does.
Row pathHeaderRow(const KSDocFile &entry, const TitleFunction &title)
{
    const QString pathKey = QStringLiteral("Path");
    Row row = headerRow(title(pathKey, entry.docType()), pathKey);
    const bool exists = entry.exists();
    row.headerActionTarget = true;
    row.headerActionSelector = exists ? RevealAction : LocateAction;
    row.headerActionIconName = exists ? QStringLiteral("NSFollowLinkFreestandingTemplate")
                                      : QStringLiteral("NSRevealFreestandingTemplate");
    // The button of a missing file locates it, so its tip says so.
    row.headerActionIconTooltip = exists ? localizedString("Reveal in Finder") : localizedString("Locate Missing File");
    return row;
}

QImage groupImage(const KSDocFile &group)
{
    if (group.docSubType() == KSDocSubTypeFontsGroup)
        return DocumentColumns::namedImage(QStringLiteral("CoverFlowGroup-Fonts"));
    if (group.docSubType() == KSDocSubTypeImagesGroup)
        return DocumentColumns::namedImage(QStringLiteral("CoverFlowGroup-Images"));
    return {};
}

// Goes by the subtype alone, and its two cases must match those of groupImage: a subtype added
// only here would get an icon row with a null image.
bool hasGroupImage(const KSDocFile &group)
{
    return group.docSubType() == KSDocSubTypeFontsGroup || group.docSubType() == KSDocSubTypeImagesGroup;
}

} // namespace

DateContext DateContext::current()
{
    return {QDateTime::currentDateTime(), QLocale::system(), QTimeZone::systemTimeZone()};
}

QString valueText(const QVariant &value, const DateContext &dates)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return kestora::widgets::relativeMediumDescription(value.toDateTime(), dates.now, dates.locale, dates.zone);
    case QMetaType::QDate:
        // The date becomes the start of its day in the context's zone, the same zone the relative
        // words are worked out in; with another zone it could slip to the neighbouring day.
        return kestora::widgets::relativeMediumDescription(value.toDate().startOfDay(dates.zone), dates.now,
                                                           dates.locale, dates.zone);
    case QMetaType::Double:
        // Sixteen significant digits hide the noise of binary fractions: 0.1 + 0.2 reads "0.3",
        // and 300.0 reads "300". A float holds fewer good digits and gets seven below, since 0.1f
        // shown with sixteen would reveal its rounding error.
        return QString::number(value.toDouble(), 'g', 16);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', 7);
    case QMetaType::Bool:
        // QVariant would write a bool as "true" or "false", so it is handled before the general
        // conversion to text.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    // Lists and dictionaries have no plain text; their description reads like one.
    return format(QStringLiteral("%@"), value);
}

TableContent buildRows(const KSDocFile *entry, const std::function<RecordSnapshot()> &record,
                       const TitleFunction &title, const DateContext &dates)
{
    TableContent content;
    if (!entry) {
        content.infoSpinner = Spinner::Stop;
        return content;
    }
    if (entry->isGroup()) {
        // A group is no file: nothing is loaded for it, so nothing is awaited either.
        content.infoSpinner = Spinner::Stop;
        if (hasGroupImage(*entry))
            content.rows.push_back(iconRow(*entry, groupImage(*entry)));
        return content;
    }
    const RecordSnapshot snapshot = record();
    const QImage icon = entry->icon();
    if (!icon.isNull())
        content.rows.push_back(iconRow(*entry, icon));
    if (entry->hasPath()) {
        content.rows.push_back(pathHeaderRow(*entry, title));
        content.rows.push_back(valueRow(entry->path(), QStringLiteral("Path")));
    }
    for (const auto &[key, value] : snapshot.info) {
        content.rows.push_back(headerRow(title(key, entry->docType()), key));
        content.rows.push_back(valueRow(valueText(value, dates), key));
    }
    // An empty or failed load has ended as surely as a full one.
    content.infoSpinner = snapshot.dataState == LoadState::Loading ? Spinner::Start : Spinner::Stop;
    return content;
}

QString viewIdentifier(const Row &row)
{
    if (row.isHeader())
        return row.headerActionTarget ? QStringLiteral("HeaderActionCell") : QStringLiteral("HeaderCell");
    if (row.isIconRow())
        return QStringLiteral("InfoIconCell");
    return QStringLiteral("RowCell");
}

QFont valueFont()
{
    // A font set in pixels reports a point size of -1, hence the second branch. 13 points become
    // 11, while 7 stop at the floor of 6.
    QFont font = QApplication::font();
    // The desktop's small size: two points under its standard one, as the lists' small text.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 2.0));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(8, font.pixelSize() - 2));
    return font;
}

QSizeF sizeForWidth(double width, const QString &text, const QFont &font)
{
    if (text.isEmpty() || !(width > 0))
        return {0, 0};
    // The measure the value fields draw with (word wrap, words wider than the line broken),
    // so a row is exactly as tall as its text.
    const QFontMetricsF metrics(font);
    const QRectF used = metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text);
    return used.size();
}

double rowHeight(const Row &row, std::optional<double> tableWidth, const QFont &font)
{
    if (row.isIconRow())
        return IconRowHeight;
    if (row.isHeader())
        return HeaderRowHeight;
    // Without a table (or narrower than the insets) there is no room to lay the text out in.
    const double width = tableWidth ? std::max(0.0, *tableWidth - 2 * ValueInset) : 0.0;
    // In a table 200 wide the text wraps at 194. A table 4 wide leaves a width of 0, so the text
    // measures zero and the row keeps just its two insets, 6 high.
    return 2 * ValueInset + sizeForWidth(width, row.text, font).height();
}

PreviewContent previewContent(const KSDocFile *entry, const std::function<RecordSnapshot()> &record)
{
    PreviewContent content;
    if (!entry || entry->isGroup())
        return content;
    const RecordSnapshot snapshot = record();
    // An image in the record wins over the state of the load: it is shown with the spinner stopped
    // even if previewState is still Loading.
    if (!snapshot.preview.isNull()) {
        content.image = snapshot.preview;
        return content;
    }
    if (snapshot.previewState == LoadState::Loading) {
        content.spinner = Spinner::Start;
        return content;
    }
    content.showsNoPreview = true;
    return content;
}

DrawerContent drawerContent(const KSDocFile *entry, const std::function<bool(const QString &action)> &allows)
{
    DrawerContent content;
    if (!entry)
        return content; // nothing to act on: every button stays off
    content.icon = entry->icon();
    content.title = entry->name();
    content.type = entry->subType();
    content.path = entry->hasPath() ? entry->path() : QString();
    content.revealEnabled = allows(RevealAction);
    content.openEnabled = allows(OpenAction);
    content.scanEnabled = allows(ScanAction);
    // Unlike the other buttons, this one needs the entry to be an image as well as the window's
    // permission.
    content.locateEnabled = allows(LocateAction) && entry->docType() == KSDocTypeImage;
    content.statusImageName = KSDocFile::statusIconNameForStatusLevel(entry->statusLevel());
    content.statusText = format(QStringLiteral("%@ %@"), entry->statusMessage(), entry->remedyMessage());
    return content;
}

} // namespace InfoTableRows
