#include "Localize/LocalizationStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/ChangesAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"

#include <algorithm>

namespace Orvane {

using namespace LocalizationAPI;
using ChangesAPI::ListChangesRequest;
using ChangesAPI::listChanges;

namespace {

const QString refreshFailed = QStringLiteral("Couldn't refresh saved translations. ");
const QString saveFailed = QStringLiteral("Couldn't save this edit. Retry to save your changes. ");

QCoro::Task<JSONValue> stopped(EngineCall)
{
    throw EngineError::processExited(QStringLiteral("Reconnect the engine and try again."));
    co_return JSONValue();
}

} // namespace

bool needsConnection(const QString &failure)
{
    static const char *const hints[] = {"signed in",   "sign in",     "connection unavailable",
                                        "no ai provider", "api key",  "credentials",
                                        "authentication", "settings → ai"};
    for (const char *hint : hints)
        if (failure.contains(QString::fromUtf8(hint), Qt::CaseInsensitive))
            return true;
    return false;
}

LocalizationStore::LocalizationStore(EngineCaller engine, QObject *parent)
    : QObject(parent), m_engine(std::move(engine)),
      m_toast([](const QString &message, ToastKind kind) { ErrorToastCenter::shared().show(message, {}, kind); })
{
}

LocalizationStore::~LocalizationStore()
{
    if (m_runToken)
        m_runToken->cancel();
    for (auto &[key, token] : m_editTokens)
        token.cancel();
}

LocalizationStore *LocalizationStore::kept(AppState &state)
{
    const QString name = QStringLiteral("localize");
    if (auto *store = state.findChild<LocalizationStore *>(name, Qt::FindDirectChildrenOnly))
        return store;
    auto *store = new LocalizationStore({}, &state);
    store->setObjectName(name);
    store->setState(&state);
    return store;
}

void LocalizationStore::setState(AppState *state) { m_state = state; }

bool LocalizationStore::hasEngine() const
{
    return bool(m_engine) || (m_state && m_state->requests().hasEngine());
}

EngineCaller LocalizationStore::caller() const
{
    if (m_engine)
        return m_engine;
    if (m_state)
        return m_state->requests().engineCaller();
    return stopped;
}

QString LocalizationStore::country() const
{
    if (m_state && !m_state->navigation().storefront().isEmpty())
        return m_state->navigation().storefront();
    return QStringLiteral("US");
}

bool LocalizationStore::ascConnected() const
{
    if (m_matrix.source == QLatin1String("app_store_connect") || m_matrix.accountListingAvailable)
        return true;
    return m_state && m_state->connections().ascConnected().value_or(false);
}

void LocalizationStore::setError(std::optional<QString> text)
{
    if (text)
        m_loader.report(std::move(*text));
    else
        m_loader.clearError();
}

void LocalizationStore::clearError() { setError(std::nullopt); }

void LocalizationStore::setGlossary(Glossary glossary)
{
    m_glossary = std::move(glossary);
    m_notifier.notify();
}

void LocalizationStore::setTargets(QStringList targets)
{
    m_targets = std::move(targets);
    m_notifier.notify();
}

void LocalizationStore::setRun(const QString &locale, LocRunState state)
{
    m_run[locale] = std::move(state);
    m_notifier.notify();
}

const LocDraftRow *LocalizationStore::row(const QString &locale) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const LocDraftRow &row) { return row.locale == locale; });
    return found == m_rows.end() ? nullptr : &*found;
}

Fields LocalizationStore::original(const LocDraftRow &row) const
{
    if (row.live)
        return *row.live;
    const QString locale = row.sourceLocale.value_or(m_matrix.primaryLocale);
    const auto found = m_matrix.listingFields.find(locale);
    return found == m_matrix.listingFields.end() ? Fields{} : found->second;
}

QString LocalizationStore::name(const QString &code) const
{
    // A language the matrix does not list goes by its code: a name made up here could differ
    // from the one the engine shows once it lists it.
    for (const LocaleInfo &info : m_matrix.locales)
        if (info.code == code && !info.name.isEmpty())
            return info.name;
    return code;
}

QString LocalizationStore::editKey(const QString &locale, Field field)
{
    return locale + QLatin1Char('|') + LocalizationRules::rawValue(field);
}

// MARK: Loading

