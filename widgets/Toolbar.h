#pragma once

// A window's toolbar: the items it can show come from an identifier registry (the items its
// window was built with) and from its delegate; which of them it shows, in what order, is its
// configuration: the delegate's default list until the user customizes it, then the user's list,
// kept in the defaults under "NSToolbar Configuration <identifier>" and shared by every toolbar
// of that identifier. There is no automatic validation in the widget toolkit, so the toolbar
// validates its visible items itself shortly after every user event (clicks and keys anywhere in
// the application, coalesced into one pass), and whenever its owner asks.

#include "widgets/ToolbarItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;
class QMenu;
class Toolbar;

namespace kestora::platform {
class Defaults;
}

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate();
    // A new item for identifier (the toolbar takes it), or null when the delegate makes none.
    virtual ToolbarItem *itemForItemIdentifier(Toolbar &toolbar, const QString &identifier, bool willBeInserted);
    virtual QStringList toolbarDefaultItemIdentifiers(Toolbar &toolbar) const = 0;
    virtual QStringList toolbarAllowedItemIdentifiers(Toolbar &toolbar) const = 0;
};

class Toolbar : public QObject {
    Q_OBJECT

public:
    // The defaults key the configuration of identifier is kept under.
    static QString configurationKey(const QString &identifier);

    // Adds its bar to the top of window; the toolbar goes with the window.
    Toolbar(const QString &identifier, QMainWindow *window);
    ~Toolbar() override;

    const QString &identifier() const { return m_identifier; }
    QToolBar *bar() const { return m_bar; }

    ToolbarDelegate *delegate() const { return m_delegate; }
    // The delegate must outlive the toolbar.
    void setDelegate(ToolbarDelegate *delegate) { m_delegate = delegate; }
    // Where the configuration is kept; none: it is not kept.
    void setDefaults(kestora::platform::Defaults *defaults) { m_defaults = defaults; }
    bool allowsUserCustomization() const { return m_allowsUserCustomization; }
    void setAllowsUserCustomization(bool allows) { m_allowsUserCustomization = allows; }
    bool autosavesConfiguration() const { return m_autosaves; }
    void setAutosavesConfiguration(bool autosaves) { m_autosaves = autosaves; }

    // An item the toolbar can show by its identifier (taken over; one replaces another of the
    // same identifier).
    void registerItem(ToolbarItem *item);
    // The registered item of identifier, else one the delegate makes (kept from then on); null
    // when neither knows it. Spaces and separators are made anew for each place they take.
    ToolbarItem *itemForIdentifier(const QString &identifier);

    // Shows the saved configuration, else the delegate's default list.
    void loadConfiguration();
    // Shows the identifiers in this order (those no one can make are left out); saved when the
    // toolbar autosaves, and shown by every other toolbar of the same identifier.
    void setItemIdentifiers(const QStringList &identifiers);
    QStringList itemIdentifiers() const;
    QStringList defaultItemIdentifiers();
    QStringList allowedItemIdentifiers();
    // The items shown, in order (spaces and separators included).
    std::vector<ToolbarItem *> items() const;
    std::vector<ToolbarItem *> visibleItems() const;

    void validateVisibleItems();
    // Validation asked for after a user event runs once the event loop is idle again.
    bool validationIsPending() const { return m_validateSoon.isActive(); }

    // The context menu of the bar: "Customize Toolbar…" while customization is allowed.
    std::unique_ptr<QMenu> contextMenu();
    void showContextMenu(const QPoint &globalPosition);
    // The customization dialog over the window: the allowed items, the shown ones in order, the
    // default set. Answers whether the user applied a change.
    bool runCustomizationPalette();
    // Replaces the dialog in tests: gets the allowed and current lists, answers the new list
    // (none: cancelled).
    using Customizer = std::function<std::optional<QStringList>(const QStringList &allowed, const QStringList &current,
                                                                const QStringList &defaults)>;
    void setCustomizer(Customizer customizer) { m_customizer = std::move(customizer); }
    // The item descriptions of the dialog (made with the toolbar's items).
    ToolbarItem *paletteItem(const QString &identifier);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QStringList &identifiers);

    const QString m_identifier;
    QPointer<QToolBar> m_bar;
    ToolbarDelegate *m_delegate = nullptr;
    kestora::platform::Defaults *m_defaults = nullptr;
    bool m_allowsUserCustomization = true;
    bool m_autosaves = true;
    std::map<QString, ToolbarItem *> m_registry;
    std::vector<ToolbarItem *> m_shown;
    std::vector<ToolbarItem *> m_standardItems;
    std::map<QString, ToolbarItem *> m_paletteStandardItems;
    QTimer m_validateSoon;
    Customizer m_customizer;
};
