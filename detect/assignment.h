// Minimum-cost assignment between two sets (rows and columns), with pairs
// that may not be matched at all.
//
// Algorithm: the shortest-augmenting-path form of the Hungarian method
// (Jonker-Volgenant), one row added at a time with Dijkstra-like relaxation
// over dual potentials, in double precision. It returns an assignment of
// minimum total cost among those that match as many rows as possible
// through allowed pairs. Ties are broken by index order, so the result is a
// pure function of the costs. Allowed costs may be any finite values,
// negative ones included. Forbidden pairs (cost = kForbiddenCost or any
// non-finite cost) are never matched: the solver runs on the dense matrix
// with forbidden entries priced above every possible sum of allowed ones
// (negative costs are first lifted by the lowest, which keeps the best
// assignment the best)
// and drops them afterwards, so a row whose allowed columns are all taken
// stays unmatched rather than forcing a forbidden pair.
//
// Memory: the dense rows x columns matrix the caller passes, plus O(rows +
// columns) doubles and indices of scratch. Cost: O(rows^2 x columns); a
// gating graph with several independent clusters should be split and solved
// per cluster (SolveAssignment does not do that itself).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace vantrel {

inline constexpr double kForbiddenCost = std::numeric_limits<double>::infinity();

// costs: rows x columns, row-major; costs[r * columns + c] is the cost of
// matching row r with column c, or kForbiddenCost. Returns, per row, the
// matched column or -1. Any of rows, columns may be 0.
std::vector<std::int32_t> SolveAssignment(const std::vector<double>& costs, std::int32_t rows,
                                          std::int32_t columns);

// Total cost of an assignment as SolveAssignment returns it (forbidden
// pairs count as infinity).
double AssignmentCost(const std::vector<double>& costs, std::int32_t columns,
                      const std::vector<std::int32_t>& rowToColumn);

}  // namespace vantrel
