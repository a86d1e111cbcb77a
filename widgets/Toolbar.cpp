/*
 * Shows a list of identifiers as items on a QToolBar and carries changes of that list to other
 * windows. loadConfiguration and setItemIdentifiers both end in show, which rebuilds the bar
 * through itemForIdentifier, so registry and delegate have to be set up before the first load.
 * setItemIdentifiers also saves the result and passes it to live toolbars of the same identifier.
 * Validation runs after a rebuild and, through an application-wide event filter and a zero timer,
 * soon after user events.
 */
#include "widgets/Toolbar.h"

#include "platform/core/Defaults.h"
#include "widgets/ToolbarCustomizeDialog.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

namespace {

// Every toolbar alive, so that a customization reaches the other windows of the same toolbar.
std::vector<QPointer<Toolbar>> &liveToolbars()
{
    static std::vector<QPointer<Toolbar>> toolbars;
    return toolbars;
}

// The filter sees events of the whole application, mouse moves and paints among them, so this
// short list decides how often validation runs.
bool isUserEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::WindowActivate:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

ToolbarDelegate::~ToolbarDelegate() = default;

ToolbarItem *ToolbarDelegate::itemForItemIdentifier(Toolbar &, const QString &, bool)
{
    return nullptr;
}

QString Toolbar::configurationKey(const QString &identifier)
{
    return QStringLiteral("NSToolbar Configuration ") + identifier;
}

// Toolbar and bar are both children of the window and either may go first, so m_bar is a QPointer.
// window must not be null.
Toolbar::Toolbar(const QString &identifier, QMainWindow *window)
    : QObject(window), m_identifier(identifier), m_bar(new QToolBar(window))
{
    m_bar->setObjectName(identifier);
    m_bar->setWindowTitle(identifier);
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bar->setIconSize(QSize(32, 32));
    // The bar's own menu, not the window's list of bars to hide.
    m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showContextMenu(m_bar->mapToGlobal(at)); });
    window->addToolBar(Qt::TopToolBarArea, m_bar);

    m_validateSoon.setSingleShot(true);
    m_validateSoon.setInterval(0);
    connect(&m_validateSoon, &QTimer::timeout, this, &Toolbar::validateVisibleItems);
    qApp->installEventFilter(this);
    liveToolbars().push_back(this);
}

Toolbar::~Toolbar()
{
    auto &toolbars = liveToolbars();
    // The entry for this toolbar is not null yet, as QPointers are cleared later, in the QObject
    // destructor, so it is matched by address.
    toolbars.erase(std::remove_if(toolbars.begin(), toolbars.end(),
                                  [this](const QPointer<Toolbar> &t) { return t.isNull() || t == this; }),
                   toolbars.end());
}

void Toolbar::registerItem(ToolbarItem *item)
{
    if (!item)
        return;
    item->setParent(this);
    auto &slot = m_registry[item->itemIdentifier()];
    // Registering the same item twice must not delete it.
    if (slot && slot != item)
        slot->deleteLater();
    slot = item;
}

ToolbarItem *Toolbar::itemForIdentifier(const QString &identifier)
{
    // Standard identifiers are answered first, so an item registered under one of them is never
    // used. Each call makes another item, which show tracks in m_standardItems to delete it at the
    // next rebuild.
    if (ToolbarItem::isStandardIdentifier(identifier))
        return ToolbarItem::makeStandardItem(identifier, this);
    if (const auto found = m_registry.find(identifier); found != m_registry.end())
        return found->second;
    if (!m_delegate)
        return nullptr;
    // The item is filed under its own identifier; unless that equals the one asked for, the next
    // lookup asks the delegate again.
    ToolbarItem *made = m_delegate->itemForItemIdentifier(*this, identifier, true);
    if (made)
        registerItem(made);
    return made;
}

ToolbarItem *Toolbar::paletteItem(const QString &identifier)
{
    if (!ToolbarItem::isStandardIdentifier(identifier))
        return itemForIdentifier(identifier);
    // One description of each standard item, apart from those the bar shows.
    ToolbarItem *&description = m_paletteStandardItems[identifier];
    if (!description)
        description = ToolbarItem::makeStandardItem(identifier, this);
    return description;
}

QStringList Toolbar::defaultItemIdentifiers()
{
    return m_delegate ? m_delegate->toolbarDefaultItemIdentifiers(*this) : QStringList();
}

QStringList Toolbar::allowedItemIdentifiers()
{
    return m_delegate ? m_delegate->toolbarAllowedItemIdentifiers(*this) : QStringList();
}

