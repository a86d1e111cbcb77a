#include "widgets/KSElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

KSElidedLabel::KSElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString KSElidedLabel::displayedText() const
{
    // A label narrower than its margins (not laid out yet) has no width for text, never a
    // negative one.
    const int width = std::max(0, contentsRect().width() - 2 * margin());
    return fontMetrics().elidedText(text(), Qt::ElideRight, width);
}

QSize KSElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void KSElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), displayedText(), foregroundRole());
}

bool KSElidedLabel::event(QEvent *event)
{
    // The tool tip follows the width at the moment it is asked for: setText() and resizing
    // call nothing that could keep it up to date.
    if (event->type() == QEvent::ToolTip)
        setToolTip(isElided() ? text() : QString());
    return QLabel::event(event);
}
