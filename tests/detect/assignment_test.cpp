// The assignment solver against exhaustive search on small random problems.
#include "detect/assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace vantrel {
namespace {

// The best assignment by trying every one: most allowed pairs first, then
// the least total cost.
struct Best {
    int pairs = -1;
    double cost = 0.0;
};

void Search(const std::vector<double>& costs, int rows, int columns, int row,
            std::vector<char>& used, int pairs, double cost, Best& best) {
    if (row == rows) {
        if (pairs > best.pairs || (pairs == best.pairs && cost < best.cost - 1e-9)) {
            best.pairs = pairs;
            best.cost = cost;
        }
        return;
    }
    Search(costs, rows, columns, row + 1, used, pairs, cost, best);  // row left out
    for (int c = 0; c < columns; ++c) {
        const double v = costs[static_cast<std::size_t>(row * columns + c)];
        if (used[static_cast<std::size_t>(c)] || !std::isfinite(v)) continue;
        used[static_cast<std::size_t>(c)] = 1;
        Search(costs, rows, columns, row + 1, used, pairs + 1, cost + v, best);
        used[static_cast<std::size_t>(c)] = 0;
    }
}

// Random problems up to 5 x 5, a quarter of the pairs forbidden, allowed
// costs in quarter steps from `lowest` to lowest + 12.25.
void ExpectExhaustiveSearchResults(double lowest) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 400; ++trial) {
        const int rows = static_cast<int>(random() % 6);
        const int columns = static_cast<int>(random() % 6);
        std::vector<double> costs(static_cast<std::size_t>(rows * columns));
        for (double& c : costs) {
            c = random() % 4 == 0 ? kForbiddenCost
                                  : lowest + static_cast<double>(random() % 50) / 4.0;
        }
        const std::vector<std::int32_t> got = SolveAssignment(costs, rows, columns);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(rows));
        std::vector<char> used(static_cast<std::size_t>(columns), 0);
        int pairs = 0;
        for (std::int32_t c : got) {
            if (c < 0) continue;
            ASSERT_LT(c, columns);
            ASSERT_FALSE(used[static_cast<std::size_t>(c)]) << "column used twice";
            used[static_cast<std::size_t>(c)] = 1;
            ++pairs;
        }
        std::fill(used.begin(), used.end(), 0);
        Best best;
        Search(costs, rows, columns, 0, used, 0, 0.0, best);
        EXPECT_EQ(pairs, best.pairs) << "trial " << trial;
        EXPECT_NEAR(AssignmentCost(costs, columns, got), best.cost, 1e-9) << "trial " << trial;
    }
}

TEST(Assignment, MatchesExhaustiveSearchOnRandomProblems) {
    ExpectExhaustiveSearchResults(0.0);
}

// Negative costs (a caller maximising a gain passes its negation): still as
// many allowed pairs as possible, then the least total.
TEST(Assignment, MatchesExhaustiveSearchWithNegativeCosts) {
    for (const double lowest : {-6.0, -40.0}) {
        SCOPED_TRACE(lowest);
        ExpectExhaustiveSearchResults(lowest);
    }
}

TEST(Assignment, MatchesEveryRowWhenNegativeCostsTemptOtherwise) {
    // n x n: row r < n - 1 gains most from column r (-10) but may also take
    // column r + 1 (+10); the last row may only take column 0. Taking the
    // gains leaves the last row unmatched; the one full allowed matching
    // (r to r + 1, the last row to 0) has more pairs and wins.
    for (std::int32_t n = 2; n <= 6; ++n) {
        std::vector<double> costs(static_cast<std::size_t>(n * n), kForbiddenCost);
        std::vector<std::int32_t> full(static_cast<std::size_t>(n));
        for (std::int32_t r = 0; r + 1 < n; ++r) {
            costs[static_cast<std::size_t>(r * n + r)] = -10.0;
            costs[static_cast<std::size_t>(r * n + r + 1)] = 10.0;
            full[static_cast<std::size_t>(r)] = r + 1;
        }
        costs[static_cast<std::size_t>((n - 1) * n)] = 10.0;
        full[static_cast<std::size_t>(n - 1)] = 0;
        EXPECT_EQ(SolveAssignment(costs, n, n), full) << n << " x " << n;
    }
}

TEST(Assignment, NeverMatchesAForbiddenPairAndBreaksTiesByIndex) {
    // Row 1 may only take column 0; row 0 takes column 1 although column 0
    // is cheaper for it.
    const std::vector<double> costs = {1.0, 5.0, 2.0, kForbiddenCost};
    EXPECT_EQ(SolveAssignment(costs, 2, 2), (std::vector<std::int32_t>{1, 0}));
    const std::vector<double> none = {kForbiddenCost, kForbiddenCost};
    EXPECT_EQ(SolveAssignment(none, 1, 2), (std::vector<std::int32_t>{-1}));
    EXPECT_TRUE(SolveAssignment({}, 0, 3).empty());
    EXPECT_EQ(SolveAssignment({}, 2, 0), (std::vector<std::int32_t>{-1, -1}));
    // Equal costs: each row takes the lowest free column, and with fewer
    // columns than rows the first rows are matched.
    struct Tie {
        std::int32_t rows, columns;
        std::vector<std::int32_t> expected;
    };
    const Tie ties[] = {
        {2, 2, {0, 1}},     {3, 3, {0, 1, 2}}, {2, 3, {0, 1}},
        {3, 2, {0, 1, -1}}, {1, 3, {0}},       {3, 1, {0, -1, -1}},
    };
    for (const Tie& t : ties) {
        const std::vector<double> equal(static_cast<std::size_t>(t.rows * t.columns), 3.0);
        EXPECT_EQ(SolveAssignment(equal, t.rows, t.columns), t.expected)
            << t.rows << " x " << t.columns;
    }
}

}  // namespace
}  // namespace vantrel
