/*
 * Holds the state behind the idea validation page and runs the research. Inputs live in the
 * settings, while screens and runs live in a memory shared with the app state and keyed by
 * storefront, so switching the storefront switches what is read. run() turns the input into a
 * request, and its answer replaces the screen of the storefront it was started for. Changes pass
 * through the notifier, which emits changed() for the page to read everything again.
 */
#include "Opportunities/ValidateStore.h"

#include "AppWidgets/ScreenText.h"
#include "EngineAPI/EngineAnswer.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"

#include <algorithm>

namespace Orvane {

using namespace ScreenText;

// Besides its own setters, the store listens for changes in runs, storefront, pending requests and
// saved ideas. All of these lead to a notification except requests, which go to consume() and may
// start a run.
ValidateStore::ValidateStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests().sender()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { consume(); });
    connect(&state.ideas(), &SavedIdeas::changed, this, [this] { m_notifier.notify(); });
}

QString ValidateStore::storefront() const
{
    return ScreenText::storefrontOf(m_state);
}

QString ValidateStore::seeds() const
{
    return setting(m_state, QStringLiteral("lastValidateSeeds"));
}

// Notifies only when storeSetting returns true. The page calls this on each edit of its field.
void ValidateStore::setSeeds(const QString &seeds)
{
    if (storeSetting(m_state, QStringLiteral("lastValidateSeeds"), seeds))
        m_notifier.notify();
}

QString ValidateStore::description() const
{
    return setting(m_state, QStringLiteral("lastValidateDescription"));
}

void ValidateStore::setDescription(const QString &description)
{
    if (storeSetting(m_state, QStringLiteral("lastValidateDescription"), description))
        m_notifier.notify();
}

OpportunityInput::Kind ValidateStore::inputKind() const
{
    return OpportunityInput::kind(setting(m_state, QStringLiteral("lastValidateInputKind")))
        .value_or(OpportunityInput::Kind::Description);
}

// The screen is cleared whatever the new kind is, since the results shown belong to the earlier
// input.
void ValidateStore::setInputKind(OpportunityInput::Kind kind)
{
    clearScreen();
    if (storeSetting(m_state, QStringLiteral("lastValidateInputKind"), OpportunityInput::rawValue(kind)))
        m_notifier.notify();
}

QString ValidateStore::inputText() const
{
    return inputKind() == OpportunityInput::Kind::Keywords ? seeds() : description();
}

bool ValidateStore::canValidate() const
{
    return !loading() && !inputText().trimmed().isEmpty();
}

ValidateStore::Screen ValidateStore::screen() const
{
    return m_memory->screens.value(storefront());
}

bool ValidateStore::loading() const
{
    return m_memory->runs.loading(storefront());
}

std::optional<ScreenError> ValidateStore::error() const
{
    return m_memory->runs.error(storefront());
}

// Looks the keyword up under the current storefront, so the same keyword can be saved for one
// country and not for another. Without an app state nothing counts as saved.
bool ValidateStore::isSaved(const QString &keyword) const
{
    return m_state && m_state->ideas().isSaved(keyword, storefront());
}

QString ValidateStore::summary(const OpportunitiesAPI::IdeaResult &result)
{
    return OpportunityCopy::verdict(result.score).text + QStringLiteral(" · score ") + integerText(result.score)
           + QStringLiteral(" · ") + OpportunityCopy::difficulty(result.difficulty).value.toLower();
}

void ValidateStore::save(const OpportunitiesAPI::IdeaResult &result)
{
    if (!m_state)
        return;
    SavedIdea idea;
    idea.keyword = result.seed;
    idea.country = storefront();
    idea.score = result.score;
    idea.saved = QDateTime::currentDateTimeUtc();
    idea.summary = summary(result);
    m_state->ideas().save(std::move(idea));
}

void ValidateStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

// Resets the screen and the error of the current storefront only; the results kept for others
// stay.
void ValidateStore::clearScreen()
{
    m_memory->screens[storefront()] = Screen{};
    m_memory->runs.of(storefront()).clearError();
    m_notifier.notify();
}

