#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace Orvane {

class SystemLibrary;

// A module of the programs' own, opened the first time its entry is asked for and kept for the
// rest of the run. It is looked for in lib/orvane beside the running program's bin/ (installed
// and staged alike), then in the build's own stage, for the tests and benchmarks. Safe to use
// from any thread.
class ProgramModule final {
public:
    ProgramModule(QString fileName, QStringList directories);
    ~ProgramModule();
    ProgramModule(const ProgramModule &) = delete;
    ProgramModule &operator=(const ProgramModule &) = delete;

    static QStringList standardDirectories();

    // The module's function `name`, or nullptr when the module can't be loaded or has no such
    // function (then `failure()` says why).
    template <typename Function>
    Function *entry(const char *name)
    {
        return reinterpret_cast<Function *>(address(name));
    }
    QString failure() const;

private:
    void *address(const char *name);

    QString m_fileName;
    QStringList m_directories;
    mutable std::mutex m_lock;
    bool m_looked = false;
    std::unique_ptr<SystemLibrary> m_library; // none when it wasn't found
    QString m_failure;
};

} // namespace Orvane
