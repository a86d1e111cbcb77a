/*
 * Keeps one image and works out its rectangle afresh at each paint from the image size and the
 * contents rectangle, so no geometry is stored that a resize could make stale.
 */
#include "widgets/KSImageView.h"

#include <QEvent>
#include <QPainter>

KSImageView::KSImageView(QWidget *parent) : QWidget(parent) {}

void KSImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QRect KSImageView::imageRect(const QSize &imageSize, const QRect &bounds)
{
    if (imageSize.isEmpty() || bounds.isEmpty())
        return {};
    QSize fitted = imageSize;
    if (fitted.width() > bounds.width() || fitted.height() > bounds.height())
        fitted = imageSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    // Scaling can round a thin side to nothing: 1000 by 1 fitted into 100 by 100 gives 100 by 0,
    // raised here to 100 by 1.
    fitted = fitted.expandedTo(QSize(1, 1));
    QRect rect(QPoint(0, 0), fitted);
    rect.moveCenter(bounds.center());
    return rect;
}

void KSImageView::paintEvent(QPaintEvent *)
{
    const QRect target = imageRect(m_image.size(), contentsRect());
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.35);
    painter.drawImage(target, m_image);
}

void KSImageView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