void ValidateStore::editTerms()
{
    // The terms must be read first, because setInputKind() clears the screen they come from.
    const QStringList terms = screen().searchTerms;
    setSeeds(terms.join(QStringLiteral(", ")));
    setInputKind(OpportunityInput::Kind::Keywords);
}

void ValidateStore::consume()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().validateRequest();
    if (!request)
        return;
    // The request is withdrawn before the run starts, so a later call, from appear() or from the
    // navigation signal, does not find it and validate it again.
    m_state->navigation().setValidateRequest(std::nullopt);
    setSeeds(*request);
    storeSetting(m_state, QStringLiteral("lastValidateInputKind"), OpportunityInput::rawValue(OpportunityInput::Kind::Keywords));
    m_notifier.notify();
    run();
}

void ValidateStore::appear()
{
    // Copies terms of 61 characters or more into an empty description and leaves the terms
    // themselves as they are. A description already written is never overwritten.
    if (description().isEmpty() && seeds().size() > 60)
        setDescription(seeds());
    consume();
}

// At most one run per storefront goes on at a time; a second call returns a finished completion.
// The storefront is read once at the start, so the answer lands under that country even if the
// user switches meanwhile.
Completion<> ValidateStore::run()
{
    if (!m_state || loading())
        return Completion<>::done();
    const QString country = storefront();
    m_memory->screens[country] = Screen{};
    ScreenLoader<QString> &loader = m_memory->runs.of(country);
    loader.clearError();
    JSONValue::Object input;
    try {
        input = OpportunityInput::arguments(inputText(), inputKind());
    } catch (const OpportunityInput::InvalidInput &refused) {
        // A refused input is reported as the loader's error, so the page shows it like a failed
        // run, although no request was sent.
        loader.report(refused.message());
        return Completion<>::done();
    }
    OpportunitiesAPI::IdeaRequest request{input, country};
    // Kept as the terms to show when the answer does not name its own.
    const QStringList sent = EngineAnswer::texts(JSONValue(input)[QStringLiteral("seeds")]);
    // The shared pointer keeps the memory alive until the answer comes, so the result is stored
    // even if this store is gone. The store and the app state are only watched and are checked
    // before use.
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    QPointer<ValidateStore> self = this;
    state->moods().setMood(Bot::Scout, BotMood::Thinking);
    EngineRequests::SenderRef engine = m_engine;
    return loader.run(
        country,
        [engine, request](QString, CancellationToken token) {
            return engine.call(OpportunitiesAPI::findOpportunities, request, token);
        },
        [memory, state, self, country, sent](OpportunitiesAPI::IdeaAnswer answer) {
            Screen &screen = memory->screens[country];
            screen = Screen{};
            // A question back from the engine leaves results and terms empty, so the page shows
            // just the clarification.
            if (answer.clarification) {
                screen.clarification = answer.clarification;
            } else {
                screen.searchTerms = answer.searchTerms.value_or(sent);
                screen.failed = answer.failed;
                screen.results = answer.ranked;
                if (!screen.failed.isEmpty() && self)
                    emit self->couldNotScore(QStringLiteral("Couldn’t score: ") + screen.failed.join(QStringLiteral(", ")));
            }
            // A missing score counts as -1 and so never as good. Scores of 45 and 72 give Excited,
            // 45 alone gives Done, and no results give Confused.
            const bool good = std::any_of(screen.results.begin(), screen.results.end(),
                                          [](const auto &result) { return result.score.value_or(-1) >= 60; });
            if (state)
                state->moods().setMood(Bot::Scout, screen.results.isEmpty()
                                                       ? BotMood::Confused
                                                       : (good ? BotMood::Excited : BotMood::Done));
        },
        [state](const QString &) {
            if (state)
                state->moods().setMood(Bot::Scout, BotMood::Sad);
        });
}

} // namespace Orvane
