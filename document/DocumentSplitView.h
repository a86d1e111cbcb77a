#pragma once

// A QSplitter whose dividers keep to the limits its delegate gives, whether the user drags them
// or the program moves them, and whose collapsible panes hide and show by divider moves:
// - a position inside the limits (or at one) places the divider there, and brings back a
//   collapsed pane beside it;
// - a position past a limit, next to a pane the delegate lets collapse, collapses that pane
//   (hidden; the splitter hides its divider with it);
// - any other position is clamped to the limits.
// Moves can be animated; the pane is hidden when the animation reaches its end.
//
// Dividers are numbered from 0 (between pane 0 and pane 1); an index that names no divider is
// ignored. Positions are in the splitter's own coordinates along its orientation.

#include <QPointer>
#include <QSplitter>

class QVariantAnimation;
class DocumentSplitView;

class DocumentSplitViewDelegate {
public:
    virtual ~DocumentSplitViewDelegate();
    virtual double constrainMinCoordinate(const DocumentSplitView &view, int divider) const = 0;
    virtual double constrainMaxCoordinate(const DocumentSplitView &view, int divider) const = 0;
    virtual bool canCollapseSubview(const DocumentSplitView &view, const QWidget *pane) const = 0;
    // Panes that answer false keep their size when the splitter is resized.
    virtual bool shouldAdjustSizeOfSubview(const DocumentSplitView &view, const QWidget *pane) const = 0;
};

class DocumentSplitView : public QSplitter {
    Q_OBJECT

public:
    explicit DocumentSplitView(QWidget *parent = nullptr);
    explicit DocumentSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~DocumentSplitView() override;

    // Not owned; must outlive the view or be cleared.
    void setDelegate(const DocumentSplitViewDelegate *delegate);
    // Asks the delegate again which panes keep their size on a resize.
    void updateStretchFactors();

    int dividerCount() const { return std::max(0, count() - 1); }
    double dividerThickness() const { return handleWidth(); }
    // Where the divider is now; 0 for an index that names none.
    double positionOfDivider(int divider) const;
    // The pane was collapsed by a divider move (and is hidden).
    bool isSubviewCollapsed(const QWidget *pane) const;
    void setPosition(double position, int divider, bool animated);
    bool isAnimatingDividerAtIndex(int divider) const;
    // How long an animated move takes.
    static constexpr int AnimationMilliseconds = 200;

signals:
    // After a move that collapsed or restored a pane.
    void subviewCollapsedChanged(QWidget *pane, bool collapsed);

protected:
    QSplitterHandle *createHandle() override;

private:
    class Handle;
    struct Outcome {
        double position = 0;  // where the divider ends up
        QWidget *collapse = nullptr; // the pane to hide at the end, if any
    };
    Outcome resolve(double position, int divider) const;
    // The divider at the position without asking the delegate: the pane after it takes up the
    // difference.
    void placeDivider(double position, int divider);
    double startOfPane(int index) const;
    void setCollapsed(QWidget *pane, bool collapsed);

    const DocumentSplitViewDelegate *m_delegate = nullptr;
    QList<QPointer<QVariantAnimation>> m_animations; // by divider
};
