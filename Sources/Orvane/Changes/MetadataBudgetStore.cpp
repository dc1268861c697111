/*
 * Holds the state behind the metadata card and runs its requests. A load reads the keyword field,
 * then analyses the title and subtitle for the storefront, then reveals the part sizes in steps;
 * its completion resolves after the last step, or earlier when the analysis fails or a newer load
 * begins. Editing, reverting and cleaning up change only the local keyword text, and saving stages
 * a change without applying it. Once that change is applied or reverted, the field is read again.
 * The title and subtitle are never edited here.
 */
#include "Changes/MetadataBudgetStore.h"

#include "Changes/ConnectFailure.h"
#include "Engine/EngineError.h"
#include "EngineAPI/ChangesAPI.h"
#include "EngineAPI/MetadataAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "Support/UnicodeText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Orvane {

namespace {

// Counts user-perceived characters, so an emoji built from several code points counts as one.
int characters(const QString &text) { return int(UnicodeText::graphemeCount(text)); }

// A proposal the engine refused because the version-level field has no version to go to.
bool needsNewVersion(const std::exception_ptr &failure)
{
    // An exception_ptr can be inspected only by throwing it again. It must not be null, since
    // rethrowing a null one is undefined behaviour. Code and message must both match, so other
    // state conflicts keep their general wording.
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        return error.code() == QLatin1String("STATE_CONFLICT") &&
               error.message().contains(QLatin1String("being prepared"), Qt::CaseInsensitive);
    } catch (...) {
    }
    return false;
}

// Treats a protocol error, as opposed to a refusal by the engine, as a reply that carried no
// usable proposal. Other exceptions, including foreign types, give false.
bool missingProposal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        return error.kind() == EngineError::Kind::ProtocolError;
    } catch (...) {
    }
    return false;
}

} // namespace

