/*
 * Turns drags, direct calls, keyed values and animations into QSplitter sizes. Drags and
 * unanimated setPosition calls go through moveDivider, while animation steps and setValueForKey go
 * through stepDivider; resolve supplies the delegate's limits. An animation's values come back
 * through setValueForKey, and completeAnimation settles the divider once its last animation is
 * done. Three maps keyed by divider tie this together: m_drivers holds the animation allowed to
 * move it, m_animationCounts the unfinished ones, m_targets the position last asked for. They must
 * be updated before stop() or start(), which can call the handlers at once.
 */
#include "widgets/ZRNSplitView.h"

#include <QLocale>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString KeyPrefix = QStringLiteral("zrn_");

} // namespace

ZRNSplitViewDelegate::~ZRNSplitViewDelegate() = default;

// A divider the user drags: the move goes through the splitter's own rules, not QSplitter's.
class ZRNSplitView::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, ZRNSplitView *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grab = along(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        auto *view = static_cast<ZRNSplitView *>(splitter());
        // Handle i stands before pane i, so divider 0 is handle 1.
        const int divider = view->indexOf(this) - 1;
        // The pointer in splitter coordinates less the grab offset gives the handle's leading
        // edge, which is the end of the pane before it: pointer at 152, grabbed 2 in, gives 150.
        const int pos = along(mapToParent(event->position().toPoint())) - m_grab;
        view->setPosition(pos, divider, false);
    }
    // The last mouse move has already placed the divider, so QSplitterHandle's own release
    // handling is kept out.
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    int along(const QPoint &p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    int m_grab = 0;
};

ZRNSplitView::ZRNSplitView(QWidget *parent) : ZRNSplitView(Qt::Horizontal, parent) {}

ZRNSplitView::ZRNSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    // Collapsing is the delegate's to allow, through divider moves.
    setChildrenCollapsible(false);
}

ZRNSplitView::~ZRNSplitView()
{
    // A running animation announces its end while it is destroyed with the children, when this
    // object's members are gone already.
    for (QVariantAnimation *animation : findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly)) {
        disconnect(animation, nullptr, this, nullptr);
        delete animation;
    }
}

void ZRNSplitView::setDelegate(const ZRNSplitViewDelegate *delegate)
{
    m_delegate = delegate;
    updateStretchFactors();
}

// Covers the panes present at the time of the call; without a delegate each of them stretches.
void ZRNSplitView::updateStretchFactors()
{
    for (int i = 0; i < count(); ++i) {
        const bool adjusts = !m_delegate || m_delegate->shouldAdjustSizeOfSubview(*this, widget(i));
        setStretchFactor(i, adjusts ? 1 : 0);
    }
}

QSplitterHandle *ZRNSplitView::createHandle()
{
    return new Handle(orientation(), this);
}

QString ZRNSplitView::keyForDivider(int divider)
{
    return KeyPrefix + QString::number(divider);
}

