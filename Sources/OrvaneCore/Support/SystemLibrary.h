#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <utility>

namespace Orvane {

// A shared library opened the first time one of its functions is asked for and kept open for
// the rest of the run: a program that links it instead loads it, and resolves every symbol it
// has, before its first line runs. Its symbols stay its own (nothing else resolves against
// them). Safe to use from any thread.
class SystemLibrary final {
public:
    // `name` as the dynamic loader finds it, e.g. "libsqlite3.so.0", or a path.
    explicit SystemLibrary(QByteArray name) : m_name(std::move(name)) {}
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // The function `name`, of the type the library's header declares. Throws OrvaneError,
    // naming the library and the loader's reason, when the library can't be opened or has no
    // such function.
    template <typename Function>
    Function *function(const char *name)
    {
        return reinterpret_cast<Function *>(address(name));
    }
    // Opens the library if it isn't yet: false, with the loader's reason in `failure()`, when
    // it can't be opened.
    bool open();
    QString failure() const;

private:
    void *address(const char *name);

    QByteArray m_name;
    std::once_flag m_opening;
    void *m_handle = nullptr;
    QString m_failure;
};

} // namespace Orvane
