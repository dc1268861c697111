#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace Orvane {

class SystemLibrary;

// A module of the programs' own, opened the first time its entry is asked for and kept for the
// rest of the run. A program looks for it only in lib/orvane beside its own bin/ (installed and
// staged alike); the build's test and benchmark programs, which don't sit in a bin/, also look
// in the folder named by the file the build writes beside them. A module found is used only
// when it states this build's version (Support/ModuleVersion.h). Safe to use from any thread.
class ProgramModule final {
public:
    // The file beside a program of the build that names the folder holding the build's
    // modules; it is never installed.
    static constexpr const char *buildModulesFile = "orvane-build-modules";

    ProgramModule(QString fileName, QStringList directories);
    ~ProgramModule();
    ProgramModule(const ProgramModule &) = delete;
    ProgramModule &operator=(const ProgramModule &) = delete;

    static QStringList standardDirectories();

    // The module's function `name`, or nullptr when the module can't be loaded, is of another
    // version or has no such function (then `failure()` says why).
    template <typename Function>
    Function *entry(const char *name)
    {
        return reinterpret_cast<Function *>(address(name));
    }
    // For the user: names the module and says to reinstall, with no path of the machine in it
    // (the loader's own reason goes to the log). Empty while nothing failed.
    QString failure() const;

private:
    void *address(const char *name);
    void open();
    void refuse(const QString &failure, const QString &reason);

    QString m_fileName;
    QStringList m_directories;
    mutable std::mutex m_lock;
    bool m_looked = false;
    std::unique_ptr<SystemLibrary> m_library; // none when it wasn't found or was refused
    QString m_failure;
};

} // namespace Orvane