// Without a state there is no engine and nothing to listen to, and the loading and saving methods
// return early instead of failing.
MetadataBudgetStore::MetadataBudgetStore(AppState *state, std::int64_t appID,
                                         std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_state(state), m_appID(appID), m_clock(std::move(clock)),
      m_changes(state, ErrorToastCenter::shared(), this)
{
    if (state)
        m_engine.emplace(state->requests());
    if (state) {
        const auto reread = [this] {
            refresh();
        };
        // Both signals lead to refresh(), which compares keys first. A signal that leaves the key
        // as it was starts no read, which matters because applyField() itself updates the
        // connections.
        connect(&state->navigation(), &AppNavigation::storefrontChanged, this, reread);
        connect(&state->connections(), &Connections::changed, this, reread);
    }
    connect(&m_changes, &ChangeStore::changed, this, &MetadataBudgetStore::followChange);
}

MetadataBudgetStore::~MetadataBudgetStore()
{
    // The Refresh button's wait ends with the store.
    m_loadEnded.resolve();
}

// Identifies what a read belongs to. A new storefront or a new connection revision makes a
// different key, and the data held then counts as outdated.
MetadataBudgetStore::Key MetadataBudgetStore::key() const
{
    if (!m_state)
        return {m_appID, {}, 0};
    return {m_appID, m_state->navigation().storefront(), m_state->connections().ascRevision()};
}

QString MetadataBudgetStore::settingKey() const
{
    // One entry per app: for app 42 the key is "keywordField.42".
    return QStringLiteral("keywordField.") + QString::number(m_appID);
}

void MetadataBudgetStore::storeSetting(const QString &text)
{
    if (m_state && m_state->defaults())
        m_state->defaults()->set(settingKey(), JSONValue(text));
}

MetadataBudget MetadataBudgetStore::budget() const
{
    return MetadataBudget(m_title, m_subtitle, m_keywordField);
}

std::array<double, 4> MetadataBudgetStore::target() const
{
    return MetadataBudgetChecks::target(budget());
}

std::vector<MetadataBudgetChecks::Check> MetadataBudgetStore::findings() const
{
    return MetadataBudgetChecks::findings(m_title, m_subtitle, m_keywordField);
}

// No live text counts as an empty one, so only typed characters make an edit in that case.
bool MetadataBudgetStore::hasUnsavedEdit() const
{
    return connected() && m_keywordField != m_ascKeywords.value_or(QString());
}

std::optional<QString> MetadataBudgetStore::saveBlocked() const
{
    return MetadataBudgetChecks::saveBlocked(m_keywordField);
}

// Does not ask whether there is an edit to save; the card covers that by showing the button only
// for an unsaved edit.
bool MetadataBudgetStore::canSave() const
{
    return connected() && !m_saving.busy() && !saveBlocked();
}

// For a connected source the line reads, for example, "From App Store Connect · en-US · v2.1",
// with the version left out if there is none. An unsaved edit takes precedence, as the text shown
// is then no longer the one that was read. Before the first result the line is empty.
QString MetadataBudgetStore::sourceLine() const
{
    if (const auto *connected = std::get_if<Connected>(&m_source)) {
        if (hasUnsavedEdit())
            return QStringLiteral("Edited here. Not saved to App Store Connect yet.");
        QString line = QStringLiteral("From App Store Connect · ") + connected->locale;
        if (connected->version)
            line += QStringLiteral(" · v") + *connected->version;
        return line;
    }
    if (const auto *failed = std::get_if<Failed>(&m_source))
        return QStringLiteral("Couldn't read App Store Connect: ") + failed->line;
    if (std::holds_alternative<NotConnected>(m_source))
        return QStringLiteral("Connect App Store Connect to load and save it here.");
    return {};
}

QString MetadataBudgetStore::usedText() const
{
    return QString::number(budget().used()) + QStringLiteral(" of ") +
           QString::number(MetadataBudget::capacity) + QStringLiteral(" characters");
}

// Repeated calls with the same key do nothing, even if the last read failed. load() is the way to
// force another attempt.
void MetadataBudgetStore::refresh()
{
    if (!m_state || m_reading.key() == key())
        return;
    begin();
}

// The completion must be taken after begin(), which replaces m_loadEnded with a fresh one for this
// load.
Completion<> MetadataBudgetStore::load()
{
    if (!m_state)
        return Completion<>::done();
    begin();
    return m_loadEnded;
}

// Releases those waiting for an earlier load before replacing the completion, since otherwise they
// would wait forever. The earlier analysis and reveal are cancelled so they cannot write into the
// new load. Requires m_state; both callers check it.
void MetadataBudgetStore::begin()
{
    m_loadEnded.resolve();
    m_loadEnded = Completion<>();
    m_analysing.cancel();
    m_analysing.clearError();
    m_revealing.cancel();
    m_freed.reset();
    m_saving.clearError();
    // Starts from the text kept for use without a connection. A successful read replaces it; a
    // failed one leaves it in place.
    m_keywordField = m_state->defaults()
                         ? m_state->defaults()->value(settingKey()).value_or(JSONValue()).stringOr(QString())
                         : QString();
    m_notifier.notify();
    // readField() returns failures as a value, so this callback runs for them too and the analysis
    // goes ahead even when the keyword field could not be read.
    m_reading.run(
        key(),
        [engine = engine(), appID = m_appID](Key, CancellationToken token) {
            return readField(engine, appID, token);
        },
        [this](FieldRead read) {
            applyField(std::move(read));
            analyse();
        });
}

// Takes all it needs as arguments and touches no member, so the request does not depend on the
// store staying alive.
QCoro::Task<MetadataBudgetStore::FieldRead> MetadataBudgetStore::readField(EngineRequests::SenderRef engine, std::int64_t appID,
                                                                           CancellationToken token)
{
    FieldRead read;
    try {
        QCoro::Task<MetadataAPI::KeywordField> reading =
            engine.call(MetadataAPI::readKeywordField, {appID}, token);
        read.field = co_await reading;
    } catch (...) {
        read.failure = std::current_exception();
    }
    co_return read;
}

void MetadataBudgetStore::applyField(FieldRead read)
{
    if (!m_state)
        return;
    if (read.failure) {
        // A missing connection is a normal state with its own prompt, and the shared connection
        // flag is corrected to match. Any other failure leaves that flag alone.
        if (needsConnect(read.failure)) {
            m_source = NotConnected{};
            m_state->connections().setAscConnected(false);
        } else {
            // The user's wording of the failure, never the engine's raw JSON.
            const QString text = UserFacingError::from(read.failure).message();
            // Keeps the first line only, as the source line is short: "Timed out\nTry again"
            // becomes "Timed out".
            m_source = Failed{text.section(u'\n', 0, 0)};
        }
        m_ascKeywords.reset();
    } else {
        // The live text becomes both the baseline and the editable text, so there is no unsaved
        // edit right after a successful read.
        m_ascKeywords = read.field->keywords;
        m_keywordField = read.field->keywords;
        m_source = Connected{read.field->locale, read.field->version};
        m_state->connections().setAscConnected(true);
    }
    m_notifier.notify();
}

void MetadataBudgetStore::analyse()
{
    if (!m_state) {
        // The load has to be ended on this path too, or the Refresh button would keep waiting.
        endLoad();
        return;
    }
    m_state->moods().setMood(Bot::Tune, BotMood::Working);
    // Empties the bar so that the reveal fills it from zero, also when an earlier load had already
    // filled it.
    m_shown = {0, 0, 0, 0};
    m_notifier.notify();
    const MetadataAPI::AnalysisRequest request{m_appID, m_state->navigation().storefront()};
    m_analysing.run(
        key(),
        [engine = engine(), request](Key, CancellationToken token) -> QCoro::Task<MetadataAPI::Analysis> {
            QCoro::Task<MetadataAPI::Analysis> analysing =
                engine.call(MetadataAPI::analyzeMetadata, request, token);
            co_return co_await analysing;
        },
        [this](MetadataAPI::Analysis analysis) {
            m_title = std::move(analysis.title);
            m_subtitle = std::move(analysis.subtitle);
            // The goal is worked out once, after the new title and subtitle are in place, and
            // handed from step to step.
            reveal(0, target());
        },
        [this](const QString &) {
            if (m_state)
                m_state->moods().setMood(Bot::Tune, BotMood::Idle);
            endLoad();
        });
}

// Calls itself after each wait. With a goal of 24, 18, 80, 6 the bar shows 24, 0, 0, 0, then 24,
// 18, 0, 0, then 24, 18, 80, 6. The load ends one wait after the last step.
void MetadataBudgetStore::reveal(int step, std::array<double, 4> goal)
{
    // The bar fills in three steps; the waits ignore cancellation so the reveal always ends.
    if (step < 2) {
        m_shown[step] = goal[step];
    } else {
        m_shown[2] = goal[2];
        m_shown[3] = goal[3];
    }
    m_notifier.notify();
    m_revealing.run(
        key(),
        [clock = m_clock](Key, CancellationToken) -> QCoro::Task<> {
            QCoro::Task<> waiting = clock->sleep(revealStep, CancellationToken());
            co_await waiting;
        },
        [this, step, goal] {
            if (step < 2) {
                reveal(step + 1, goal);
                return;
            }
            if (m_state)
                m_state->moods().setMood(Bot::Tune, error() ? BotMood::Idle : BotMood::Done);
            m_notifier.notify();
            endLoad();
        });
}

void MetadataBudgetStore::endLoad()
{
    m_loadEnded.resolve();
}

void MetadataBudgetStore::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_notifier.notify();
}

