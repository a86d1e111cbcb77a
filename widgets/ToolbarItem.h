#pragma once

// A toolbar item: an identifier, the label and image the toolbar shows, and an action sent to an
// explicit target when the user clicks it. An item is either a button or carries a view (a
// segmented control, say) that the toolbar shows instead. There is no responder chain: an item
// without a target does nothing and is disabled.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class ToolbarItem;

// What a toolbar item is wired to (a document, a panel's controller).
class ToolbarItemTarget {
public:
    virtual ~ToolbarItemTarget();
    // Whether the target handles the action ("scanAllDocuments:").
    virtual bool respondsToAction(const QString &action) const = 0;
    // Runs the action with the item as its sender.
    virtual void performAction(const QString &action, ToolbarItem &sender) = 0;
    // The target's answer to validating the item; none when the target doesn't validate
    // toolbar items at all.
    virtual std::optional<bool> validateToolbarItem(ToolbarItem &item);
};

class ToolbarItem : public QObject {
    Q_OBJECT

public:
    // The identifiers of the items every toolbar can show.
    // (constants, so that lists made while the program starts may hold them)
    static constexpr QLatin1String SpaceItemIdentifier{"NSToolbarSpaceItem"};
    static constexpr QLatin1String FlexibleSpaceItemIdentifier{"NSToolbarFlexibleSpaceItem"};
    static constexpr QLatin1String SeparatorItemIdentifier{"NSToolbarSeparatorItem"};
    static bool isStandardIdentifier(const QString &identifier);
    // A new space, flexible space or separator; null for any other identifier.
    static ToolbarItem *makeStandardItem(const QString &identifier, QObject *parent = nullptr);

    explicit ToolbarItem(const QString &identifier, QObject *parent = nullptr);
    ~ToolbarItem() override;

    const QString &itemIdentifier() const { return m_identifier; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    // The name shown in the customization palette; the label when not set.
    QString paletteLabel() const { return m_paletteLabel.isEmpty() ? m_label : m_paletteLabel; }
    void setPaletteLabel(const QString &label) { m_paletteLabel = label; }
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);

    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    ToolbarItemTarget *target() const { return m_target; }
    // The target must outlive the item, or be reset before it goes.
    void setTarget(ToolbarItemTarget *target) { m_target = target; }

    // The item's control; null for a button item. The item takes ownership.
    QWidget *view() const { return m_view; }
    void setView(QWidget *view);

    bool isEnabled() const { return m_enabled; }
    // Also enables or disables the view, as a toolbar item does for its control.
    void setEnabled(bool enabled);

    // The toolbar's own validation: an item without a view is enabled when its target handles
    // its action and, where the target validates toolbar items, says yes; an item with a view
    // keeps its state (its control is enabled by whoever owns it).
    virtual void validate();

    // Sends the action to the target, as a click does; nothing without target or action.
    void sendAction();

    // What a QToolBar shows for the item: a plain action for a button item, a widget action
    // for an item with a view (the view above its label). Made on first use, owned by the item.
    QAction *toolbarAction();
    // Spaces and separators are laid out by the toolbar itself.
    bool isSpace() const { return m_identifier == SpaceItemIdentifier; }
    bool isFlexibleSpace() const { return m_identifier == FlexibleSpaceItemIdentifier; }
    bool isSeparator() const { return m_identifier == SeparatorItemIdentifier; }

signals:
    void enabledChanged(bool enabled);

private:
    const QString m_identifier;
    QString m_label;
    QString m_paletteLabel;
    QString m_toolTip;
    QIcon m_image;
    QString m_action;
    ToolbarItemTarget *m_target = nullptr;
    QPointer<QWidget> m_view;
    bool m_enabled = true;
    QAction *m_toolbarAction = nullptr;
};
