/*
 * Maps a size class to its fixed height, text size and padding; the last return covers values
 * outside the enum.
 */
#include "Kit/ControlMetrics.h"

namespace Orvane {

ControlMetrics ControlMetrics::of(ControlSize size)
{
    switch (size) {
    case ControlSize::Mini:
    case ControlSize::Small:
        return {24, 12, 10};
    case ControlSize::Regular:
    case ControlSize::ExtraLarge:
        return {30, 13, 14};
    case ControlSize::Large:
        return {38, 14, 18};
    }
    return {30, 13, 14};
}

} // namespace Orvane
