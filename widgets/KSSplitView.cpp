#include "widgets/KSSplitView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QSplitterHandle>
#include <QVariantAnimation>

#include <cmath>

class KSSplitView::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, KSSplitView *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            static_cast<const KSSplitView *>(splitter())->drawDividerInRect(painter, rect(), this);
        }
        // The platform's own divider goes over it.
        QSplitterHandle::paintEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange)
            update();
        QSplitterHandle::changeEvent(event);
    }
};

KSSplitView::KSSplitView(QWidget *parent, MadeFrom madeFrom) : KSSplitView(Qt::Horizontal, madeFrom, parent) {}

KSSplitView::KSSplitView(Qt::Orientation orientation, MadeFrom madeFrom, QWidget *parent)
    : QSplitter(orientation, parent), m_borderColor(Shading::grey(147.0 / 255.0)), m_activity(windowActivityOf)
{
    const bool fromFile = madeFrom == MadeFrom::InterfaceFile;
    m_color = Shading::grey(fromFile ? 0.84 : 0.94);
    m_hiColor = Shading::grey(fromFile ? 0.64 : 0.84);
    m_altColor = Shading::grey(fromFile ? 0.85 : 0.95);
    m_altHiColor = Shading::grey(fromFile ? 0.64 : 0.84);
}

KSSplitView::~KSSplitView()
{
    // Its steps must not reach a splitter that is half destroyed.
    delete m_splitterAnimation;
}

QSplitterHandle *KSSplitView::createHandle()
{
    return new Handle(orientation(), this);
}

void KSSplitView::repaintDividers()
{
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void KSSplitView::setUsesShading(bool usesShading)
{
    if (m_usesShading == usesShading)
        return;
    m_usesShading = usesShading;
    repaintDividers();
}

void KSSplitView::setDrawsBorder(bool drawsBorder)
{
    if (m_drawsBorder == drawsBorder)
        return;
    m_drawsBorder = drawsBorder;
    repaintDividers();
}

void KSSplitView::setColor(const QColor &color)
{
    m_color = color;
    repaintDividers();
}

void KSSplitView::setHilightColor(const QColor &color)
{
    m_hiColor = color;
    repaintDividers();
}

void KSSplitView::setAltColor(const QColor &color)
{
    m_altColor = color;
    repaintDividers();
}

void KSSplitView::setAltHilightColor(const QColor &color)
{
    m_altHiColor = color;
    repaintDividers();
}

void KSSplitView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    repaintDividers();
}

void KSSplitView::setActivityProvider(KSShadedView::ActivityProvider provider)
{
    m_activity = provider ? std::move(provider) : KSShadedView::ActivityProvider(windowActivityOf);
    repaintDividers();
}

void KSSplitView::drawDividerInRect(QPainter &painter, const QRect &rect, const QWidget *divider) const
{
    // Sheets and panels don't count here, unlike the shaded views.
    if (m_usesShading && m_activity(divider ? divider : this).isMain) {
        // Side by side the hilight is at the left edge; stacked, at the lower edge.
        const QLineF axis = orientation() == Qt::Horizontal
                                ? QLineF(rect.left(), 0, rect.right() + 1, 0)
                                : QLineF(0, rect.bottom() + 1, 0, rect.top());
        QLinearGradient gradient(axis.p1(), axis.p2());
        gradient.setColorAt(0, m_hiColor);
        gradient.setColorAt(1, m_color);
        painter.fillRect(rect, gradient);
    }
    if (m_drawsBorder) {
        painter.setPen(QPen(m_borderColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void KSSplitView::setSplitterPosition(double position, bool animated)
{
    if (count() < 2 || !std::isfinite(position))
        return;
    const QList<int> start = sizes();
    // The far edge of the second pane stays where it is.
    const int farEdge = start[0] + handleWidth() + start[1];
    delete m_splitterAnimation;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(animated ? SplitterMilliseconds : DefaultMilliseconds);
    animation->setStartValue(double(start[0]));
    animation->setEndValue(position);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, farEdge](const QVariant &value) {
        QList<int> s = sizes();
        if (s.size() < 2)
            return;
        const int first = std::clamp(int(std::lround(value.toDouble())), 0, std::max(0, farEdge - handleWidth()));
        s[0] = first;
        s[1] = farEdge - handleWidth() - first;
        setSizes(s);
    });
    m_splitterAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
