#pragma once

// A row of joined buttons, each a segment with its own image, label and enabled state. In the
// select-one mode the clicked segment stays selected; in the momentary mode it is selected only
// while its action runs (an add/remove pair), as the desktop's segmented controls behave.

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    enum class TrackingMode { SelectOne, Momentary };

    explicit SegmentedControl(int segmentCount, TrackingMode mode = TrackingMode::SelectOne, QWidget *parent = nullptr);

    int segmentCount() const { return int(m_segments.size()); }
    TrackingMode trackingMode() const { return m_mode; }

    void setImage(const QIcon &image, int segment);
    void setLabel(const QString &label, int segment);
    void setToolTip(const QString &toolTip, int segment);
    // Segments outside the control are ignored (answer false).
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    using QWidget::setEnabled;

    // The selected segment, -1 when none. A segment outside the control selects none.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);

    // The button of a segment (for tests and style), null outside the control.
    QToolButton *segmentButton(int segment) const;

signals:
    // The user clicked segment; selectedSegment() answers it while the signal is delivered.
    void activated(int segment);

private:
    void segmentClicked(int segment);

    TrackingMode m_mode;
    QButtonGroup *m_group;
    QList<QToolButton *> m_segments;
    int m_selected = -1;
};
