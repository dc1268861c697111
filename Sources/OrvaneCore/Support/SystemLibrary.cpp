#include "Support/SystemLibrary.h"

#include "Support/OrvaneError.h"

#include <dlfcn.h>

namespace Orvane {

bool SystemLibrary::open()
{
    std::call_once(m_opening, [this] {
        // Bound at once, and kept to itself: nothing else in the program resolves against it.
        m_handle = ::dlopen(m_name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_failure = QString::fromLocal8Bit(::dlerror());
    });
    return m_handle != nullptr;
}

QString SystemLibrary::failure() const
{
    return m_failure;
}

void *SystemLibrary::address(const char *name)
{
    if (!open())
        throw OrvaneError(QStringLiteral("%1 couldn't be loaded: %2").arg(QString::fromLocal8Bit(m_name), m_failure));
    ::dlerror();
    void *found = ::dlsym(m_handle, name);
    if (!found)
        throw OrvaneError(QStringLiteral("%1 has no %2.").arg(QString::fromLocal8Bit(m_name), QString::fromLatin1(name)));
    return found;
}

} // namespace Orvane
