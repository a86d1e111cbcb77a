/*
 * Serves single rows from a cached window, refetching when a row falls outside it.
 */
#include "app/catalog/ResultsWindow.h"

namespace kestora::catalog {

quint64 ResultsWindow::windowStart(quint64 row, quint64 location, quint64 length)
{
    // row - 37.5 (or - 112.5) with the fraction dropped and never below 0, in whole numbers.
    const quint64 behind = (length == 0 || row > location) ? 38 : 113;
    // Moving down from a window at 0, row 300 gives 262; moving up from a window at 262, row 261
    // gives 148.
    return row >= behind ? row - behind : 0;
}

std::optional<QVariantMap> ResultsWindow::resultForRow(quint64 row, const Fetch &fetch)
{
    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (row < m_location || row - m_location >= m_length) {
        const quint64 start = windowStart(row, m_location, m_length);
        m_results = fetch ? fetch(start, Length) : QList<QVariantMap>();
        m_location = start;
        m_length = Length;
    }
    if (row < m_location)
        return std::nullopt;
    const quint64 index = row - m_location;
    // A fetch near the end can return fewer rows than the window's length.
    if (index >= quint64(m_results.size()))
        return std::nullopt;
    return m_results[qsizetype(index)];
}

void ResultsWindow::invalidate()
{
    m_location = NotFound;
    m_length = 0;
    m_results.clear();
}

} // namespace kestora::catalog
