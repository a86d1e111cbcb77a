#include "app/catalog/ResultsWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using kestora::catalog::ResultsWindow;

namespace {

// A table of rowCount rows whose values name their row; it remembers where each fetch started.
struct FakeTable {
    quint64 rowCount = 0;
    std::vector<quint64> fetches;

    ResultsWindow::Fetch fetch()
    {
        return [this](quint64 start, quint64 length) {
            fetches.push_back(start);
            QList<QVariantMap> rows;
            for (quint64 row = start; row < rowCount && row < start + length; ++row)
                rows.append({{QStringLiteral("row"), row}});
            return rows;
        };
    }
};

TEST(ResultsWindow, FetchesAWindowPlacedByTheDirectionOfTheMove)
{
    const struct {
        quint64 row;
        std::optional<quint64> fetchedFrom; // none: served from the window held
    } steps[] = {
        {0, 0},       // no window yet: from the top
        {299, {}},    // the last row of that window
        {350, 312},   // moving down keeps 38 rows above
        {312, {}},    // the window's first row
        {611, {}},    // its last
        {311, 198},   // moving up keeps 113 rows above
        {100, 0},     // never above the first row
        {60, {}},
        {1000, 962},
        {1261, {}},
        {1262, 1224}, // the first row past the window counts as after it
        {37, 0},
    };
    FakeTable table{5000, {}};
    ResultsWindow window;
    for (const auto &step : steps) {
        table.fetches.clear();
        const std::optional<QVariantMap> row = window.resultForRow(step.row, table.fetch());
        ASSERT_TRUE(row.has_value()) << step.row;
        EXPECT_EQ(row->value(QStringLiteral("row")).toULongLong(), step.row);
        if (step.fetchedFrom) {
            ASSERT_EQ(table.fetches.size(), 1u) << step.row;
            EXPECT_EQ(table.fetches[0], *step.fetchedFrom) << step.row;
            EXPECT_EQ(window.location(), *step.fetchedFrom);
            EXPECT_EQ(window.length(), ResultsWindow::Length);
        } else {
            EXPECT_TRUE(table.fetches.empty()) << step.row;
        }
    }
}

TEST(ResultsWindow, ADroppedWindowFetchesAgainAndRowsPastTheEndHaveNoValues)
{
    FakeTable table{120, {}};
    ResultsWindow window;
    ASSERT_TRUE(window.resultForRow(5, table.fetch()).has_value());
    ASSERT_TRUE(window.resultForRow(6, table.fetch()).has_value());
    EXPECT_EQ(table.fetches, std::vector<quint64>({0}));

    window.invalidate();
    EXPECT_EQ(window.location(), ResultsWindow::NotFound);
    EXPECT_EQ(window.length(), 0u);
    table.rowCount = 40; // a narrower search
    EXPECT_TRUE(window.resultForRow(6, table.fetch()).has_value());
    EXPECT_EQ(table.fetches, std::vector<quint64>({0, 0}));

    // Inside the window, past the rows there are: no value and no new fetch.
    EXPECT_FALSE(window.resultForRow(40, table.fetch()).has_value());
    EXPECT_FALSE(window.resultForRow(299, table.fetch()).has_value());
    EXPECT_EQ(table.fetches.size(), 2u);
}

} // namespace
