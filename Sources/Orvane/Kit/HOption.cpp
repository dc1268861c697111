/*
 * Finds an option by value, searching from the front.
 */
#include "Kit/HOption.h"

namespace Orvane {

int HOption::indexOf(const QList<HOption> &options, const QVariant &value)
{
    for (int i = 0; i < options.size(); ++i)
        if (options[i].value == value)
            return i;
    return -1;
}

} // namespace Orvane
