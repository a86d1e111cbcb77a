#pragma once

// An outline in which typing letters, digits or blanks selects the first row whose value in the
// type-ahead column contains the typed text; the text is forgotten a pause after the last key.
// Qt's own keyboard search is off: it would also jump on punctuation.

#include <QString>
#include <QTreeView>

#include <functional>
#include <optional>

class VDTypeaheadOutlineView : public QTreeView {
    Q_OBJECT

public:
    // Runs callback once, seconds from now, unless the view is gone by then. Tests replace it
    // to step time by hand.
    using Scheduler = std::function<void(double seconds, std::function<void()> callback)>;
    // The header role under which a model names its columns' identifiers.
    static constexpr int ColumnIdentifierRole = Qt::UserRole + 10;

    explicit VDTypeaheadOutlineView(QWidget *parent = nullptr);

    bool usesTypeahead() const { return m_usesTypeahead; }
    void setUsesTypeahead(bool uses) { m_usesTypeahead = uses; }
    const QString &typeaheadString() const { return m_typeaheadString; }
    void setTypeaheadString(const QString &text) { m_typeaheadString = text; }
    void appendTypeaheadString(const QString &text) { m_typeaheadString += text; }
    // The identifier of the searched column; empty: "name", or the first column without one.
    QString typeaheadTableColumn() const { return m_typeaheadColumn; }
    void setTypeaheadTableColumn(const QString &identifier) { m_typeaheadColumn = identifier; }
    double typeaheadInterval() const { return m_typeaheadInterval; }
    void setTypeaheadInterval(double seconds) { m_typeaheadInterval = seconds; }
    void setTypeaheadScheduler(Scheduler scheduler);

    // Selects the first visible row matching the typed text alone and scrolls to it.
    void selectTypeaheadRow();
    // The action of the timer started by a key, carrying the typed text of that moment.
    void clearTypeaheadStringWithTimer(const std::optional<QString> &carried);

    void keyboardSearch(const QString &search) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The column searched: the one named by typeaheadTableColumn, else "name", else the first.
    int typeaheadColumnIndex() const;

private:
    bool m_usesTypeahead = true;
    QString m_typeaheadString;
    QString m_typeaheadColumn;
    double m_typeaheadInterval = 1.5;
    Scheduler m_scheduler;
};
