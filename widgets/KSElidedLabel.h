#pragma once

// A one-line label that never runs past its width: a text wider than the label is drawn
// shortened with an ellipsis at its end, and then the whole text is the label's tool tip (in
// place of any other). The text itself (text()) stays whole. The label asks for no width of its own, so a layout may give
// it less than the text needs.

#include <QLabel>

class KSElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit KSElidedLabel(QWidget *parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString displayedText() const;
    bool isElided() const { return displayedText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
