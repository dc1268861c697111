#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

namespace Orvane::Batching {

// Consecutive pieces of at most `size` elements, in order; only the last can be shorter.
// `size` is at least 1 (callers pass a positive constant).
template <typename T>
std::vector<std::vector<T>> chunks(const std::vector<T> &items, std::size_t size)
{
    assert(size >= 1);
    std::vector<std::vector<T>> pieces;
    if (size == 0)
        return pieces; // a caller's mistake; never loop forever over it
    pieces.reserve((items.size() + size - 1) / size);
    for (std::size_t start = 0; start < items.size(); start += size) {
        const std::size_t end = std::min(start + size, items.size());
        pieces.emplace_back(items.begin() + std::ptrdiff_t(start),
                            items.begin() + std::ptrdiff_t(end));
    }
    return pieces;
}

} // namespace Orvane::Batching