void Toolbar::loadConfiguration()
{
    QStringList saved;
    if (m_defaults && m_autosaves)
        saved = m_defaults->stringArrayForKey(configurationKey(m_identifier));
    // An empty saved list counts as none and brings the defaults back.
    show(saved.isEmpty() ? defaultItemIdentifiers() : saved);
}

void Toolbar::setItemIdentifiers(const QStringList &identifiers)
{
    show(identifiers);
    // Read back after show, since the list may have shrunk: "Print, Bogus, Print" with Bogus
    // unknown is kept as "Print".
    const QStringList shown = itemIdentifiers();
    if (m_defaults && m_autosaves)
        m_defaults->setValue(configurationKey(m_identifier), shown);
    // The others get show, not setItemIdentifiers, which would save again and call back here
    // without end.
    for (const QPointer<Toolbar> &other : liveToolbars()) {
        if (other && other != this && other->m_identifier == m_identifier)
            other->show(shown);
    }
}

QStringList Toolbar::itemIdentifiers() const
{
    QStringList identifiers;
    for (const ToolbarItem *item : m_shown)
        identifiers << item->itemIdentifier();
    return identifiers;
}

std::vector<ToolbarItem *> Toolbar::items() const
{
    return m_shown;
}

std::vector<ToolbarItem *> Toolbar::visibleItems() const
{
    // isVisibleTo asks whether the bar would show along with its window, so items count even
    // before the window is on screen; a hidden bar has none.
    return m_bar && m_bar->isVisibleTo(m_bar->window()) ? m_shown : std::vector<ToolbarItem *>();
}

void Toolbar::show(const QStringList &identifiers)
{
    if (!m_bar)
        return;
    m_bar->clear();
    m_shown.clear();
    // The old spaces and separators are set aside and deleted at the end, after the bar and
    // m_shown have let go of them. Registered items are kept and can return to the bar.
    std::vector<ToolbarItem *> oldStandard;
    oldStandard.swap(m_standardItems);
    for (const QString &identifier : identifiers) {
        const bool standard = ToolbarItem::isStandardIdentifier(identifier);
        // Any item but a space or a separator takes one place only.
        if (!standard && std::any_of(m_shown.cbegin(), m_shown.cend(),
                                     [&](const ToolbarItem *item) { return item->itemIdentifier() == identifier; }))
            continue;
        ToolbarItem *item = itemForIdentifier(identifier);
        if (!item)
            continue;
        if (standard)
            m_standardItems.push_back(item);
        m_bar->addAction(item->toolbarAction());
        m_shown.push_back(item);
    }
    for (ToolbarItem *item : oldStandard)
        delete item;
    validateVisibleItems();
}

void Toolbar::validateVisibleItems()
{
    m_validateSoon.stop();
    for (ToolbarItem *item : visibleItems())
        item->validate();
}

bool Toolbar::eventFilter(QObject *watched, QEvent *event)
{
    // A running timer is left alone, so a burst of events ends in one pass. The base class answers
    // false, which lets the event go on to its receiver.
    if (isUserEvent(event->type()) && !m_validateSoon.isActive())
        m_validateSoon.start();
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<QMenu> Toolbar::contextMenu()
{
    auto menu = std::make_unique<QMenu>(m_bar);
    if (m_allowsUserCustomization) {
        QAction *customize = menu->addAction(tr("Customize Toolbar…"));
        customize->setObjectName(QStringLiteral("customizeToolbar"));
        // Queued: the dialog opens once the menu has closed.
        connect(customize, &QAction::triggered, this, [this] { runCustomizationPalette(); }, Qt::QueuedConnection);
    }
    return menu;
}

void Toolbar::showContextMenu(const QPoint &globalPosition)
{
    std::unique_ptr<QMenu> menu = contextMenu();
    if (!menu->isEmpty())
        menu->exec(globalPosition);
}

bool Toolbar::runCustomizationPalette()
{
    if (!m_allowsUserCustomization)
        return false;
    const QStringList allowed = allowedItemIdentifiers();
    const QStringList current = itemIdentifiers();
    const QStringList defaults = defaultItemIdentifiers();
    // Stays without a value when the user cancels, in the dialog or through the customizer.
    std::optional<QStringList> chosen;
    if (m_customizer) {
        chosen = m_customizer(allowed, current, defaults);
    } else {
        ToolbarCustomizeDialog dialog(*this, allowed, current, defaults, m_bar ? m_bar->window() : nullptr);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.chosenIdentifiers();
    }
    // Applying an unchanged list saves nothing, so a toolbar still on the delegate's defaults goes
    // on following them.
    if (!chosen || *chosen == current)
        return false;
    setItemIdentifiers(*chosen);
    return true;
}