std::optional<int> ZRNSplitView::dividerForKey(QStringView key)
{
    if (!key.startsWith(KeyPrefix))
        return std::nullopt;
    bool ok = false;
    // The C locale keeps the decimal point the same whatever the user's locale is.
    const double number = QLocale::c().toDouble(key.mid(KeyPrefix.size()), &ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Checked before the cast, since converting a double outside the int range is undefined.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return -1;
    // The fraction is cut off, so "zrn_1.9" names divider 1.
    return int(number);
}

std::unique_ptr<QVariantAnimation> ZRNSplitView::defaultAnimationForKey(QStringView key)
{
    if (!dividerForKey(key))
        return nullptr;
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(DefaultAnimationMilliseconds);
    return animation;
}

QVariant ZRNSplitView::valueForKey(const QString &key) const
{
    if (const std::optional<int> divider = dividerForKey(key))
        return positionOfDivider(*divider);
    return property(key.toUtf8().constData());
}

void ZRNSplitView::setValueForKey(const QVariant &value, const QString &key)
{
    const std::optional<int> divider = dividerForKey(key);
    if (!divider) {
        setProperty(key.toUtf8().constData(), value);
        return;
    }
    if (*divider < 0 || *divider >= dividerCount())
        return;
    // Taken as a float, as an animated value is.
    const double position = double(value.toFloat());
    if (!std::isfinite(position))
        return;
    // While the divider animates, only the end of its move is a legal place; the steps on the
    // way are not clamped.
    stepDivider(isAnimatingDividerAtIndex(*divider) ? position : resolve(position, *divider).position, *divider);
}

// Adds up the shown panes before index, each with the handle that follows it. With a handle width
// of 5, a first pane of 100 and a hidden second one, pane 2 starts at 105.
double ZRNSplitView::startOfPane(int index) const
{
    const QList<int> s = sizes();
    double start = 0;
    for (int k = 0; k < index && k < s.size(); ++k) {
        if (!widget(k)->isHidden())
            start += s[k] + handleWidth();
    }
    return start;
}

int ZRNSplitView::lengthOfPane(int index) const
{
    const QList<int> s = sizes();
    if (index < 0 || index >= s.size() || widget(index)->isHidden())
        return 0;
    return s[index];
}

double ZRNSplitView::positionOfDivider(int divider) const
{
    if (divider < 0 || divider >= dividerCount())
        return 0;
    // A hidden pane has length 0, so its divider reads as standing at the pane's start.
    return startOfPane(divider) + lengthOfPane(divider);
}

bool ZRNSplitView::isSubviewCollapsed(const QWidget *pane) const
{
    return pane && indexOf(const_cast<QWidget *>(pane)) >= 0 && pane->isHidden();
}

bool ZRNSplitView::isAnimatingDividerAtIndex(int divider) const
{
    return m_animationCounts.value(divider) > 0;
}

// Works out where a requested position leads without changing anything, so an animated move can
// learn its end beforehand. With limits 100 and 300, a request for 40 gives 100, or the start of
// the pane before if the delegate lets that pane collapse. A request exactly at a limit does not
// collapse.
ZRNSplitView::Outcome ZRNSplitView::resolve(double position, int divider) const
{
    QWidget *before = widget(divider);
    QWidget *after = widget(divider + 1);
    const double length = orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
    const double min = m_delegate ? m_delegate->constrainMinCoordinate(*this, divider) : 0;
    const double max = m_delegate ? m_delegate->constrainMaxCoordinate(*this, divider) : length;
    Outcome outcome;
    if (position < min && m_delegate && m_delegate->canCollapseSubview(*this, before)) {
        outcome.position = startOfPane(divider);
        outcome.collapse = before;
    } else if (position > max && m_delegate && m_delegate->canCollapseSubview(*this, after)) {
        outcome.position = length;
        outcome.collapse = after;
    } else {
        // If the limits cross, the minimum wins: with 200 and 150 the result is 200.
        outcome.position = std::min(std::max(position, min), std::max(min, max));
    }
    return outcome;
}

void ZRNSplitView::setCollapsed(QWidget *pane, bool collapsed)
{
    // Returning here keeps the signal to real changes of state.
    if (pane->isHidden() == collapsed)
        return;
    pane->setHidden(collapsed);
    // QSplitter hides the divider of a hidden pane (and of the first pane shown) only at its
    // next layout; the sizes set right after this must already count without it.
    int firstShown = -1;
    for (int k = 0; k < count(); ++k) {
        if (firstShown < 0 && !widget(k)->isHidden())
            firstShown = k;
        handle(k)->setHidden(widget(k)->isHidden() || k == firstShown);
    }
    emit subviewCollapsedChanged(pane, collapsed);
}

// Splits the room of the two neighbouring panes and leaves the other sizes as they were. In a
// width of 310 with handles of 5 and a third pane of 100, the first two share 310 - 10 - 100 =
// 200; position 120 for divider 0 then gives 120 and 80.
void ZRNSplitView::placeDivider(double position, int divider)
{
    QList<int> s = sizes();
    if (divider + 1 >= s.size())
        return;
    const int total = orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
    int visible = 0;
    int others = 0;
    for (int k = 0; k < s.size(); ++k) {
        if (widget(k)->isHidden())
            continue;
        ++visible;
        if (k != divider && k != divider + 1)
            others += s[k];
    }
    const int share = std::max(0, total - std::max(0, visible - 1) * handleWidth() - others);
    const bool beforeShown = !widget(divider)->isHidden();
    const bool afterShown = !widget(divider + 1)->isHidden();
    int first = 0;
    // The position counts from the splitter's start, the size from the pane's, hence the
    // subtraction. If one of the two is hidden, the other takes the whole share.
    if (beforeShown && afterShown)
        first = std::clamp(int(std::lround(position - startOfPane(divider))), 0, share);
    else if (beforeShown)
        first = share;
    s[divider] = first;
    s[divider + 1] = share - first;
    setSizes(s);
}

void ZRNSplitView::moveDivider(double position, int divider)
{
    const Outcome outcome = resolve(position, divider);
    if (!outcome.collapse) {
        // Back inside the limits: a collapsed neighbour returns, starting from nothing.
        for (QWidget *pane : {widget(divider), widget(divider + 1)}) {
            if (pane->isHidden()) {
                // Read before the pane is shown, so that it comes back with the divider where it
                // stood.
                const double from = positionOfDivider(divider);
                setCollapsed(pane, false);
                placeDivider(from, divider);
            }
        }
    }
    placeDivider(outcome.position, divider);
    if (outcome.collapse) {
        setCollapsed(outcome.collapse, true);
        // Placed a second time because hiding the pane also removed a handle; the share has grown
        // by its thickness and goes to the pane still shown.
        placeDivider(outcome.position, divider);
    }
}

void ZRNSplitView::stepDivider(double position, int divider)
{
    QWidget *a = widget(divider);
    QWidget *b = widget(divider + 1);
    // Both flags are taken before any size changes, as they are compared with the new lengths
    // below.
    const bool aWasCollapsed = lengthOfPane(divider) == 0;
    const bool bWasCollapsed = lengthOfPane(divider + 1) == 0;
    // The room of the two panes as if both were shown: QSplitter gives a hidden pane no length,
    // so the lengths are worked out first and the panes shown or hidden before they are set.
    const int total = orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
    const double start = startOfPane(divider);
    double after = 0;
    for (int k = divider + 2; k < count(); ++k) {
        if (!widget(k)->isHidden())
            after += lengthOfPane(k) + handleWidth();
    }
    // The room from the first pane's start to the panes after the second, less the divider's own
    // thickness. With a total of 305, a handle of 5 and no other panes this is 300.
    const int share = std::max(0, int(std::lround(total - start - after)) - handleWidth());
    const int first = std::clamp(int(std::lround(position - start)), 0, share);
    const int second = share - first;
    // Acts just on a change from or to zero, so a pane hidden at length 0 stays as it is while the
    // divider keeps away from it.
    if ((first == 0) != aWasCollapsed)
        setCollapsed(a, first == 0);
    if ((second == 0) != bWasCollapsed)
        setCollapsed(b, second == 0);
    QList<int> s = sizes();
    // A pane that is gone hands the divider's thickness to the other.
    s[divider] = a->isHidden() ? 0 : first + (b->isHidden() ? handleWidth() : 0);
    s[divider + 1] = b->isHidden() ? 0 : second + (a->isHidden() ? handleWidth() : 0);
    setSizes(s);
}

void ZRNSplitView::setPosition(double position, int divider, bool animated)
{
    if (divider < 0 || divider >= dividerCount() || !std::isfinite(position))
        return;
    if (!animated) {
        if (QVariantAnimation *running = m_drivers.value(divider)) {
            // The divider goes where it is told; the animation that was moving it completes.
            m_drivers.remove(divider);
            m_targets.remove(divider);
            // stop() runs the stateChanged handler at once. With the driver already removed, that
            // handler gives back the size policies and postpones the completion, and with the
            // target removed the completion will not move the divider again.
            running->stop();
        }
        moveDivider(position, divider);
        return;
    }
    // The raw position is kept beside its resolved end, because completeAnimation resolves it
    // afresh against the limits and size of that time.
    startAnimation(position, resolve(position, divider).position, divider);
}

// Lets a pane shrink below its contents' minimum while a divider beside it animates. Holds are
// counted because a pane lies between two dividers, and because a replacing animation takes its
// hold before the replaced one lets go.
void ZRNSplitView::holdSliding(QWidget *pane)
{
    Sliding &sliding = m_sliding[pane];
    // A later hold must not record the policy again: it would save the Ignored one and restore
    // that at the end.
    if (sliding.holds++ > 0)
        return;
    sliding.pane = pane;
    sliding.policy = pane->sizePolicy();
    QSizePolicy free = sliding.policy;
    if (orientation() == Qt::Horizontal) {
        free.setHorizontalPolicy(QSizePolicy::Ignored);
        // Equal limits fix the length, which would stop the pane from sliding. They are opened for
        // good; releaseSliding brings back the policy alone.
        if (pane->minimumWidth() == pane->maximumWidth()) {
            pane->setMinimumWidth(0);
            pane->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    } else {
        free.setVerticalPolicy(QSizePolicy::Ignored);
        if (pane->minimumHeight() == pane->maximumHeight()) {
            pane->setMinimumHeight(0);
            pane->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    pane->setSizePolicy(free);
}

void ZRNSplitView::releaseSliding(QWidget *pane)
{
    const auto it = m_sliding.find(pane);
    // The policy returns with the last hold: after two holds the first release leaves 1 and
    // changes nothing.
    if (it == m_sliding.end() || --it->holds > 0)
        return;
    if (it->pane)
        it->pane->setSizePolicy(it->policy);
    m_sliding.erase(it);
}

void ZRNSplitView::startAnimation(double target, double end, int divider)
{
    // Guarded pointers, since a pane may be deleted while the animation runs.
    QPointer<QWidget> a = widget(divider);
    QPointer<QWidget> b = widget(divider + 1);
    holdSliding(a);
    holdSliding(b);
    // Counted before the start, because setValueForKey takes the steps unclamped just while this
    // count is above zero.
    ++m_animationCounts[divider];
    m_targets[divider] = target;

    const QString key = keyForDivider(divider);
    QVariantAnimation *animation = defaultAnimationForKey(key).release();
    // The view owns the animation from here until completeAnimation or the destructor deletes it.
    animation->setParent(this);
    animation->setDuration(m_animationMilliseconds);
    // Starts from where the divider stands now, so a move that replaces a running one carries on
    // without a jump.
    animation->setStartValue(positionOfDivider(divider));
    animation->setEndValue(end);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation, key, divider](const QVariant &value) {
        // A replaced animation may still report a value; it no longer drives the divider, so the
        // value is dropped.
        if (m_drivers.value(divider) == animation)
            setValueForKey(value, key);
    });
    connect(animation, &QAbstractAnimation::stateChanged, this,
            [this, animation, divider, a, b](QAbstractAnimation::State state) {
                if (state != QAbstractAnimation::Stopped)
                    return;
                const bool drove = m_drivers.value(divider) == animation;
                if (drove)
                    m_drivers.remove(divider);
                // The policies go back before the completion below places the divider for the last
                // time.
                for (const QPointer<QWidget> &pane : {a, b})
                    if (pane)
                        releaseSliding(pane);
                if (drove) {
                    completeAnimation(animation, divider);
                } else {
                    // Replaced by a newer move: its completion comes with the next turn of the
                    // event loop, as the platform's animation groups report theirs.
                    QTimer::singleShot(0, this, [this, animation, divider] { completeAnimation(animation, divider); });
                }
            });

    if (QVariantAnimation *running = m_drivers.value(divider)) {
        // The new driver is entered before the old one stops, so the old one's handler finds
        // itself replaced and defers its completion.
        m_drivers[divider] = animation;
        running->stop();
    }
    // Must precede start(), as values reported by an animation that is not the driver are ignored.
    m_drivers[divider] = animation;
    animation->start();
}

void ZRNSplitView::completeAnimation(QVariantAnimation *animation, int divider)
{
    // Deleted later because this can run inside the animation's own stateChanged signal.
    animation->deleteLater();
    // Whichever animation completes last settles the divider: with a count of 2, the first
    // completion leaves 1 and returns.
    if (--m_animationCounts[divider] > 0)
        return;
    m_animationCounts.remove(divider);
    // The last move ends at a legal place: where a move there at once would have put the
    // divider, the pane past a limit collapsed. A move made at once meanwhile has the last word.
    const auto target = m_targets.find(divider);
    if (target == m_targets.end())
        return;
    const double position = *target;
    // Erased before the step, whose signal may lead a listener to start a new move with a target
    // of its own.
    m_targets.erase(target);
    // Panes may have been removed during the animation, leaving no divider of this index.
    if (divider < dividerCount())
        stepDivider(resolve(position, divider).position, divider);
}
