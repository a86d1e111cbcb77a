/*
 * Draws line edits whose visible content can differ from their value. Both paint methods either
 * leave the work to the base class or draw the panel themselves and put a replacement text on it,
 * so text() is never altered for display. The truncating field also reserves a left margin for its
 * image, derived from the field's own rectangle, and works out at each draw whether the text fits,
 * from which its tool tip follows.
 */
#include "widgets/VDTextField.h"

#include "widgets/CellGeometry.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

using namespace kestora::widgets;

VDTextField::VDTextField(QWidget *parent)
    : QLineEdit(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, placeholderGray());
    setPalette(palette);
    // Passes the member's initial value on to the line edit's placeholder, which would otherwise
    // not be set from it.
    setNilString(m_nilString);
}

void VDTextField::setNilString(const std::optional<QString> &text)
{
    m_nilString = text;
    setPlaceholderText(text.value_or(QString()));
    update();
}

void VDTextField::setNAString(const std::optional<QString> &text)
{
    m_naString = text;
    update();
}

void VDTextField::setShowNAString(bool show)
{
    m_showNAString = show;
    update();
}

std::optional<QString> VDTextField::substituteText() const
{
    return textFieldSubstitute(text(), m_nilString, m_naString, m_showNAString);
}

void VDTextField::paintEvent(QPaintEvent *event)
{
    // The placeholder is the line edit's own; only the not-applicable text needs drawing, and
    // it is drawn over the frame rather than swapped into the value (that would emit
    // textChanged and move the cursor).
    if (!(m_naString && m_showNAString)) {
        // The normal path: the line edit draws value, cursor and placeholder.
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    // The panel comes first, as it would cover text drawn earlier. The value and the cursor are
    // left out on this path.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this)
                           .marginsRemoved(textMargins())
                           .adjusted(2, 0, -2, 0);
    painter.setPen(placeholderGray());
    painter.setFont(font());
    painter.drawText(area, static_cast<int>(alignment() | Qt::TextSingleLine),
                     fontMetrics().elidedText(*m_naString, Qt::ElideRight, area.width()));
}

VDTruncatingTextField::VDTruncatingTextField(QWidget *parent)
    : VDTextField(parent)
{
}

QRect VDTruncatingTextField::textArea() const
{
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    // The line edit keeps 2 pixels free on either side of its text.
    return style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
}

void VDTruncatingTextField::setImage(const QImage &image)
{
    m_image = image;
    updateTextMargins();
    update();
}

// Replaces only the left margin and keeps the other three. The width is rounded up, so a slice of
// 18.2 pixels reserves 19 and the text can't start under the image. Without an image the slice is
// computed from no size.
void VDTruncatingTextField::updateTextMargins()
{
    const std::optional<QSizeF> size =
        m_image.isNull() ? std::nullopt : std::optional<QSizeF>(m_image.deviceIndependentSize());
    QMargins margins = textMargins();
    margins.setLeft(static_cast<int>(std::ceil(imageDrawSliceWidth(QRectF(rect()), size))));
    setTextMargins(margins);
}

void VDTruncatingTextField::resizeEvent(QResizeEvent *event)
{
    VDTextField::resizeEvent(event);
    // The slice width depends on the field's rectangle, so the margin has to follow each resize.
    // Without an image the margins stay as they are.
    if (!m_image.isNull())
        updateTextMargins();
}

QString VDTruncatingTextField::displayedText() const
{
    if (!isReadOnly() || fontMetrics().horizontalAdvance(text()) <= textArea().width())
        return text();
    // A very narrow field can leave a negative width after margins and padding, hence the lower
    // limit of 0.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textArea().width()));
}

void VDTruncatingTextField::paintEvent(QPaintEvent *event)
{
    // Measured for editable fields too, so they get the tool tip although their text isn't
    // shortened.
    if (m_measuresTruncation)
        m_isTruncated = !text().isEmpty() && fontMetrics().horizontalAdvance(text()) > textArea().width();
    const QString shown = displayedText();
    // Only a shortened text is drawn here, which implies a read-only field. The not-applicable
    // text takes precedence and goes to the base class.
    if (shown != text() && !(naString() && showNAString())) {
        QPainter painter(this);
        QStyleOptionFrame frame;
        initStyleOption(&frame);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.setFont(font());
        painter.drawText(textArea(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine), shown);
    } else {
        VDTextField::paintEvent(event);
    }
    // Drawn last so that the panel doesn't cover it. The painter above is already out of scope,
    // since a widget allows only one active painter at a time.
    if (!m_image.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imageFrameForCellFrame(QRectF(rect()), m_image.deviceIndependentSize()), m_image);
    }
    // Each draw sets the tool tip to the full text or clears it, so one set from outside doesn't
    // last. The comparison avoids a change event on every repaint.
    const QString tip = m_isTruncated ? text() : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}
