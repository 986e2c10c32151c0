// The root step of the union-find forests that labelling and merging use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// Root of element x in the forest `parent` (a root is its own parent),
// halving the path on the way: every visited element is made to point to
// its grandparent.
inline std::int32_t UnionFindRoot(std::vector<std::int32_t>& parent, std::int32_t x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
        const std::int32_t grand =
            parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        parent[static_cast<std::size_t>(x)] = grand;
        x = grand;
    }
    return x;
}

}  // namespace vantrel
