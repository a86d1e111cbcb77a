#pragma once

// The rows of the catalogue panel come in windows of 300: a row outside the window held fetches
// a new one, placed by the direction of the move so that more rows lie ahead than behind (38
// above the asked row when moving down or starting, 113 when moving up). The table is never
// read whole.

#include <QList>
#include <QVariantMap>

#include <functional>
#include <limits>
#include <optional>

namespace kestora::catalog {

class ResultsWindow {
public:
    // The location of a dropped window: beyond every row, so the next request fetches again.
    static constexpr quint64 NotFound = quint64(std::numeric_limits<qint64>::max());
    static constexpr quint64 Length = 300;

    // The rows from start, at most length of them.
    using Fetch = std::function<QList<QVariantMap>(quint64 start, quint64 length)>;

    // The row's values, fetching a new window first when the row lies outside this one; none
    // when the row lies past the rows there are.
    std::optional<QVariantMap> resultForRow(quint64 row, const Fetch &fetch);
    // Drops the window and its rows.
    void invalidate();

    quint64 location() const { return m_location; }
    quint64 length() const { return m_length; }

    // Where the window fetched for row starts, given the window held now.
    static quint64 windowStart(quint64 row, quint64 location, quint64 length);

private:
    quint64 m_location = 0;
    quint64 m_length = 0;
    QList<QVariantMap> m_results;
};

} // namespace kestora::catalog
