/*
 * Asks the network module for its stack when a request first needs it and keeps the answer in one
 * atomic pointer. Later calls take the pointer without a lock, and ending a session does nothing
 * while it is still null.
 */
#include "Support/NetworkModule.h"

#include "Support/NetworkError.h"
#include "Support/NetworkStack.h"
#include "Support/ProgramModule.h"

#include <atomic>

namespace Orvane {

namespace {

std::atomic<NetworkStack *> loadedStack{nullptr};

} // namespace

NetworkStack &NetworkModule::stack()
{
    if (NetworkStack *loaded = loadedStack.load(std::memory_order_acquire))
        return *loaded;
    // Built once even if several threads arrive together, so they share one module and its lock.
    static ProgramModule module(QString::fromLatin1(fileName), ProgramModule::standardDirectories());
    using Entry = NetworkStack *();
    Entry *entry = module.entry<Entry>(entryName);
    NetworkStack *stack = entry ? entry() : nullptr;
    // Nothing was sent: the text is the module's own (which to reinstall), not the network's.
    if (!stack) {
        const QString failure = module.failure();
        throw NetworkError(NetworkFailure::ModuleUnavailable,
                           !failure.isEmpty() ? failure
                                              : QStringLiteral("%1 couldn't be loaded. Reinstall Orvane.")
                                                    .arg(QString::fromLatin1(fileName)));
    }
    // Release pairs with the acquire loads: whoever sees the pointer also sees the stack set up
    // behind it.
    loadedStack.store(stack, std::memory_order_release);
    return *stack;
}

void NetworkModule::endThreadSession()
{
    if (NetworkStack *loaded = loadedStack.load(std::memory_order_acquire))
        loaded->endThreadSession();
}

} // namespace Orvane
