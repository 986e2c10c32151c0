#include "detect/assignment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantrel {

namespace {

// Solves a square-or-wide problem (n <= m) where every entry is finite:
// returns, per row, its column. Classic potentials form, 1-based internally.
std::vector<std::int32_t> SolveDense(const std::vector<double>& a, std::int32_t n, std::int32_t m) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> v(static_cast<std::size_t>(m) + 1, 0.0);
    std::vector<std::int32_t> p(static_cast<std::size_t>(m) + 1, 0);    // column -> row
    std::vector<std::int32_t> way(static_cast<std::size_t>(m) + 1, 0);  // augmenting path
    std::vector<double> minv(static_cast<std::size_t>(m) + 1);
    std::vector<char> used(static_cast<std::size_t>(m) + 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        p[0] = i;
        std::int32_t j0 = 0;
        std::fill(minv.begin(), minv.end(), inf);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[static_cast<std::size_t>(j0)] = 1;
            const std::int32_t i0 = p[static_cast<std::size_t>(j0)];
            double delta = inf;
            std::int32_t j1 = 0;
            const double* row = a.data() + static_cast<std::size_t>(i0 - 1) * m;
            for (std::int32_t j = 1; j <= m; ++j) {
                if (used[static_cast<std::size_t>(j)]) continue;
                const double cur =
                    row[j - 1] - u[static_cast<std::size_t>(i0)] - v[static_cast<std::size_t>(j)];
                if (cur < minv[static_cast<std::size_t>(j)]) {
                    minv[static_cast<std::size_t>(j)] = cur;
                    way[static_cast<std::size_t>(j)] = j0;
                }
                // Strictly smaller: the lowest index wins a tie.
                if (minv[static_cast<std::size_t>(j)] < delta) {
                    delta = minv[static_cast<std::size_t>(j)];
                    j1 = j;
                }
            }
            for (std::int32_t j = 0; j <= m; ++j) {
                if (used[static_cast<std::size_t>(j)]) {
                    u[static_cast<std::size_t>(p[static_cast<std::size_t>(j)])] += delta;
                    v[static_cast<std::size_t>(j)] -= delta;
                } else {
                    minv[static_cast<std::size_t>(j)] -= delta;
                }
            }
            j0 = j1;
        } while (p[static_cast<std::size_t>(j0)] != 0);
        do {
            const std::int32_t j1 = way[static_cast<std::size_t>(j0)];
            p[static_cast<std::size_t>(j0)] = p[static_cast<std::size_t>(j1)];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<std::int32_t> rowToColumn(static_cast<std::size_t>(n), -1);
    for (std::int32_t j = 1; j <= m; ++j) {
        const std::int32_t i = p[static_cast<std::size_t>(j)];
        if (i > 0) rowToColumn[static_cast<std::size_t>(i - 1)] = j - 1;
    }
    return rowToColumn;
}

}  // namespace

std::vector<std::int32_t> SolveAssignment(const std::vector<double>& costs, std::int32_t rows,
                                          std::int32_t columns) {
    std::vector<std::int32_t> result(static_cast<std::size_t>(rows > 0 ? rows : 0), -1);
    if (rows <= 0 || columns <= 0) return result;

    // Forbidden entries get a price no allowed assignment can reach: more
    // than the sum of the largest allowed cost of every row, so the solver
    // takes as many allowed pairs as it can before any forbidden one. That
    // bound needs allowed costs of 0 and up: when some are negative, every
    // allowed cost is first lifted by the lowest one. Among assignments with
    // the same number of pairs every total then moves by the same amount, so
    // the choice is the same; costs of 0 and up are priced as they are.
    double lowest = 0.0;
    double largest = 0.0;
    bool anyAllowed = false;
    for (double c : costs) {
        if (std::isfinite(c)) {
            lowest = std::min(lowest, c);
            largest = std::max(largest, c);
            anyAllowed = true;
        }
    }
    if (!anyAllowed) return result;
    const double lift = lowest < 0.0 ? -lowest : 0.0;
    const double forbidden =
        (largest + lift + 1.0) * static_cast<double>(std::max(rows, columns) + 1);

    // The dense solver wants rows <= columns; transpose otherwise.
    const bool transpose = rows > columns;
    const std::int32_t n = transpose ? columns : rows;
    const std::int32_t m = transpose ? rows : columns;
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            const double cost = costs[static_cast<std::size_t>(r) * columns + c];
            const double allowed = lift > 0.0 ? cost + lift : cost;
            const double priced = std::isfinite(cost) ? allowed : forbidden;
            if (transpose) {
                a[static_cast<std::size_t>(c) * m + r] = priced;
            } else {
                a[static_cast<std::size_t>(r) * m + c] = priced;
            }
        }
    }
    const std::vector<std::int32_t> solved = SolveDense(a, n, m);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t j = solved[static_cast<std::size_t>(i)];
        if (j < 0) continue;
        const std::int32_t r = transpose ? j : i;
        const std::int32_t c = transpose ? i : j;
        if (std::isfinite(costs[static_cast<std::size_t>(r) * columns + c])) {
            result[static_cast<std::size_t>(r)] = c;
        }
    }
    return result;
}

double AssignmentCost(const std::vector<double>& costs, std::int32_t columns,
                      const std::vector<std::int32_t>& rowToColumn) {
    double total = 0.0;
    for (std::size_t r = 0; r < rowToColumn.size(); ++r) {
        if (rowToColumn[r] >= 0)
            total += costs[r * static_cast<std::size_t>(columns) + rowToColumn[r]];
    }
    return total;
}

}  // namespace vantrel
