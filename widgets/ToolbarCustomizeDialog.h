#pragma once

// The dialog behind "Customize Toolbar…": the items the toolbar allows on one side, the items it
// shows, in order, on the other; items are added, removed and moved, and "Use Default Set" puts
// the default list back. Spaces and separators may be added any number of times, every other
// item once.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class Toolbar;

class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT

public:
    ToolbarCustomizeDialog(Toolbar &toolbar, const QStringList &allowed, const QStringList &current,
                           const QStringList &defaults, QWidget *parent = nullptr);

    QStringList chosenIdentifiers() const;

    QListWidget *allowedList() const { return m_allowed; }
    QListWidget *chosenList() const { return m_chosen; }
    // The buttons, for tests: "add", "remove", "up", "down", "defaults".
    QPushButton *button(const QString &name) const;

    void addSelected();
    void removeSelected();
    void moveSelected(int by);
    void useDefaultSet();

private:
    QListWidgetItem *makeRow(const QString &identifier) const;
    void fillChosen(const QStringList &identifiers);
    void updateButtons();

    Toolbar &m_toolbar;
    const QStringList m_defaults;
    QListWidget *m_allowed;
    QListWidget *m_chosen;
};
