/*
 * Keeps an item's properties and, from the first request on, a single QAction that represents it
 * in a toolbar. Setters store their value and also pass it on to the action or view if that exists
 * already, so they work before and after the item is shown. A click goes from the action through
 * sendAction() to the target, and validation asks the same target whether the item should be
 * enabled. Giving the item a view creates its action at once, which fixes the item's kind from
 * then on.
 */
#include "widgets/ToolbarItem.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidgetAction>

ToolbarItemTarget::~ToolbarItemTarget() = default;

std::optional<bool> ToolbarItemTarget::validateToolbarItem(ToolbarItem &)
{
    // An empty answer means no opinion; validate() reads it as enabled.
    return std::nullopt;
}

namespace {

// The fixed gap of a space item, as wide as a button item.
constexpr int kSpaceWidth = 32;

// A view item's control over its label, as button items show their image over theirs.
QWidget *labelledContainer(QWidget *view, const QString &label)
{
    // The toolbar gives the item the bar's full height: the control sits centred where the
    // buttons have their images, the label at the foot, in line with the buttons' labels.
    auto *container = new QWidget;
    // The container starts without a parent and the layout makes the view its child. The widget
    // action later owns the container, so deleting the action deletes the view too.
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(0);
    // The equal stretches above and below the view centre it in the space left over by the label.
    column->addStretch(1);
    column->addWidget(view, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *text = new QLabel(label, container);
    // setLabel() finds the label again by this name, so both places must change together.
    text->setObjectName(QStringLiteral("toolbarItemLabel"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return container;
}

// The picture of a standard item in the customization palette: a dashed gap (with arrows when
// it stretches), or a rule for the separator.
QIcon standardItemImage(const QString &identifier)
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x5A, 0x60, 0x68);
    if (identifier == ToolbarItem::SeparatorItemIdentifier) {
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 8), QPointF(32, 56));
        return QIcon(picture);
    }
    p.setPen(QPen(ink, 3, Qt::DashLine));
    p.drawRoundedRect(QRectF(6, 16, 52, 32), 4, 4);
    if (identifier == ToolbarItem::FlexibleSpaceItemIdentifier) {
        p.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(16, 32), QPointF(48, 32));
        // Draws an arrow head at each end of the line. At x = 16 the strokes run to (23, 26) and
        // (23, 38), at x = 48 to (41, 26) and (41, 38), so both heads point outwards.
        for (const double x : {16.0, 48.0}) {
            const double dx = x < 32 ? 7 : -7;
            p.drawLine(QPointF(x, 32), QPointF(x + dx, 26));
            p.drawLine(QPointF(x, 32), QPointF(x + dx, 38));
        }
    }
    return QIcon(picture);
}

} // namespace

bool ToolbarItem::isStandardIdentifier(const QString &identifier)
{
    return identifier == SpaceItemIdentifier || identifier == FlexibleSpaceItemIdentifier
           || identifier == SeparatorItemIdentifier;
}

// The early return leaves three possible identifiers, so the last branch can only be the
// separator. Only the palette label is set; the ordinary label stays empty.
ToolbarItem *ToolbarItem::makeStandardItem(const QString &identifier, QObject *parent)
{
    if (!isStandardIdentifier(identifier))
        return nullptr;
    auto *item = new ToolbarItem(identifier, parent);
    if (identifier == SpaceItemIdentifier)
        item->setPaletteLabel(QObject::tr("Space"));
    else if (identifier == FlexibleSpaceItemIdentifier)
        item->setPaletteLabel(QObject::tr("Flexible Space"));
    else
        item->setPaletteLabel(QObject::tr("Separator"));
    item->setImage(standardItemImage(identifier));
    return item;
}

ToolbarItem::ToolbarItem(const QString &identifier, QObject *parent) : QObject(parent), m_identifier(identifier) {}

ToolbarItem::~ToolbarItem() = default;

