#pragma once

// The arrangement of a collection window: the info split (everything | the info pane) and, at
// its left, the main split (cover-flow stage over the documents pane over the collection pane).
// This is the delegate of both splits (DocumentSplitLayout's rules over the views' sizes now)
// and shows and hides the info pane and the stage by moving their dividers.
//
// Main thread only; owned by the document, it must not outlive the window's views.

#include "document/DocumentSplitLayout.h"
#include "widgets/ZRNSplitView.h"

#include <QPointer>

class QWidget;

class DocumentWindowLayout : public ZRNSplitViewDelegate {
public:
    struct Views {
        QWidget *contentView = nullptr; // the window's content: its width is W
        ZRNSplitView *mainSplitView = nullptr;
        ZRNSplitView *infoSplitView = nullptr;
        QWidget *imageFlowStageView = nullptr;
        QWidget *documentsPane = nullptr;
        QWidget *collectionPane = nullptr;
        QWidget *infoView = nullptr;
        QWidget *infoContentView = nullptr;
    };
    explicit DocumentWindowLayout(const Views &views);
    ~DocumentWindowLayout() override;

    const Views &views() const { return m_views; }
    DocumentSplitSizes sizes() const;

    // The info pane, moved with animation when asked (the menu commands animate).
    void showInfo(bool animated);
    void hideInfo(bool animated);
    void toggleInfo(bool animated);
    bool infoIsCollapsed() const;

    // The cover-flow stage: at its 204 or collapsed.
    void setStageVisible(bool visible, bool animated);
    bool stageIsCollapsed() const;

    // ZRNSplitViewDelegate
    double constrainMinCoordinate(const ZRNSplitView &view, int divider) const override;
    double constrainMaxCoordinate(const ZRNSplitView &view, int divider) const override;
    bool canCollapseSubview(const ZRNSplitView &view, const QWidget *pane) const override;
    bool shouldAdjustSizeOfSubview(const ZRNSplitView &view, const QWidget *pane) const override;

private:
    bool hasViews() const { return m_mainSplit && m_infoSplit; }
    DocumentSplit splitOf(const ZRNSplitView &view) const;
    DocumentPane paneOf(const QWidget *pane) const;

    Views m_views;
    // The window can go before the document that owns this.
    QPointer<ZRNSplitView> m_mainSplit;
    QPointer<ZRNSplitView> m_infoSplit;
};