void MetadataBudgetStore::edit(QString text)
{
    // Stops here when the text comes back unchanged, so an echo neither clears an error nor
    // notifies again.
    if (text == m_keywordField)
        return;
    m_keywordField = std::move(text);
    // Without App Store Connect what is typed is kept.
    if (!connected())
        storeSetting(m_keywordField);
    m_saving.clearError();
    m_freed.reset();
    // While typing, the bar goes straight to its new sizes, without the stepwise reveal.
    m_shown = target();
    m_notifier.notify();
}

// Goes back to the text of the last successful read, or to an empty field if there is none.
void MetadataBudgetStore::revert()
{
    m_keywordField = m_ascKeywords.value_or(QString());
    m_shown = target();
    m_saving.clearError();
    m_notifier.notify();
}

Completion<> MetadataBudgetStore::clearWaste()
{
    // Does nothing if a result is still showing, a drain is running or there is no waste. The
    // first two keep a second click from starting a second clean-up.
    if (m_freed || m_spill >= 0 || budget().keywordsWasted() < 1)
        return Completion<>::done();
    return Async::completionOf(clearingWaste());
}

QCoro::Task<> MetadataBudgetStore::clearingWaste()
{
    // The store can be destroyed during the wait, so no member may be touched after it until this
    // pointer has been checked.
    QPointer<MetadataBudgetStore> self = this;
    const QString cleaned = budget().cleanedKeywords;
    const int before = characters(m_keywordField);
    m_editing = false;
    // Marks part 3 as draining and sets its size to zero while the text stays as it was, so the
    // bar can animate the loss before the field changes.
    m_spill = 3;
    m_shown[3] = 0;
    m_notifier.notify();
    QCoro::Task<> waiting = m_clock->sleep(spillTime, CancellationToken());
    co_await waiting;
    if (!self)
        co_return;
    m_spill = -1;
    m_keywordField = cleaned;
    // Without App Store Connect the cleaned field is what the user keeps, as typing is.
    if (!connected())
        storeSetting(m_keywordField);
    m_shown = target();
    // A field of 96 characters cleaned down to 88 reports 8 freed.
    m_freed = before - characters(cleaned);
    m_notifier.notify();
}

