/*
 * Holds the state behind the onboarding screens: the search, the chosen app, its story, the stage
 * and the ticks of the finale. attach() has to come first, since without it a search gives nothing
 * and begin() opens the reveal without fetching a story. A chosen app starts the prefetch, whose
 * snapshots arrive in apply(); the reveal ends when profile and listing have settled or when the
 * cap timer fires. The finale turns the snapshot into a plan with everything ticked, and
 * startTracking() saves what is still ticked before moving to the set-up.
 */
#include "Onboarding/OnboardingFlowModel.h"

#include "Engine/EngineError.h"
#include "EngineAPI/StoreDataAPI.h"
#include "OnboardingStory/OnboardingPrefetch.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/OrvaneError.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace Orvane {

namespace {

// The story's calls by name go the way every other call of the state goes: through a sender
// of its requests, so a state whose engine is a stand-in serves them too, each is counted,
// and those still in flight end with the sender's owner.
std::shared_ptr<OnboardingEngine> requestsEngine(EngineRequests::SenderRef sender)
{
    return std::make_shared<FunctionOnboardingEngine>(
        [sender](QString tool, JSONValue::Object arguments, CancellationToken cancellation) {
            return sender.callTool(std::move(tool), std::move(arguments), std::move(cancellation));
        });
}

QList<QString> idsOf(const std::vector<OnboardingPlan::Item> &items)
{
    QList<QString> ids;
    for (const OnboardingPlan::Item &item : items)
        ids.append(item.id);
    return ids;
}

QSet<QString> idSet(const std::vector<OnboardingPlan::Item> &items)
{
    const QList<QString> ids = idsOf(items);
    return QSet<QString>(ids.begin(), ids.end());
}

// An optional sign, then digits only.
std::optional<std::int64_t> decimalID(const QString &text)
{
    // toLongLong() alone would also accept surrounding spaces; the pattern turns " 12" away.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Digits can still be too many: 9223372036854775808 passes the pattern but is one above the
    // 64-bit maximum, so ok ends up false and the result is empty.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

OnboardingFlowModel::OnboardingFlowModel(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
}

OnboardingFlowModel::~OnboardingFlowModel()
{
    stopTasks();
}

void OnboardingFlowModel::attach(AppState &state, std::shared_ptr<OnboardingEngine> engine)
{
    // The first state attached stays; later calls change nothing, so callers may repeat them
    // freely.
    if (m_state)
        return;
    m_state = &state;
    // Must exist before requestsEngine() below takes a reference to it. An engine passed in wins
    // over this one, and the offline engine is used when the state has none.
    m_engine.emplace(state.requests());
    if (!engine && state.requests().hasEngine())
        engine = requestsEngine(*m_engine);
    else if (!engine)
        engine = std::make_shared<OfflineOnboardingEngine>();
    m_prefetch = std::make_unique<OnboardingPrefetch>(std::move(engine), fetchTimeout);
}

void OnboardingFlowModel::setStage(Stage stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    notify();
}

void OnboardingFlowModel::setQuery(QString query)
{
    if (m_query == query)
        return;
    m_query = std::move(query);
    notify();
}

AppProfile OnboardingFlowModel::revealProfile() const
{
    // Until the profile arrives, the reveal shows what the search row already told about the app.
    // With no app chosen the profile is blank.
    if (m_snapshot.profile.value())
        return *m_snapshot.profile.value();
    AppProfile profile;
    if (m_app) {
        profile.name = m_app->name;
        profile.developer = m_app->developer;
        profile.icon = m_app->icon;
    }
    return profile;
}

void OnboardingFlowModel::setDeckIndex(int index)
{
    // Clamped before the comparison, so stepping back from the first card turns -1 into 0 and
    // notifies nobody.
    index = std::clamp(index, 0, cardCount - 1);
    if (m_deckIndex == index)
        return;
    m_deckIndex = index;
    notify();
}

void OnboardingFlowModel::markSeen(OnboardingCard card)
{
    if (m_seenCards.contains(card))
        return;
    m_seenCards.insert(card);
    notify();
}

void OnboardingFlowModel::setKeywordPicked(const QString &id, bool picked)
{
    if (picked == m_pickedKeywords.contains(id))
        return;
    // insert() and remove() return different types, and the casts to void let them share one
    // conditional expression.
    picked ? (void)m_pickedKeywords.insert(id) : (void)m_pickedKeywords.remove(id);
    notify();
}

void OnboardingFlowModel::setCompetitorPicked(const QString &id, bool picked)
{
    if (picked == m_pickedCompetitors.contains(id))
        return;
    picked ? (void)m_pickedCompetitors.insert(id) : (void)m_pickedCompetitors.remove(id);
    notify();
}

// MARK: Search

Completion<> OnboardingFlowModel::search()
{
    const QString text = m_query.trimmed();
    // Counted after trimming, so " a " is one character and too short. The running search is
    // cancelled as well, or its late answer could fill the list again under an emptied field.
    if (text.size() < 2 || !m_state) {
        m_searches.cancel();
        m_results.clear();
        m_searchProblem.reset();
        notify();
        return Completion<>::done();
    }
    if (!m_state->requests().hasEngine()) {
        m_searches.cancel();
        m_searchProblem = QStringLiteral("I can't start my research engine here. The sample app still works.");
        notify();
        return Completion<>::done();
    }
    m_searchProblem.reset();
    // Text and storefront are captured together now, so changing either while the search runs
    // doesn't alter the request.
    return m_searches.run(
        Search{text, m_state->navigation().storefront()},
        [engine = m_engine->ref()](Search search, CancellationToken token) -> QCoro::Task<Found> {
            Found found;
            try {
                StoreDataAPI::FindAppsRequest request{search.text, search.storefront};
                QCoro::Task<QList<AppRow>> finding = engine.call(StoreDataAPI::findApps, request, token);
                found.rows = co_await finding;
            } catch (...) {
                // A failure travels inside the result, so both outcomes reach the callback below
                // and the results and problem text are set in one place.
                found.failure = std::current_exception();
            }
            co_return found;
        },
        [this](Found found) {
            if (found.failure) {
                m_results.clear();
                const QString current = m_state ? m_state->navigation().storefront() : QStringLiteral("US");
                m_searchProblem = lookupFailure(found.failure, current);
            } else {
                m_results = found.rows;
                // An empty answer is no failure, but the user still needs a hint on what to try
                // next.
                if (found.rows.isEmpty())
                    m_searchProblem = QStringLiteral("Nothing by that name. Try the App Store link instead.");
            }
            notify();
        });
}

QString OnboardingFlowModel::lookupFailure(const std::exception_ptr &failure, const QString &storefront)
{
    // Rethrowing is how the type behind the pointer is found, so the pointer must hold an
    // exception; search() checks that before calling.
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        // Read from the tool's words, whatever code (if any) comes with them.
        const bool toolError =
            error.kind() == EngineError::Kind::Tool || error.kind() == EngineError::Kind::ToolFailure;
        // Both phrases must occur, in any letter case. "App 5 was not found in this storefront"
        // with storefront "de" gives "That app wasn't found in the DE App Store", while any other
        // failure falls through to the general line.
        if (toolError && error.message().contains(QLatin1String("was not found"), Qt::CaseInsensitive)
            && error.message().contains(QLatin1String("storefront"), Qt::CaseInsensitive))
            return QStringLiteral("That app wasn't found in the ") + storefront.toUpper()
                   + QStringLiteral(" App Store. Check the link or try its name.");
    } catch (...) {
    }
    return QStringLiteral("I can't reach the App Store right now. Check your connection, or try the sample app.");
}

void OnboardingFlowModel::choose(const AppRow &row)
{
    // The country is fixed at the moment of choosing. prepareTracking() later sets the storefront
    // to it, even if the user has switched in between.
    const QString country = m_state ? m_state->navigation().storefront().toUpper() : QStringLiteral("US");
    begin(OnboardingApp(row.id, row.name, row.developer, row.icon, country, false));
}

// MARK: The story

void OnboardingFlowModel::stopTasks()
{
    // Ends the cap timer and stops snapshots from reaching apply(). The prefetch itself runs on;
    // changeApp() cancels that separately.
    m_revealCap.cancel();
    QObject::disconnect(m_listener);
}

void OnboardingFlowModel::begin(OnboardingApp app)
{
    m_app = std::move(app);
    // Everything that belonged to an earlier app is cleared before the single notify(), so
    // listeners never see the new app beside the old story. The stage is set directly for the same
    // reason, as setStage() would notify too early.
    m_snapshot = OnboardingSnapshot();
    m_deckIndex = 0;
    m_seenCards.clear();
    m_saves.clearError();
    m_stage = Stage::Reveal;
    stopTasks();
    notify();
    if (!m_prefetch)
        return;
    // stopTasks() has cancelled the old token, and a timer started with it would count as
    // cancelled too.
    m_revealCap = CancellationToken();
    QPointer<OnboardingFlowModel> self(this);
    // Started before listening: the first snapshot heard is the new story's all-loading one.
    m_prefetch->start(*m_app);
    m_listener = m_prefetch->listen(this, [self](const OnboardingSnapshot &snapshot) {
        if (self)
            self->apply(snapshot);
    });
    Clock::after(m_clock, revealCap, this, m_revealCap, [self] { self->enterDeck(); });
}

void OnboardingFlowModel::apply(const OnboardingSnapshot &snapshot)
{
    m_snapshot = snapshot;
    // The finale can open while parts of the story are still loading, so its plan has to follow
    // each snapshot.
    if (m_stage == Stage::Finale)
        updatePlan();
    // Whichever comes first, these two parts or the cap timer, opens the deck. The loser does
    // nothing, since both paths require the Reveal stage.
    if (m_stage == Stage::Reveal && snapshot.profile.isSettled() && snapshot.listing.isSettled()) {
        m_revealCap.cancel();
        m_stage = Stage::Deck;
    }
    notify();
}

void OnboardingFlowModel::enterDeck()
{
    if (m_stage != Stage::Reveal)
        return;
    m_revealCap.cancel();
    m_stage = Stage::Deck;
    notify();
}

void OnboardingFlowModel::changeApp()
{
    // The listener goes first, so nothing the cancelled prefetch may still report can bring back
    // the story being dropped.
    stopTasks();
    if (m_prefetch)
        m_prefetch->cancel();
    m_app.reset();
    m_snapshot = OnboardingSnapshot();
    m_stage = Stage::Pick;
    notify();
}

void OnboardingFlowModel::next()
{
    // On the last card the index stays where it is and the finale opens instead.
    if (m_deckIndex >= cardCount - 1) {
        enterFinale();
        return;
    }
    ++m_deckIndex;
    notify();
}

void OnboardingFlowModel::enterFinale()
{
    // Built anew on each entry with every item ticked, so ticks taken off in an earlier visit to
    // the finale are not kept.
    m_plan = OnboardingPlan::build(m_snapshot);
    m_pickedKeywords = idSet(m_plan.keywords);
    m_pickedCompetitors = idSet(m_plan.competitors);
    m_stage = Stage::Finale;
    notify();
}

void OnboardingFlowModel::updatePlan()
{
    // The old ids must be read before the plan is replaced, as only the difference tells a new
    // item from one the user has unticked.
    const QSet<QString> k0 = idSet(m_plan.keywords);
    const QSet<QString> c0 = idSet(m_plan.competitors);
    m_plan = OnboardingPlan::build(m_snapshot);
    const QSet<QString> k1 = idSet(m_plan.keywords);
    const QSet<QString> c1 = idSet(m_plan.competitors);
    // New items come in ticked, vanished ones drop out and the user's choices stay. Say the plan
    // had a and b, b was unticked, and the new plan has b and c: the picks {a} gain c and are then
    // cut to the new plan, leaving {c}.
    m_pickedKeywords = (m_pickedKeywords | (k1 - k0)) & k1;
    m_pickedCompetitors = (m_pickedCompetitors | (c1 - c0)) & c1;
}

// MARK: Saving

AppState *OnboardingFlowModel::prepareTracking()
{
    if (!m_app || m_app->isSample || !m_state)
        return nullptr;
    const bool known = std::any_of(m_state->myApps().begin(), m_state->myApps().end(),
                                   [&](const SavedApp &saved) { return saved.id == m_app->id; });
    if (known) {
        m_state->setSelectedAppID(m_app->id);
    } else {
        const std::optional<AppProfile> &profile = m_snapshot.profile.value();
        SavedApp saved;
        saved.id = m_app->id;
        saved.name = profile ? profile->name : m_app->name;
        saved.developer = profile ? profile->developer : m_app->developer;
        // The icon falls back by itself, because a profile can be there without one.
        saved.icon = profile && profile->icon ? profile->icon : m_app->icon;
        // Any app the search finds can be picked, a rival's too: it stays pending until the
        // ownership check confirms it.
        saved.unverified = true;
        m_state->addMyApp(saved);
    }
    // Asked for only after the app has been selected or added above, so that the context is the
    // one for this app.
    AppState *context = m_state->appContext();
    if (!context)
        return nullptr;
    context->navigation().setStorefront(m_app->country);
    return context;
}

Completion<bool> OnboardingFlowModel::startTracking()
{
    return Async::completionOf(startingTracking());
}

QCoro::Task<bool> OnboardingFlowModel::startingTracking()
{
    // A second press during a running save is turned away instead of saving everything twice.
    if (!m_app || saving())
        co_return false;
    // The sample app has nothing to save, so going straight on counts as success.
    if (m_app->isSample) {
        setStage(Stage::Setup);
        co_return true;
    }
    AppState *context = prepareTracking();
    if (!context)
        co_return false;
    QStringList keywords;
    // Walks the plan rather than the set of picks, because a QSet has no order and the items
    // should be saved in the order shown.
    for (const OnboardingPlan::Item &item : m_plan.keywords) {
        if (m_pickedKeywords.contains(item.id))
            keywords.append(item.id);
    }
    QList<std::int64_t> competitors;
    QHash<std::int64_t, QString> names;
    for (const OnboardingPlan::Item &item : m_plan.competitors) {
        if (!m_pickedCompetitors.contains(item.id))
            continue;
        // A competitor whose id isn't a whole number in the 64-bit range can't be tracked and is
        // left out.
        if (const std::optional<std::int64_t> id = decimalID(item.id)) {
            competitors.append(*id);
            names.insert(*id, item.title);
        }
    }
    // Set by the save's success alone: the completion also resolves for a failure, or for a
    // save that ended with the model.
    const auto saved = std::make_shared<bool>(false);
    const Completion<> ended = m_saves.run(
        [context = QPointer<AppState>(context), keywords, competitors, names, appID = m_app->id](CancellationToken)
            -> QCoro::Task<> {
            if (!context)
                throw EngineError::processExited(QStringLiteral("Engine unavailable"));
            // Each item is saved whatever happened to the ones before it; what failed is
            // told by name, so the user knows which tick to take off.
            QCoro::Task<EngineRequests::Unsaved> tracking =
                context->requests().startTrackingEach(keywords, competitors, appID);
            const EngineRequests::Unsaved unsaved = co_await tracking;
            // Throwing is what marks the save as failed: the success callback is then skipped, and
            // the stage stays put with the unsaved items named in the error.
            if (!unsaved.isEmpty())
                throw OrvaneError(unsavedWords(unsaved, names));
        },
        [this, saved] {
            *saved = true;
            m_stage = Stage::Setup;
            notify();
        });
    co_await ended;
    // Reads only the shared flag and no member, so the answer holds even if the model ended during
    // the wait.
    co_return *saved;
}

QString OnboardingFlowModel::unsavedWords(const EngineRequests::Unsaved &unsaved,
                                          const QHash<std::int64_t, QString> &names)
{
    // The items that failed for the same reason are named together, in the order saved.
    QList<std::pair<QString, QStringList>> reasons;
    const auto add = [&](const QString &name, const std::exception_ptr &failure) {
        // On one line: a tool's hint comes on a line of its own.
        const QString words = UserFacingError::ownWords(failure).simplified();
        // A linear search over a list, not a hash, keeps the reasons in the order they first came
        // up.
        const auto same = std::find_if(reasons.begin(), reasons.end(),
                                       [&](const auto &reason) { return reason.first == words; });
        if (same != reasons.end())
            same->second.append(name);
        else
            reasons.append({words, QStringList{name}});
    };
    // Competitors come before keywords in the message. One without a known name is shown by its
    // number, such as "App 42".
    for (const auto &[id, failure] : unsaved.competitors) {
        const QString name = names.value(id).trimmed();
        add(name.isEmpty() ? QStringLiteral("App ") + QString::number(id) : name, failure);
    }
    for (const auto &[keyword, failure] : unsaved.keywords)
        add(QStringLiteral("\u201c") + keyword + QStringLiteral("\u201d"), failure);
    QStringList parts;
    for (const auto &[words, items] : reasons) {
        // back() is allowed because a reason is only ever added together with its first name.
        // Three names become "A, B and C weren't saved."
        QString named = items.back();
        if (items.size() > 1)
            named = QStringList(items.begin(), items.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                    + named;
        parts.append(named + (items.size() > 1 ? QStringLiteral(" weren't saved.") : QStringLiteral(" wasn't saved.")));
        // A reason without words adds nothing, and one without an end mark gets a full stop, so
        // the sentences can be joined by spaces.
        if (!words.isEmpty())
            parts.append(words.endsWith(u'.') || words.endsWith(u'!') || words.endsWith(u'?') ? words : words + u'.');
    }
    return parts.join(u' ');
}

QString OnboardingFlowModel::describeSaveFailure(const std::exception_ptr &failure)
{
    // The failure's words sit between two fixed sentences, so they should end with a mark of their
    // own, as those from unsavedWords() do.
    return QStringLiteral("I couldn't save everything: ") + UserFacingError::ownWords(failure)
           + QStringLiteral(" Try again, or skip for now.");
}

} // namespace Orvane
