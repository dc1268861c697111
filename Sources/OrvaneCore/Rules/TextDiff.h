#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Word-level comparison of an old and a new text: each side comes back as runs that join to
// that side's whole text, with the words the other side lacks marked as changed.
namespace Orvane::TextDiff {

struct Run {
    QString text;
    bool changed = false;
    bool operator==(const Run &) const = default;
};

struct Sides {
    // `changed` marks what the new text drops.
    std::vector<Run> before;
    // `changed` marks what the new text adds.
    std::vector<Run> after;
    bool operator==(const Sides &) const = default;
};

// Above this product of token counts the texts are returned unmarked.
inline constexpr std::int64_t maxTableCells = 1'000'000;

// Cached by the two full texts; redrawing the same pair costs nothing.
Sides words(const QString &before, const QString &after);
// The same comparison without the cache.
Sides compare(const QString &before, const QString &after);

// A changed run is highlighted unless it holds only spaces and tabs.
bool isMarked(const Run &run);
// The runs as one rich-text paragraph; marked runs in `markRgb` (0xRRGGBB) on a 22 % tint of it.
QString html(const std::vector<Run> &runs, std::uint32_t markRgb);

// For tests: the number of cached pairs, and emptying the cache.
std::size_t cacheSize();
void clearCache();

} // namespace Orvane::TextDiff
