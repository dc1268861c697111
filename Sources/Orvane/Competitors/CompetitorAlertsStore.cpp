#include "Competitors/CompetitorAlertsStore.h"

#include "EngineAPI/CompetitorsAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QDateTime>

namespace Orvane {

namespace {

// The order of the choices of this run, for every store of the run (the section may be built
// anew while earlier writes are still on their way): the time never goes back, and the sequence
// always grows.
struct ChoiceOrder {
    std::int64_t lastMs = 0;
    std::int64_t seq = 0;

    std::pair<QString, std::int64_t> next()
    {
        lastMs = std::max<std::int64_t>(lastMs, QDateTime::currentMSecsSinceEpoch());
        return {QDateTime::fromMSecsSinceEpoch(lastMs, Qt::UTC).toString(Qt::ISODateWithMs), ++seq};
    }
};

ChoiceOrder &choiceOrder()
{
    static ChoiceOrder order;
    return order;
}

} // namespace

CompetitorAlertsStore::CompetitorAlertsStore(AppState &state, std::optional<std::int64_t> preview, Call call,
                                             QObject *parent)
    : CompetitorStore(state, std::move(call), parent), m_preview(preview)
{
}

void CompetitorAlertsStore::start()
{
    if (m_preview) {
        if (m_threshold != *m_preview) {
            m_threshold = *m_preview;
            markChanged();
        }
        return;
    }
    if (!m_reading && state())
        Async::detach(read(QPointer<CompetitorAlertsStore>(this)));
}

void CompetitorAlertsStore::choose(std::int64_t threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    markChanged();
    if (m_preview)
        return;
    if (m_reading)
        m_choseDuringRead = true;
    else if (m_loaded)
        write();
}

void CompetitorAlertsStore::write()
{
    const auto [chosenAt, seq] = choiceOrder().next();
    m_latestWrite = seq;
    ++m_writesInFlight;
    Async::detach(send(QPointer<CompetitorAlertsStore>(this), m_threshold, chosenAt, seq));
}

QCoro::Task<> CompetitorAlertsStore::read(QPointer<CompetitorAlertsStore> self)
{
    self->m_reading = true;
    // A write still on its way may land after this read is answered: the value shown, the
    // user's last step, is then the one to keep (and to write once more).
    self->m_choseDuringRead = self->m_writesInFlight > 0;
    const Call call = self->call();
    std::optional<CompetitorsAPI::NewCompetitorSettings> answer;
    try {
        QCoro::Task<CompetitorsAPI::NewCompetitorSettings> reading = CompetitorsAPI::newCompetitorSettings(call, {});
        answer = co_await std::move(reading);
    } catch (...) {
        // A failed read keeps the value shown; later steps are written as usual.
    }
    if (!self)
        co_return;
    self->m_reading = false;
    self->m_loaded = true;
    if (self->m_choseDuringRead) {
        // The user's step is newer than what the engine held when it was asked.
        self->write();
    } else if (answer) {
        if (const auto threshold = answer->alertThreshold; threshold && *threshold != self->m_threshold)
            self->m_threshold = *threshold;
    }
    self->markChanged();
}

QCoro::Task<> CompetitorAlertsStore::send(QPointer<CompetitorAlertsStore> self, std::int64_t threshold,
                                          QString chosenAt, std::int64_t seq)
{
    const Call call = self->call();
    std::optional<CompetitorsAPI::NewCompetitorSettings> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<CompetitorsAPI::NewCompetitorSettings> writing =
            CompetitorsAPI::newCompetitorSettings(call, {threshold, chosenAt, seq});
        answer = co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --self->m_writesInFlight;
    if (failure) {
        ErrorToastCenter::shared().show(UserFacingError::describe(failure), {}, ToastKind::Error, UserFacingError::from(failure));
    } else if (seq == self->m_latestWrite && answer->applied == false) {
        // The newest write lost to a later choice made elsewhere (another engine of the same
        // data folder): show what the engine keeps. Answers to older writes are never shown.
        if (const auto kept = answer->alertThreshold)
            self->m_threshold = *kept;
    }
    self->markChanged();
}

} // namespace Orvane
