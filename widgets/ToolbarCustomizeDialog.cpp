/*
 * Edits a toolbar's item list in two list widgets without changing the toolbar, which is only
 * asked for the palette items that supply names and images. Each row carries its identifier as
 * data beside the visible text, and the chosen list's rows are themselves the working state: there
 * is no second copy to keep in step. Buttons and double clicks lead to methods that change those
 * rows and then refresh which buttons are enabled. The result is read back from the rows in their
 * present order, so reordering by drag counts too.
 */
#include "widgets/ToolbarCustomizeDialog.h"

#include "widgets/Toolbar.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps the identifier apart from the display text, which is a palette label and can't be turned
// back into an identifier.
constexpr int kIdentifierRole = Qt::UserRole + 1;

QString identifierOf(const QListWidgetItem *row)
{
    return row ? row->data(kIdentifierRole).toString() : QString();
}

} // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(Toolbar &toolbar, const QStringList &allowed,
                                               const QStringList &current, const QStringList &defaults,
                                               QWidget *parent)
    : QDialog(parent), m_toolbar(toolbar), m_defaults(defaults), m_allowed(new QListWidget(this)),
      m_chosen(new QListWidget(this))
{
    setWindowTitle(tr("Customize Toolbar"));
    setObjectName(QStringLiteral("customizeToolbarDialog"));
    // Window modality blocks the parent's window, so it is set only when there is a parent.
    if (parent)
        setWindowModality(Qt::WindowModal);

    for (const QString &identifier : allowed)
        m_allowed->addItem(makeRow(identifier));
    m_allowed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen->setDragDropMode(QAbstractItemView::InternalMove);
    // The height takes the larger of the allowed count and 8 rows. With a font height of 16, 5
    // items give 8 * 30 + 8 = 248 pixels and 12 items give 12 * 30 + 8 = 368.
    for (QListWidget *list : {m_allowed, m_chosen}) {
        list->setIconSize(QSize(24, 24));
        list->setUniformItemSizes(true);
        list->setMinimumWidth(240);
        // Every allowed item in view at once, without scrolling.
        list->setMinimumHeight(qMax(allowed.size(), 8) * (list->fontMetrics().height() + 14) + 8);
    }
    // This runs updateButtons() before any button exists; the lookups there return null and are
    // skipped.
    fillChosen(current);

    // The object names set below are the keys button() searches by. Renaming one makes
    // updateButtons() silently skip that button.
    auto *add = new QPushButton(tr("Add →"), this);
    add->setObjectName(QStringLiteral("add"));
    auto *remove = new QPushButton(tr("← Remove"), this);
    remove->setObjectName(QStringLiteral("remove"));
    auto *up = new QPushButton(tr("Move Up"), this);
    up->setObjectName(QStringLiteral("up"));
    auto *down = new QPushButton(tr("Move Down"), this);
    down->setObjectName(QStringLiteral("down"));
    auto *useDefaults = new QPushButton(tr("Use Default Set"), this);
    useDefaults->setObjectName(QStringLiteral("defaults"));
    connect(add, &QPushButton::clicked, this, &ToolbarCustomizeDialog::addSelected);
    connect(remove, &QPushButton::clicked, this, &ToolbarCustomizeDialog::removeSelected);
    connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(useDefaults, &QPushButton::clicked, this, &ToolbarCustomizeDialog::useDefaultSet);
    // The clicked item is dropped from the signal: the slots take no argument and work on the
    // list's whole selection.
    connect(m_allowed, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizeDialog::addSelected);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizeDialog::removeSelected);
    connect(m_allowed, &QListWidget::itemSelectionChanged, this, &ToolbarCustomizeDialog::updateButtons);
    connect(m_chosen, &QListWidget::itemSelectionChanged, this, &ToolbarCustomizeDialog::updateButtons);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addSpacing(12);
    middle->addWidget(up);
    middle->addWidget(down);
    middle->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Items the toolbar can show:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Items in the toolbar, in order:"), this), 0, 2);
    grid->addWidget(m_allowed, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_chosen, 1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Done"));
    // The box becomes the button's parent, but button() searches recursively and still finds it. A
    // button with the reset role neither accepts nor rejects, so the dialog stays open.
    buttons->addButton(useDefaults, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(buttons);
    // The first call that finds all the buttons, so it sets their starting state.
    updateButtons();
}

// Returns a row that belongs to no list yet; the caller must insert it, and the list then owns it.
// An identifier without a palette item still gets a row, labelled with the identifier itself, so
// it isn't lost from the result.
QListWidgetItem *ToolbarCustomizeDialog::makeRow(const QString &identifier) const
{
    auto *row = new QListWidgetItem;
    row->setData(kIdentifierRole, identifier);
    if (ToolbarItem *item = m_toolbar.paletteItem(identifier)) {
        row->setText(item->paletteLabel());
        row->setIcon(item->image());
        row->setToolTip(item->toolTip());
    } else {
        row->setText(identifier);
    }
    return row;
}

// Replaces all rows, deleting the old ones. The identifiers are taken as given: duplicates stay
// and nothing is checked against the allowed list.
void ToolbarCustomizeDialog::fillChosen(const QStringList &identifiers)
{
    m_chosen->clear();
    for (const QString &identifier : identifiers)
        m_chosen->addItem(makeRow(identifier));
    updateButtons();
}

QStringList ToolbarCustomizeDialog::chosenIdentifiers() const
{
    QStringList identifiers;
    for (int i = 0; i < m_chosen->count(); ++i)
        identifiers << identifierOf(m_chosen->item(i));
    return identifiers;
}

// Null when no button has that name, which callers have to expect.
QPushButton *ToolbarCustomizeDialog::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

// Copies the selected allowed rows in the order of the allowed list, not the order they were
// selected in. The current row of the other list counts as the insertion point only while it is
// selected, since a row can stay current after losing its selection.
void ToolbarCustomizeDialog::addSelected()
{
    // After the selected row of the toolbar's list, else at the end.
    int at = m_chosen->currentRow() >= 0 && m_chosen->currentItem()->isSelected() ? m_chosen->currentRow() + 1
                                                                                    : m_chosen->count();
    const QStringList present = chosenIdentifiers();
    for (int i = 0; i < m_allowed->count(); ++i) {
        const QListWidgetItem *row = m_allowed->item(i);
        if (!row->isSelected())
            continue;
        const QString identifier = identifierOf(row);
        // Spaces and separators skip the duplicate check; another item already in the toolbar is
        // passed over while the rest are still added.
        if (!ToolbarItem::isStandardIdentifier(identifier) && present.contains(identifier))
            continue;
        // Advancing the position keeps the new rows together. With A, B, C and A selected, adding
        // X and Y inserts at 1 and 2 and gives A, X, Y, B, C.
        m_chosen->insertItem(at++, makeRow(identifier));
    }
    updateButtons();
}

void ToolbarCustomizeDialog::removeSelected()
{
    const QList<QListWidgetItem *> selected = m_chosen->selectedItems();
    // takeItem() hands the row over to the caller, hence the delete. The index is looked up anew
    // each time because every removal shifts the rows below it.
    for (QListWidgetItem *row : selected)
        delete m_chosen->takeItem(m_chosen->row(row));
    updateButtons();
}

// Moves the current row alone, even when several are selected. A move past either end does
// nothing: with 3 rows, moving row 2 by 1 gives 3, which is out of range.
void ToolbarCustomizeDialog::moveSelected(int by)
{
    const int from = m_chosen->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= m_chosen->count())
        return;
    // Taking the row out first makes the target its final index: A, B, C with row 0 moved by 1
    // becomes B, C and then B, A, C. The same object goes back in, so nothing is deleted.
    QListWidgetItem *row = m_chosen->takeItem(from);
    m_chosen->insertItem(to, row);
    // Makes the moved row current again, so that repeated clicks keep moving the same item.
    m_chosen->setCurrentRow(to);
    updateButtons();
}

