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

CompetitorAlertsStore::CompetitorAlertsStore(AppState &state, std::optional<std::int64_t> preview,
                                             QObject *parent)
    : CompetitorStore(state, parent), m_preview(preview)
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
    if (m_reader.loading() || !state())
        return;
    // A write still on its way may land after this read is answered: the value shown, the
    // user's last step, is then the one to keep (and to write once more).
    m_choseDuringRead = m_writes.inFlight() > 0;
    m_reader.run(
        ReadKey{},
        [call = call()](ReadKey, CancellationToken) -> QCoro::Task<std::optional<CompetitorsAPI::NewCompetitorSettings>> {
            std::optional<CompetitorsAPI::NewCompetitorSettings> answer;
            try {
                QCoro::Task<CompetitorsAPI::NewCompetitorSettings> reading =
                    call.call(CompetitorsAPI::newCompetitorSettings, {});
                answer = co_await std::move(reading);
            } catch (...) {
                // A failed read keeps the value shown; later steps are written as usual.
            }
            co_return answer;
        },
        [this](std::optional<CompetitorsAPI::NewCompetitorSettings> answer) { read(std::move(answer)); });
}

void CompetitorAlertsStore::read(std::optional<CompetitorsAPI::NewCompetitorSettings> answer)
{
    m_loaded = true;
    if (m_choseDuringRead) {
        // The user's step is newer than what the engine held when it was asked.
        write();
    } else if (answer) {
        if (const auto threshold = answer->alertThreshold; threshold && *threshold != m_threshold)
            m_threshold = *threshold;
    }
    markChanged();
}

void CompetitorAlertsStore::choose(std::int64_t threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    markChanged();
    if (m_preview)
        return;
    if (m_reader.loading())
        m_choseDuringRead = true;
    else if (m_loaded)
        write();
}

void CompetitorAlertsStore::write()
{
    const auto [chosenAt, seq] = choiceOrder().next();
    m_writes.send(
        [call = call(), threshold = m_threshold, chosenAt, seq](
            CancellationToken) -> QCoro::Task<CompetitorsAPI::NewCompetitorSettings> {
            QCoro::Task<CompetitorsAPI::NewCompetitorSettings> writing =
                call.write(CompetitorsAPI::newCompetitorSettings, {threshold, chosenAt, seq});
            co_return co_await std::move(writing);
        },
        [this](CompetitorsAPI::NewCompetitorSettings answer, bool newest) {
            // The newest write lost to a later choice made elsewhere (another engine of the same
            // data folder): show what the engine keeps. Answers to older writes are never shown.
            if (!newest || answer.applied != false)
                return;
            if (const auto kept = answer.alertThreshold) {
                m_threshold = *kept;
                markChanged();
            }
        },
        [](const std::exception_ptr &failure) {
            ErrorToastCenter::shared().show(UserFacingError::describe(failure), {}, ToastKind::Error,
                                            UserFacingError::from(failure));
        });
}

} // namespace Orvane
