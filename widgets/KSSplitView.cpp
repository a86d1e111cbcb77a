/*
 * Paints the dividers of a splitter and moves the first one by animation. Each handle passes its
 * painting to the splitter, which asks an activity function whether the window is main before
 * filling the gradient, and then strokes the frame. A change of the shading or of that function
 * repaints the handles. A move runs as a single animation owned by the splitter, which a new move
 * replaces.
 */
#include "widgets/KSSplitView.h"

#include <QEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <QVariantAnimation>

#include <cmath>

namespace {

GreyShading::Greys greysMadeFrom(KSSplitView::MadeFrom madeFrom)
{
    const bool fromFile = madeFrom == KSSplitView::MadeFrom::InterfaceFile;
    return {Shading::grey(fromFile ? 0.84 : 0.94), Shading::grey(fromFile ? 0.64 : 0.84),
            Shading::grey(fromFile ? 0.85 : 0.95), Shading::grey(fromFile ? 0.64 : 0.84),
            Shading::grey(147.0 / 255.0)};
}

} // namespace

class KSSplitView::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, KSSplitView *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The block ends this painter before the base class paints, since a widget can have
            // only one active painter at a time.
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
    : QSplitter(orientation, parent), GreyShading(greysMadeFrom(madeFrom), false, true), m_activity(windowActivityOf)
{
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

void KSSplitView::shadingChanged()
{
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void KSSplitView::setActivityProvider(WindowActivityProvider provider)
{
    // An empty provider falls back to the default, so painting can call the function without a
    // check.
    m_activity = provider ? std::move(provider) : WindowActivityProvider(windowActivityOf);
    shadingChanged();
}

// QRect's right() and bottom() name the last pixel inside, so the + 1 reaches the true edge: a
// rect 5 wide from 0 ends at 5. Without a divider the activity is asked for the splitter itself.
void KSSplitView::drawDividerInRect(QPainter &painter, const QRect &rect, const QWidget *divider) const
{
    // Sheets and panels don't count here, unlike the shaded views.
    if (usesShading() && m_activity(divider ? divider : this).isMain) {
        // Side by side the hilight is at the left edge; stacked, at the lower edge.
        if (orientation() == Qt::Horizontal)
            fillGradient(painter, rect, QPointF(rect.left(), 0), QPointF(rect.right() + 1, 0));
        else
            fillGradient(painter, rect, QPointF(0, rect.bottom() + 1), QPointF(0, rect.top()));
    }
    strokeBorder(painter, rect);
}

void KSSplitView::setSplitterPosition(double position, bool animated)
{
    if (count() < 2 || !std::isfinite(position))
        return;
    const QList<int> start = sizes();
    // The far edge of the second pane stays where it is.
    const int farEdge = start[0] + handleWidth() + start[1];
    // The sizes were read first, so a move that interrupts another starts from where the divider
    // stands.
    delete m_splitterAnimation;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(animated ? SplitterMilliseconds : DefaultMilliseconds);
    animation->setStartValue(double(start[0]));
    animation->setEndValue(position);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, farEdge](const QVariant &value) {
        QList<int> s = sizes();
        if (s.size() < 2)
            return;
        // With panes of 200 and 300 and a handle of 5, the far edge is 505: position 250 gives 250
        // and 250, while position 900 is held to 500 and leaves 0 for the second pane.
        const int first = std::clamp(int(std::lround(value.toDouble())), 0, std::max(0, farEdge - handleWidth()));
        s[0] = first;
        s[1] = farEdge - handleWidth() - first;
        setSizes(s);
    });
    m_splitterAnimation = animation;
    // The animation deletes itself at its end and the QPointer then turns null, so the delete
    // before the next move does nothing.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