void ToolbarItem::setLabel(const QString &label)
{
    m_label = label;
    if (m_toolbarAction)
        m_toolbarAction->setText(label);
    // For an item with a view the parent is the container from labelledContainer(), whose label
    // has to be changed separately from the action's text.
    if (m_view && m_view->parentWidget()) {
        if (auto *text = m_view->parentWidget()->findChild<QLabel *>(QStringLiteral("toolbarItemLabel")))
            text->setText(label);
    }
}

void ToolbarItem::setToolTip(const QString &toolTip)
{
    m_toolTip = toolTip;
    if (m_toolbarAction)
        m_toolbarAction->setToolTip(toolTip);
}

void ToolbarItem::setImage(const QIcon &image)
{
    m_image = image;
    // An item with a view stores the image, for instance for the customization palette, but its
    // action gets no icon.
    if (m_toolbarAction && !m_view)
        m_toolbarAction->setIcon(image);
}

void ToolbarItem::setView(QWidget *view)
{
    // The first call decides: a view set earlier, or an action already made by toolbarAction(),
    // makes this one do nothing, and the view is not taken over. Set the view before the item is
    // first shown.
    if (m_toolbarAction || !view)
        return; // an item shown in a toolbar keeps what it shows
    m_view = view;
    auto *widgetAction = new QWidgetAction(this);
    // The action owns its default widget, and with it the view.
    widgetAction->setDefaultWidget(labelledContainer(view, m_label));
    widgetAction->setText(m_label);
    widgetAction->setToolTip(m_toolTip);
    m_toolbarAction = widgetAction;
    // Passes on a state that was set before there was a view.
    m_view->setEnabled(m_enabled);
}

// The state is applied to the action or view before the comparison, so calling this with an
// unchanged value still corrects a control that was switched elsewhere. The signal is emitted only
// on a real change, after the member is updated, so that slots read the new state.
void ToolbarItem::setEnabled(bool enabled)
{
    if (m_toolbarAction && !m_view)
        m_toolbarAction->setEnabled(enabled);
    if (m_view)
        m_view->setEnabled(enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void ToolbarItem::validate()
{
    if (m_view || isStandardIdentifier(m_identifier))
        return;
    // Without a target, an action name or a target that handles it, a click could do nothing, so
    // the item is disabled without asking further.
    if (!m_target || m_action.isEmpty() || !m_target->respondsToAction(m_action)) {
        setEnabled(false);
        return;
    }
    setEnabled(m_target->validateToolbarItem(*this).value_or(true));
}

// Checks the target again instead of relying on the last validation. The enabled flag isn't
// consulted: a disabled action blocks clicks, but a direct call still goes through.
void ToolbarItem::sendAction()
{
    if (m_target && !m_action.isEmpty() && m_target->respondsToAction(m_action))
        m_target->performAction(m_action, *this);
}

// Returns the same action on every call. An item with a view leaves at the first check, because
// setView() has already made its action.
QAction *ToolbarItem::toolbarAction()
{
    if (m_toolbarAction)
        return m_toolbarAction;
    if (isSeparator()) {
        m_toolbarAction = new QAction(this);
        m_toolbarAction->setSeparator(true);
        return m_toolbarAction;
    }
    if (isSpace() || isFlexibleSpace()) {
        // Created without a parent, as the widget action takes ownership below. A plain space is
        // fixed at 32 pixels; a flexible one expands into whatever width is free.
        auto *gap = new QWidget;
        gap->setObjectName(m_identifier);
        if (isSpace())
            gap->setFixedWidth(kSpaceWidth);
        else
            gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *widgetAction = new QWidgetAction(this);
        widgetAction->setDefaultWidget(gap);
        m_toolbarAction = widgetAction;
        return m_toolbarAction;
    }
    m_toolbarAction = new QAction(m_image, m_label, this);
    m_toolbarAction->setObjectName(m_identifier);
    // Without a tool tip of its own, the button shows its label as one.
    m_toolbarAction->setToolTip(m_toolTip.isEmpty() ? m_label : m_toolTip);
    m_toolbarAction->setEnabled(m_enabled);
    connect(m_toolbarAction, &QAction::triggered, this, [this] { sendAction(); });
    return m_toolbarAction;
}
