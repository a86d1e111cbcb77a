#pragma once

// A splitter that can paint its dividers with a grey gradient (while its window is the main
// window) and frame them. Its greys depend on how it was made: the darker set when an interface
// file makes it, the lighter set when code does; both start with the gradient off and the frame
// on. The frame is drawn inside the divider (a divider can't paint over the panes), and the
// style's own divider grip on top. Main thread only.

#include "widgets/GreyShading.h"
#include "widgets/ShadedViews.h"

#include <QPointer>
#include <QSplitter>

class QVariantAnimation;

class KSSplitView : public QSplitter, public GreyShading {
    Q_OBJECT

public:
    enum class MadeFrom { InterfaceFile, Code };

    // Interface files make their views with the parent alone.
    explicit KSSplitView(QWidget *parent = nullptr, MadeFrom madeFrom = MadeFrom::InterfaceFile);
    KSSplitView(Qt::Orientation orientation, MadeFrom madeFrom, QWidget *parent = nullptr);
    ~KSSplitView() override;

    void setActivityProvider(WindowActivityProvider provider);

    // Paints the divider in rect (the divider's own coordinates): gradient and frame.
    void drawDividerInRect(QPainter &painter, const QRect &rect, const QWidget *divider) const;

    // Moves the first divider to position, animated in either case: over 0.2 s when asked,
    // otherwise at the default pace of 0.25 s. The second pane keeps its far edge.
    void setSplitterPosition(double position, bool animated);
    static constexpr int SplitterMilliseconds = 200;
    static constexpr int DefaultMilliseconds = 250;

protected:
    QSplitterHandle *createHandle() override;
    void shadingChanged() override;

private:
    class Handle;

    WindowActivityProvider m_activity;
    QPointer<QVariantAnimation> m_splitterAnimation;
};