QCoro::Task<LocalizationStore::Loaded> LocalizationStore::read(EngineCaller engine, LoadKey key,
                                                                CancellationToken superseded)
{
    CancellationToken token;
    const MatrixRequest request{key.appID, key.country};
    // Both requests go out at once; either failing drops both answers.
    QCoro::Task<Matrix> matrixTask = listMatrix(engine, request, token);
    QCoro::Task<Drafts> draftsTask = getDrafts(engine, key.appID, token);
    std::optional<Matrix> matrix;
    std::optional<Drafts> drafts;
    std::exception_ptr failure;
    try {
        matrix = co_await matrixTask;
    } catch (...) {
        failure = std::current_exception();
        token.cancel();
    }
    try {
        drafts = co_await draftsTask;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // A newer load has begun: its own read of the staged changes is the one wanted.
    if (superseded.isCancelled())
        throw CancellationError();
    Loaded loaded{std::move(*matrix), std::move(*drafts), {}};
    QStringList ids;
    for (const LocDraftRow &row : loaded.drafts.rows)
        if (row.changeID)
            ids.append(*row.changeID);
    if (!ids.isEmpty()) {
        QCoro::Task<std::vector<StagedChange>> staging = readStaged(engine, ids);
        loaded.staged = co_await staging;
    }
    co_return loaded;
}

QCoro::Task<std::vector<StagedChange>> LocalizationStore::readStaged(EngineCaller engine, QStringList ids)
{
    ListChangesRequest request;
    request.ids = ids;
    QCoro::Task<std::vector<StagedChange>> listing = listChanges(engine, request);
    std::vector<StagedChange> changes;
    try {
        changes = co_await listing;
    } catch (...) {
        changes.clear();
    }
    co_return changes;
}

QCoro::Task<> LocalizationStore::load(std::int64_t appID)
{
    if (m_running || hasUnsavedEdits())
        co_return;
    // Older partial reads would land over what this load brings.
    m_drafts.cancel();
    m_stagedReads.cancel();
    const Completion<> loaded = m_loader.run(
        LoadKey{appID, country()},
        [engine = caller()](LoadKey key, CancellationToken token) { return read(engine, std::move(key), token); },
        [this](Loaded loaded) {
            m_matrix = std::move(loaded.matrix);
            takeDrafts(std::move(loaded.drafts));
            if (m_targets.isEmpty())
                for (const LocDraftRow &row : m_rows)
                    m_targets.append(row.locale);
            m_staged = std::move(loaded.staged);
            m_notifier.notify();
        });
    co_await loaded;
}

void LocalizationStore::takeDrafts(Drafts drafts)
{
    m_rows = std::move(drafts.rows);
    m_aiProvider = drafts.aiProvider;
    m_glossary = std::move(drafts.glossary);
    m_notifier.notify();
}

Completion<> LocalizationStore::beginReloadDrafts(std::int64_t appID)
{
    return m_drafts.run(
        appID,
        [engine = caller()](std::int64_t appID, CancellationToken) -> QCoro::Task<Drafts> {
            QCoro::Task<Drafts> reading = getDrafts(engine, appID);
            co_return co_await reading;
        },
        [this](Drafts drafts) { takeDrafts(std::move(drafts)); },
        [this](const QString &text) { setError(refreshFailed + text); });
}

QCoro::Task<> LocalizationStore::reloadDrafts(std::int64_t appID)
{
    const Completion<> read = beginReloadDrafts(appID);
    co_await read;
}

QStringList LocalizationStore::stagedIDs() const
{
    QStringList ids;
    for (const LocDraftRow &row : m_rows)
        if (row.changeID)
            ids.append(*row.changeID);
    return ids;
}

QCoro::Task<> LocalizationStore::loadStaged()
{
    const QStringList ids = stagedIDs();
    if (ids.isEmpty()) {
        m_stagedReads.cancel();
        m_staged.clear();
        m_notifier.notify();
        co_return;
    }
    const Completion<> read = m_stagedReads.run(
        ids, [engine = caller()](QStringList ids, CancellationToken) { return readStaged(engine, std::move(ids)); },
        [this](std::vector<StagedChange> changes) {
            m_staged = std::move(changes);
            m_notifier.notify();
        });
    co_await read;
}

// MARK: Drafting runs

void LocalizationStore::start(std::int64_t appID, std::optional<QStringList> locales,
                              std::map<QString, QString> storefronts)
{
    if (m_running || loading() || hasUnsavedEdits())
        return;
    QStringList list;
    for (const QString &code : locales.value_or(m_targets))
        if (!list.contains(code))
            list.append(code);
    if (list.isEmpty())
        return;
    m_running = true;
    m_loader.clearError();
    m_run.clear();
    for (const QString &code : list)
        m_run[code] = LocRunState{};
    CancellationToken token;
    m_runToken = token;
    m_notifier.notify();
    Async::detach(createTranslations(appID, list, std::move(storefronts), token));
}

void LocalizationStore::cancel()
{
    if (m_runToken)
        m_runToken->cancel();
    for (auto &[locale, state] : m_run)
        if (state.kind == LocRunState::Kind::Queued)
            state = LocRunState{LocRunState::Kind::Cancelled, {}};
    m_notifier.notify();
}

QCoro::Task<> LocalizationStore::runFinished()
{
    if (!m_running)
        co_return;
    Completion<> done;
    m_runWaiters.push_back(done);
    co_await done;
}

QCoro::Task<> LocalizationStore::createTranslations(std::int64_t appID, QStringList locales,
                                                    std::map<QString, QString> storefronts, CancellationToken token)
{
    QPointer<LocalizationStore> self(this);
    const QString country = this->country();
    for (const QString &locale : locales) {
        if (token.isCancelled()) {
            setRun(locale, {LocRunState::Kind::Cancelled, {}});
            continue;
        }
        setRun(locale, LocRunState::working());
        LocalizeRequest request{appID, locale, country, storefronts};
        QCoro::Task<Outcome> drafting = localize(caller(), request, token);
        LocRunState next;
        try {
            const Outcome outcome = co_await drafting;
            if (outcome.kind == Outcome::Kind::Done)
                next = {LocRunState::Kind::Done, {}};
            else if (outcome.kind == Outcome::Kind::Cancelled)
                next = {LocRunState::Kind::Cancelled, {}};
            else
                next = LocRunState::failed(outcome.failure);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (CancellationError::matches(failure) || token.isCancelled())
                next = {LocRunState::Kind::Cancelled, {}};
            else
                next = LocRunState::failed(UserFacingError::describe(failure));
        }
        if (!self)
            co_return;
        setRun(locale, next);
        // The refresh takes no token, so a cancelled run still shows what was drafted.
        QCoro::Task<> refreshing = reloadDrafts(appID);
        co_await refreshing;
        if (!self)
            co_return;
    }
    m_running = false;
    m_runToken.reset();
    m_notifier.notify();
    std::vector<Completion<>> waiters = std::move(m_runWaiters);
    m_runWaiters.clear();
    for (Completion<> &waiter : waiters)
        waiter.resolve();
}

// MARK: Edits, approval and glossary

void LocalizationStore::edit(std::int64_t appID, const QString &locale, Field field, const QString &value)
{
    if (m_running || approving())
        return;
    auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const LocDraftRow &row) { return row.locale == locale; });
    if (found == m_rows.end() || found->status != QLatin1String("draft"))
        return;
    found->fields[field] = value;
    const QString key = editKey(locale, field);
    if (auto pending = m_editTokens.find(key); pending != m_editTokens.end())
        pending->second.cancel();
    m_saving.insert(key);
    m_failed.remove(key);
    CancellationToken token;
    m_editTokens[key] = token;
    m_notifier.notify();
    Async::detach(save(appID, locale, field, value, token));
}

