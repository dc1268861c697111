#include "Competitors/CompetitorStore.h"

#include "Support/OrvaneError.h"
#include "State/AppState.h"

namespace Orvane {

CompetitorStore::CompetitorStore(AppState &state, Call call, QObject *parent)
    : QObject(parent), m_state(&state), m_call(call ? std::move(call) : state.engineCaller())
{
}

AppState *CompetitorStore::state() const
{
    return m_state.data();
}

QString CompetitorStore::failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrvaneError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}


} // namespace Orvane