QString MetadataBudgetStore::describeSaveFailure(const std::exception_ptr &failure)
{
    if (missingProposal(failure))
        return QStringLiteral("Couldn't prepare the change. Try again.");
    if (needsNewVersion(failure))
        return QStringLiteral("Keywords change only with a new version. Create one "
                              "in Release below, then save again.");
    return UserFacingError::describe(failure);
}

Completion<> MetadataBudgetStore::save()
{
    const auto *source = std::get_if<Connected>(&m_source);
    // Repeats the button's conditions, because save() is public and needs the locale of a
    // connected source in any case.
    if (!source || m_saving.busy() || saveBlocked() || !m_state)
        return Completion<>::done();
    // An empty locale is sent as no value at all, not as an empty string.
    const ChangesAPI::ProposeListingChangeRequest request{
        m_appID,
        {{QStringLiteral("keywords"), m_keywordField}},
        QStringLiteral("Keyword field edited in Optimize."),
        source->locale.isEmpty() ? std::nullopt : std::optional(source->locale)};
    return m_saving.run(
        [engine = engine(), request](CancellationToken token) -> QCoro::Task<StagedChange> {
            QCoro::Task<StagedChange> proposing =
                engine.write(ChangesAPI::proposeListingChange, request, token);
            co_return co_await proposing;
        },
        [this](StagedChange change) {
            m_staged = std::move(change);
            // Forgets the status of the previous change, so that an equal status of this one is
            // not taken for one already handled.
            m_followedStatus.clear();
            m_editing = false;
            m_notifier.notify();
        });
}

// Runs on each signal of the change store, for whichever change it concerns. Remembering the
// status makes each one count once, so an applied change causes one new read and not one per
// signal.
void MetadataBudgetStore::followChange()
{
    if (!m_staged)
        return;
    const std::optional<StagedChange> held = m_changes.change(m_staged->id);
    if (!held || held->status == m_followedStatus)
        return;
    m_followedStatus = held->status;
    if (held->status != QLatin1String("applied") && held->status != QLatin1String("reverted"))
        return;
    // What is live now: the source line and the field follow it.
    m_following.run(
        key(),
        [engine = engine(), appID = m_appID](Key, CancellationToken token) {
            return readField(engine, appID, token);
        },
        [this](FieldRead read) {
            // Only the keyword field is read again; the title, subtitle and reveal stay as they
            // are, and the bar jumps to the new sizes.
            applyField(std::move(read));
            m_shown = target();
            m_notifier.notify();
        });
}

void MetadataBudgetStore::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_keywordField);
    ErrorToastCenter::shared().show(QStringLiteral("Copied to clipboard."), {}, ToastKind::Success);
}

void MetadataBudgetStore::connectAccount()
{
    if (!m_state)
        return;
    // The request is set before the route, so it is already in place when the route changes.
    m_state->navigation().setIntegrationRequest(QStringLiteral("asc"));
    m_state->navigation().setRoute(Route::Integrations);
}

// Gives an empty reference without a state. Requests capture the result by value and so do not
// reach back into the store for it.
EngineRequests::SenderRef MetadataBudgetStore::engine() const
{
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

} // namespace Orvane