void ToolbarCustomizeDialog::useDefaultSet()
{
    fillChosen(m_defaults);
}

// Must run after every change to the rows or the selection, since the enabled states are computed
// from both lists and stored nowhere else.
void ToolbarCustomizeDialog::updateButtons()
{
    const QStringList present = chosenIdentifiers();
    bool canAdd = false;
    for (const QListWidgetItem *row : m_allowed->selectedItems()) {
        const QString identifier = identifierOf(row);
        // One addable row is enough to enable the button, because addSelected() skips the others.
        // The test has to match the one there.
        canAdd = canAdd || ToolbarItem::isStandardIdentifier(identifier) || !present.contains(identifier);
    }
    // This is -1 when no row is current, which disables both move buttons below.
    const int current = m_chosen->currentRow();
    const bool chosenSelected = !m_chosen->selectedItems().isEmpty();
    if (QPushButton *b = button(QStringLiteral("add")))
        b->setEnabled(canAdd);
    if (QPushButton *b = button(QStringLiteral("remove")))
        b->setEnabled(chosenSelected);
    if (QPushButton *b = button(QStringLiteral("up")))
        b->setEnabled(chosenSelected && current > 0);
    if (QPushButton *b = button(QStringLiteral("down")))
        b->setEnabled(chosenSelected && current >= 0 && current < m_chosen->count() - 1);
}