QCoro::Task<> LocalizationStore::save(std::int64_t appID, QString locale, Field field, QString value,
                                      CancellationToken token)
{
    QPointer<LocalizationStore> self(this);
    QCoro::Task<> waiting = m_clock->sleep(saveDelay, token);
    co_await waiting;
    // A newer edit of the same field replaced this save, and owns the key's state now.
    if (!self || token.isCancelled())
        co_return;
    const QString key = editKey(locale, field);
    UpdateRequest request{appID, locale, std::pair(field, value), std::nullopt};
    QCoro::Task<std::optional<LocDraftRow>> saving = updateDraft(caller(), request, token);
    try {
        const std::optional<LocDraftRow> saved = co_await saving;
        if (!self || token.isCancelled())
            co_return;
        auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](const LocDraftRow &row) { return row.locale == locale; });
        // The user may have typed on meanwhile; then the local row stays until a later answer matches.
        if (saved && found != m_rows.end() && found->fields == saved->fields)
            *found = *saved;
        if (m_failed.isEmpty())
            m_loader.clearError();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || token.isCancelled() || CancellationError::matches(failure))
            co_return;
        m_failed.insert(key);
        m_loader.report(saveFailed + UserFacingError::describe(failure));
    }
    m_saving.remove(key);
    m_editTokens.erase(key);
    m_notifier.notify();
}

