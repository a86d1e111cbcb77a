/*
 * Draws a list cell in two lines, the file path above and a smaller line with the file's kind,
 * size and modification date below. At each draw paint() takes the path from the item panel and
 * asks infoLine() about the file on disk, so nothing is cached between draws. The answer chooses
 * the layout: two lines, or the path alone when there is none. sizeHint() repeats the vertical
 * arithmetic of paint(), so the two must change together.
 */
#include "widgets/KSPathAndInfoTextCell.h"

#include "widgets/CellGeometry.h"
#include "widgets/ItemPanel.h"
#include "widgets/RelativeAdditions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QMimeDatabase>
#include <QPainter>

using namespace kestora::widgets;

KSPathAndInfoTextCell::KSPathAndInfoTextCell(SizeFormatter sizeText, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_sizeText(std::move(sizeText))
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_locale(QLocale::system())
    , m_zone(QTimeZone::systemTimeZone())
{
}

void KSPathAndInfoTextCell::setLocale(const QLocale &locale, const QTimeZone &zone)
{
    m_locale = locale;
    m_zone = zone;
}

std::optional<QString> KSPathAndInfoTextCell::kindOfFile(const QString &path)
{
    // The default match may read the file's content as well as its name, so this can touch the
    // disk.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // Qt names every file something; its catch-all for unknown bytes is no description at all.
    if (!type.isValid() || type.isDefault() || type.comment().isEmpty())
        return std::nullopt;
    return type.comment();
}

std::optional<QString> KSPathAndInfoTextCell::infoLine(const QString &path) const
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    // A negative size counts as 0 before the unsigned cast, which would otherwise make it huge.
    // Without a formatter the size is an empty text.
    const QString size = m_sizeText ? m_sizeText(static_cast<quint64>(std::max<qint64>(0, info.size()))) : QString();
    const QDateTime modified = info.lastModified();
    const QString date = modified.isValid() ? relativeFinderDescription(modified, m_clock(), m_locale, m_zone) : QString();
    return pathInfoLine(kindOfFile(path), size, date);
}

QFont KSPathAndInfoTextCell::smallFont(const QFont &font)
{
    QFont small = font;
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() is -1. A 13
    // pixel font gives 11, a 16 pixel one 176 / 13 = 13.
    const int pixels = QFontInfo(font).pixelSize();
    small.setPixelSize(std::max(1, pixels * 11 / 13));
    return small;
}

void KSPathAndInfoTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString path = drawItemPanel(painter, opt);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();

    const bool selected = opt.state & QStyle::State_Selected;
    // The highlighted style is that of a selected row in the list that has the focus.
    const auto *view = qobject_cast<const QAbstractItemView *>(opt.widget);
    // focusWidget() stays set while the window is inactive, so the row keeps its highlighted style
    // then. Without a view the cell counts as focused.
    const bool focused = !view || (view->window() && view->window()->focusWidget() == view);
    const bool highlighted = selected && focused;
    const QColor textColor = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect cell = opt.rect.adjusted(margin, 0, -margin, 0);
    const std::optional<QString> info = infoLine(path);

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(textColor);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if (!info) {
        const QRect lower = cell.adjusted(0, 8, 0, 0);
        painter->drawText(lower, flags, opt.fontMetrics.elidedText(path, Qt::ElideMiddle, lower.width()));
        painter->restore();
        return;
    }
    painter->drawText(cell, flags, opt.fontMetrics.elidedText(path, Qt::ElideMiddle, cell.width()));
    const int p = QFontInfo(opt.font).pixelSize();
    // The second line starts 4 pixels below the font's pixel size: 17 down for a 13 pixel font.
    const QRect infoRect = cell.adjusted(0, p + 4, 0, 0);
    const QFont small = smallFont(opt.font);
    painter->setFont(small);
    painter->setPen(pathInfoColor(highlighted, textColor));
    painter->drawText(infoRect, flags, QFontMetrics(small).elidedText(*info, Qt::ElideRight, infoRect.width()));
    painter->restore();
}

QSize KSPathAndInfoTextCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int p = QFontInfo(opt.font).pixelSize();
    const QFontMetrics small(smallFont(opt.font));
    // The height is that of two lines even for a path without a file, which spares a look at the
    // disk. The width counts the path alone; paint() elides a longer information line.
    return QSize(opt.fontMetrics.horizontalAdvance(opt.text) + 8, p + 4 + small.height() + 2);
}
