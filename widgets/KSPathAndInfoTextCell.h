#pragma once

// A list cell whose value is a file path: the path on the first line and, below it in a smaller
// grey font, "kind size, Modified date" of the file. A path with no file behind it is drawn
// alone, a little lower.

#include <QDateTime>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTimeZone>

#include <functional>
#include <optional>

class KSPathAndInfoTextCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Writes a byte count as the lists do ("0 KB" for an empty file).
    using SizeFormatter = std::function<QString(quint64 bytes)>;
    // The moment "Today" and "Yesterday" are counted from.
    using Clock = std::function<QDateTime()>;

    explicit KSPathAndInfoTextCell(SizeFormatter sizeText, QObject *parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setLocale(const QLocale &locale, const QTimeZone &zone);

    // The information line of the file at path; none when nothing exists there.
    std::optional<QString> infoLine(const QString &path) const;
    // The description of the file's type, none when the desktop has none for it.
    static std::optional<QString> kindOfFile(const QString &path);
    // The font of the information line: the cell's font at the small size (11/13 of it).
    static QFont smallFont(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    SizeFormatter m_sizeText;
    Clock m_clock;
    QLocale m_locale;
    QTimeZone m_zone;
};