void LocalizationStore::retryFailedEdits(std::int64_t appID)
{
    const QSet<QString> failed = m_failed;
    for (const QString &key : failed) {
        const QStringList parts = key.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        const std::optional<Field> field = LocalizationRules::fieldFromRawValue(parts[1]);
        const LocDraftRow *found = row(parts[0]);
        if (!field || !found)
            continue;
        const QString locale = found->locale;
        const QString value = found->value(*field);
        edit(appID, locale, *field, value);
    }
}

QCoro::Task<> LocalizationStore::setStatus(std::int64_t appID, QString locale, QString status)
{
    if (m_running || hasUnsavedEdits())
        co_return;
    const UpdateRequest request{appID, locale, std::nullopt, status};
    const Completion<> saved = m_statusSaving.run(
        [engine = caller(), request](CancellationToken) -> QCoro::Task<std::optional<LocDraftRow>> {
            QCoro::Task<std::optional<LocDraftRow>> saving = updateDraft(engine, request);
            co_return co_await saving;
        },
        [this, locale](std::optional<LocDraftRow> saved) {
            auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                      [&](const LocDraftRow &row) { return row.locale == locale; });
            if (saved && found != m_rows.end())
                *found = *saved;
            m_notifier.notify();
        },
        [this](const QString &text) { setError(text); });
    co_await saved;
}

QCoro::Task<> LocalizationStore::approve(std::int64_t appID, QStringList locales)
{
    if (m_running || locales.isEmpty() || hasUnsavedEdits())
        co_return;
    // Set once the drafts are staged: their read again.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    const Completion<> approved = m_staging.run(
        [engine = caller(), appID, locales](CancellationToken) -> QCoro::Task<std::vector<StageResult>> {
            QCoro::Task<std::vector<StageResult>> staging = stage(engine, appID, locales);
            co_return co_await staging;
        },
        [this, appID, reread](std::vector<StageResult> results) {
            QStringList failures;
            int stagedCount = 0;
            for (const StageResult &result : results) {
                if (result.error) {
                    failures.append(result.locale.value_or(QStringLiteral("?")) + QStringLiteral(": ") + *result.error);
                    continue;
                }
                // Only a change that decodes is one the user can review below.
                if (!result.change)
                    continue;
                ++stagedCount;
                const QString id = result.change->id;
                std::erase_if(m_staged, [&](const StagedChange &change) { return change.id == id; });
                m_staged.insert(m_staged.begin(), *result.change);
            }
            m_notifier.notify();
            const QString count = QString::number(stagedCount);
            if (!failures.isEmpty())
                m_toast(QStringLiteral("Staged ") + count + QStringLiteral(". Not staged: ") +
                            failures.join(QStringLiteral(" · ")),
                        ToastKind::Warning);
            else if (stagedCount == 0)
                m_toast(QStringLiteral("0 changes staged. Check the drafts and try again."), ToastKind::Warning);
            else
                m_toast(count + (stagedCount == 1 ? QStringLiteral(" change") : QStringLiteral(" changes")) +
                            QStringLiteral(" staged. Review and apply them below."),
                        ToastKind::Success);
            *reread = beginReloadDrafts(appID);
        },
        [this](const QString &text) { setError(text); });
    co_await approved;
    if (*reread) {
        const Completion<> read = **reread;
        co_await read;
    }
}

std::optional<QString> LocalizationStore::glossaryRefusal() const
{
    // A run checks its drafts against the glossary it started with, and a reload after saving
    // would drop edits not yet saved: the glossary waits for both.
    if (m_running)
        return QStringLiteral("Translations are being created. Save the glossary once the run ends.");
    if (!m_saving.isEmpty())
        return QStringLiteral("Edits are still saving. Save the glossary in a moment.");
    if (!m_failed.isEmpty())
        return QStringLiteral("Some edits weren't saved. Retry them first, then save the glossary.");
    return std::nullopt;
}

QCoro::Task<bool> LocalizationStore::saveGlossary(std::int64_t appID)
{
    if (glossaryRefusal() || m_glossarySaving.busy())
        co_return false;
    // Set once the engine stored it: the drafts read again.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    const Completion<> saved = m_glossarySaving.run(
        [engine = caller(), appID, glossary = m_glossary](CancellationToken) -> QCoro::Task<> {
            QCoro::Task<> saving = LocalizationAPI::setGlossary(engine, appID, glossary);
            co_await saving;
        },
        [this, appID, reread] { *reread = beginReloadDrafts(appID); },
        [this](const QString &text) { setError(text); });
    co_await saved;
    if (!*reread)
        co_return false;
    const Completion<> read = **reread;
    co_await read;
    co_return true;
}

} // namespace Orvane
