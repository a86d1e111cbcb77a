#include "widgets/SmallWidgets.h"

VDPopUpPanelView::VDPopUpPanelView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void VDPopUpPanelView::paintEvent(QPaintEvent *)
{
    // The callout is drawn by whoever shows it; the view only carries its measures.
}

void VDAddWindowBlurFilter(QWidget *)
{
}
