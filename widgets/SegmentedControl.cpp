/*
 * Keeps a row of tool buttons and one selected index in step. A segment's index is both its place
 * in m_segments and its id in the button group, so a click reported by the group reaches
 * segmentClicked with a number that needs no translation. Setters look the button up through
 * segmentButton, which turns an index out of range into null. setSelectedSegment changes the
 * selection without emitting activated; that signal comes from clicks.
 */
#include "widgets/SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(int segmentCount, TrackingMode mode, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A momentary pair never stays down, so the group must not keep one checked.
    m_group->setExclusive(mode == TrackingMode::SelectOne);
    for (int i = 0; i < segmentCount; ++i) {
        auto *button = new QToolButton(this);
        button->setCheckable(mode == TrackingMode::SelectOne);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(20, 20));
        m_group->addButton(button, i);
        row->addWidget(button);
        m_segments.append(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

void SegmentedControl::setImage(const QIcon &image, int segment)
{
    if (QToolButton *button = segmentButton(segment))
        button->setIcon(image);
}

void SegmentedControl::setLabel(const QString &label, int segment)
{
    if (QToolButton *button = segmentButton(segment)) {
        button->setText(label);
        // Clearing the label also undoes the text style, so the button shows its icon alone again.
        button->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
}

void SegmentedControl::setToolTip(const QString &toolTip, int segment)
{
    if (QToolButton *button = segmentButton(segment))
        button->setToolTip(toolTip);
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    if (QToolButton *button = segmentButton(segment))
        button->setEnabled(enabled);
}

bool SegmentedControl::isEnabledForSegment(int segment) const
{
    const QToolButton *button = segmentButton(segment);
    return button && button->isEnabled();
}

void SegmentedControl::setSelectedSegment(int segment)
{
    m_selected = segmentButton(segment) ? segment : -1;
    // In the momentary mode the index is merely remembered, as the buttons can't be checked.
    if (m_mode != TrackingMode::SelectOne)
        return;
    if (m_selected < 0) {
        // An exclusive group refuses to uncheck its last checked button by itself.
        m_group->setExclusive(false);
        for (QToolButton *button : std::as_const(m_segments))
            button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    // The exclusive group unchecks the segment that was down before.
    m_segments[m_selected]->setChecked(true);
}

QToolButton *SegmentedControl::segmentButton(int segment) const
{
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment] : nullptr;
}

void SegmentedControl::segmentClicked(int segment)
{
    // With segment 0 selected, a click on 1 in the momentary mode answers 1 to directly connected
    // slots and 0 again afterwards. A selection made by such a slot is overwritten too.
    const int before = m_selected;
    m_selected = segment;
    emit activated(segment);
    if (m_mode == TrackingMode::Momentary)
        m_selected = before;
}
