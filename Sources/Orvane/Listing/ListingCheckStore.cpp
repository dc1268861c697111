/*
 * Runs two kinds of listing lint and keeps the last result of each: one for a saved app, one for a
 * draft being edited. In both, a keyed loader receives the work, and comparing its key with the
 * current one decides whether a new check starts. App state signals lead to a re-read for the
 * saved app, while each draft change leads to a delayed engine call. A preset stands in for the
 * engine in both classes and blocks automatic checks as long as it is set.
 */
#include "Listing/ListingCheckStore.h"

#include "EngineAPI/ListingAPI.h"
#include "Errors/UserFacingError.h"
#include "Listing/ListingLintLoader.h"
#include "State/AppState.h"

namespace Orvane {

ListingCheckStore::ListingCheckStore(AppState *state, SavedApp app, Reload reload,
                                     std::optional<ListingLint> preset, QObject *parent)
    : QObject(parent), m_state(state), m_app(std::move(app)), m_reload(reload),
      m_preset(std::move(preset))
{
    // With a preset the result is there from construction, so a view has something to show before
    // any signal arrives.
    if (m_preset)
        m_result = m_preset;
    if (state)
        m_engine.emplace(state->requests());
    if (state) {
        const auto reread = [this] {
            refresh();
        };
        // Any of the three may change a part of the key. refresh() compares keys first, so a
        // signal that leaves the key as it was costs no check.
        connect(&state->navigation(), &AppNavigation::storefrontChanged, this, reread);
        connect(&state->sync(), &SyncService::statusChanged, this, reread);
        connect(&state->connections(), &Connections::changed, this, reread);
    }
}

ListingCheckStore::Key ListingCheckStore::loadKey() const
{
    QString third;
    if (m_state && m_reload == Reload::OnRevision) {
        third = QString::number(m_state->connections().ascRevision());
    } else if (m_state) {
        // The time becomes seconds with three decimals, so 1700000000123 ms gives
        // "1700000000.123". Before the first sync the text is "0.0", which still makes a usable
        // key.
        const auto &sync = m_state->sync().lastSync();
        third = sync ? QString::number(double(sync->date.toMSecsSinceEpoch()) / 1000.0, 'f', 3)
                     : QStringLiteral("0.0");
    }
    return {m_app.id, m_state ? m_state->navigation().storefront() : QString(), third};
}

QString ListingCheckStore::key() const
{
    const Key now = loadKey();
    // App 42 in storefront "us" that has not synced yet gives "42|us|0.0".
    return QString::number(now.appID) + u'|' + now.storefront + u'|' + now.trigger;
}

void ListingCheckStore::refresh()
{
    if (m_preset || !m_state)
        return;
    // The loader's key is that of the last check begun, so calling this repeatedly while a check
    // runs doesn't start it again.
    if (m_loader.key() == loadKey())
        return;
    beginLoad();
}

Completion<> ListingCheckStore::beginLoad()
{
    // Id, state and engine sender are copied into the task, which therefore never reaches through
    // the store while it is suspended.
    const std::int64_t id = m_app.id;
    QPointer<AppState> state = m_state;
    return m_loader.run(
        loadKey(),
        [state, id, engine = m_engine ? m_engine->ref() : EngineRequests::SenderRef()](Key, CancellationToken)
            -> QCoro::Task<ListingLint> {
            QCoro::Task<ListingLint> loading = ListingLintLoader::load(state, id, engine);
            co_return co_await std::move(loading);
        },
        [this](ListingLint result) { m_result = std::move(result); });
}

Completion<> ListingCheckStore::reload()
{
    // A preset is put back without a check, and the caller gets a completion that has already
    // ended.
    if (m_preset) {
        m_result = m_preset;
        return Completion<>::done();
    }
    return beginLoad();
}

DraftLintCheck::DraftLintCheck(AppState *state, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_state(state), m_clock(std::move(clock))
{
}

void DraftLintCheck::setDraft(QString locale, std::map<QString, QString> fields,
                              std::optional<QString> appID)
{
    // Stored before the key comparison, so a new app id goes out with the next check although it
    // doesn't start one.
    m_appID = std::move(appID);
    // The key copies both values here because the next two lines move them away.
    DraftKey next{locale, fields};
    m_locale = std::move(locale);
    m_fields = std::move(fields);
    if (m_preset || m_checks.key() == next)
        return;
    QPointer<AppState> state = m_state;
    std::shared_ptr<Clock> clock = m_clock;
    // A snapshot of the draft: edits made during the wait change the members, not what this check
    // would send.
    const ListingAPI::LintDraftRequest request{m_locale, m_fields, m_appID};
    m_checks.run(
        std::move(next),
        [state, clock, request](DraftKey, CancellationToken token)
            -> QCoro::Task<std::optional<ListingLint>> {
            // A draft that changes during the wait is never sent.
            QCoro::Task<> waiting = clock->sleep(debounce, token);
            co_await std::move(waiting);
            if (token.isCancelled() || !state)
                co_return std::nullopt;
            // A failed check, or one without a score, leaves the strip as it is.
            try {
                QCoro::Task<ListingLint> checking =
                    state->requests().call(ListingAPI::lintDraft, request);
                co_return co_await std::move(checking);
            } catch (...) {
                co_return std::nullopt;
            }
        },
        [this](std::optional<ListingLint> result) {
            // An equal result emits nothing, which spares the view a redraw when an edit doesn't
            // alter the findings.
            if (!result || result == m_result)
                return;
            m_result = std::move(result);
            emit changed();
        });
}

void DraftLintCheck::setPreset(std::optional<ListingLint> preset)
{
    m_preset = std::move(preset);
    // Clearing the preset keeps the shown result and the expanded state; it just lets setDraft()
    // start checks again.
    if (!m_preset)
        return;
    // A draft check still under way is cancelled before the preset goes in, since its answer would
    // compete for the same result.
    m_checks.cancel();
    m_result = m_preset;
    m_expanded = true;
    emit changed();
}

void DraftLintCheck::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit changed();
}

} // namespace Orvane
