#pragma once

// A splitter whose dividers the program moves, at once or animated, the way a user drags them,
// and whose panes hide when a divider squeezes them to nothing and show again when it lets them
// grow.
//
// - At once (and by a drag): a position inside the delegate's limits (or at one) places the
//   divider there and brings back a collapsed pane beside it; a position past a limit, next to a
//   pane the delegate lets collapse, collapses that pane (hidden, with its divider); any other
//   position is clamped to the limits. Without a delegate the limits are the splitter's ends and
//   nothing collapses.
// - Animated: the end of the move is settled by the same rules; the steps on the way are not
//   clamped. At each step a pane beside the divider whose length changes from or to zero is
//   shown or hidden; a pane whose length stays zero, or stays above it, is left alone. A fixed
//   length of those two panes (minimum equal to maximum along the split) is released first, and
//   their contents' minimum sizes are ignored while they move, so they slide rather than jump.
// - Every divider position is also a value under the key "zrn_" + its index, which is what an
//   animation drives.
//
// Dividers are numbered from 0 (between pane 0 and pane 1); an index that names no divider is
// ignored and reads 0. Positions are in the splitter's own coordinates along its orientation
// (Qt::Horizontal puts the panes side by side). Qt's own handle 0, which is never shown, is not a
// divider. Main thread only.

#include <QHash>
#include <QPointer>
#include <QSizePolicy>
#include <QSplitter>
#include <QVariant>

#include <memory>
#include <optional>

class QVariantAnimation;
class ZRNSplitView;

class ZRNSplitViewDelegate {
public:
    virtual ~ZRNSplitViewDelegate();
    virtual double constrainMinCoordinate(const ZRNSplitView &view, int divider) const = 0;
    virtual double constrainMaxCoordinate(const ZRNSplitView &view, int divider) const = 0;
    virtual bool canCollapseSubview(const ZRNSplitView &view, const QWidget *pane) const = 0;
    // Panes that answer false keep their length when the splitter is resized.
    virtual bool shouldAdjustSizeOfSubview(const ZRNSplitView &view, const QWidget *pane) const = 0;
};

class ZRNSplitView : public QSplitter {
    Q_OBJECT

public:
    explicit ZRNSplitView(QWidget *parent = nullptr);
    explicit ZRNSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ZRNSplitView() override;

    // Not owned; must outlive the view or be cleared.
    void setDelegate(const ZRNSplitViewDelegate *delegate);
    // Asks the delegate again which panes keep their length on a resize.
    void updateStretchFactors();

    int dividerCount() const { return std::max(0, count() - 1); }
    double dividerThickness() const { return handleWidth(); }
    // The end of pane `divider` along the split; 0 for an index that names none.
    double positionOfDivider(int divider) const;
    // The pane was collapsed by a divider move (and is hidden).
    bool isSubviewCollapsed(const QWidget *pane) const;

    void setPosition(double position, int divider, bool animated);
    bool isAnimatingDividerAtIndex(int divider) const;
    // How many animations of the divider have started and not yet completed: a move that
    // replaces a running one completes the replaced one only once control is back in the event
    // loop, so the count can stand at 2 for a moment.
    int animationCountOfDivider(int divider) const { return m_animationCounts.value(divider); }

    static constexpr int DefaultAnimationMilliseconds = 250;
    int animationDuration() const { return m_animationMilliseconds; }
    void setAnimationDuration(int milliseconds) { m_animationMilliseconds = std::max(0, milliseconds); }

    // The value keys of the dividers: "zrn_" followed by the index in decimal.
    static QString keyForDivider(int divider);
    // The divider a key names, or none for a key without the prefix. A rest that is no number
    // names divider 0; one outside the int range names -1 (no divider).
    static std::optional<int> dividerForKey(QStringView key);
    // What drives a divider key: a fresh animation of the default pace; none for other keys.
    static std::unique_ptr<QVariantAnimation> defaultAnimationForKey(QStringView key);
    // Divider keys read the divider's position; other keys the object's property of that name.
    QVariant valueForKey(const QString &key) const;
    // Divider keys move the divider (to the drag's legal place, or unclamped while it animates)
    // and hide or show the panes beside it whose length changed from or to zero, leaving the
    // others as they are; other keys set the property.
    void setValueForKey(const QVariant &value, const QString &key);

signals:
    // After a move that collapsed or restored a pane.
    void subviewCollapsedChanged(QWidget *pane, bool collapsed);

protected:
    QSplitterHandle *createHandle() override;

private:
    class Handle;
    struct Outcome {
        double position = 0;         // where the divider ends up
        QWidget *collapse = nullptr; // the pane to hide, if any
    };
    Outcome resolve(double position, int divider) const;
    // The rules of a drag, applied at once.
    void moveDivider(double position, int divider);
    // The divider at the position, clamped only to the two panes beside it, with the panes
    // hidden or shown as their lengths reach or leave zero.
    void stepDivider(double position, int divider);
    // The divider at the position without asking the delegate: the pane after it takes up the
    // difference.
    void placeDivider(double position, int divider);
    double startOfPane(int index) const;
    int lengthOfPane(int index) const;
    void setCollapsed(QWidget *pane, bool collapsed);

    void startAnimation(double target, double end, int divider);
    void completeAnimation(QVariantAnimation *animation, int divider);
    void holdSliding(QWidget *pane);
    void releaseSliding(QWidget *pane);

    const ZRNSplitViewDelegate *m_delegate = nullptr;
    int m_animationMilliseconds = DefaultAnimationMilliseconds;
    // The counted set of animating dividers: divider -> animations started and not completed.
    QHash<int, int> m_animationCounts;
    // The animation that drives each divider now; replaced ones stop driving it.
    QHash<int, QPointer<QVariantAnimation>> m_drivers;
    // Where the latest animated move of each divider was asked to go.
    QHash<int, double> m_targets;
    struct Sliding {
        QPointer<QWidget> pane;
        QSizePolicy policy;
        int holds = 0;
    };
    QHash<const QWidget *, Sliding> m_sliding;
};
