#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <exception>

namespace Orvane {

// The description a screen keeps of a failed load: the error's own, as the toast words it.
inline QString errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const OrvaneError &failure) {
        return failure.description();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace Orvane
