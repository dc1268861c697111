/*
 * Holds one product profile together with the app and storefront it belongs to, and keeps it in
 * step with the selection. Once started, a signal that changes the key leads to a new read, whose
 * answer is stored under the key it was asked for. Readers get the profile only while that key is
 * still the current one. Saves take their own path to the engine and update the held profile only
 * if the card still shows the same app and storefront.
 */
#include "ProductProfile/ProductProfileStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/TextLimit.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"
#include "Support/OrvaneError.h"

#include <QRegularExpression>

namespace Orvane {

namespace {

// Strips tabs and Unicode space separators from both ends and leaves those inside: "\t a b " gives
// start 2 and end 5, so "a b". With nothing but spaces, start reaches end and the result is empty.
QString trimSpaces(const QString &text)
{
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

ProductProfileStore::ProductProfileStore(AppState &state, std::function<void()> onChange, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests()),
      m_onChange(std::move(onChange)),
      m_notifier(this, [this] { emit changed(); })
{
    // Listeners are told on each signal, since current() depends on the key. A new read starts
    // only if the key differs from the last one followed, so a changed app list with the same
    // selection reads nothing.
    const auto reread = [this] {
        notify();
        if (m_started && key() != m_watchedKey)
            follow();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
}

QString ProductProfileStore::key() const
{
    if (!m_state)
        return {};
    return QString::number(m_state->selectedAppID().value_or(0)) + u'|' +
           m_state->navigation().storefront();
}

std::optional<ProductProfileStore::Profile> ProductProfileStore::current() const
{
    // m_loadedKey names the profile held, m_watchedKey the one last followed. They differ while a
    // read for a new key is under way, and then there is no current profile.
    if (m_loadedKey != key())
        return std::nullopt;
    return m_profile;
}

void ProductProfileStore::start()
{
    if (m_started)
        return;
    m_started = true;
    follow();
}

void ProductProfileStore::follow()
{
    m_watchedKey = key();
    if (m_state && m_state->selectedAppID())
        load(false);
    else
        m_loader.cancel();
}

Completion<> ProductProfileStore::load(bool refresh)
{
    Completion<> ended;
    if (m_state && m_state->selectedAppID()) {
        // App and storefront are fixed here, so the answer is filed under what was asked for, even
        // if the selection has moved on.
        const LoadKey loadKey{*m_state->selectedAppID(), m_state->navigation().storefront(),
                              refresh};
        ended = m_loader.run(
            loadKey,
            [engine = m_engine.ref()](LoadKey key, CancellationToken token)
                -> QCoro::Task<CompetitorsAPI::ProductProfileAnswer> {
                const CompetitorsAPI::ProductProfileRequest request{key.appID, key.storefront, key.refresh};
                QCoro::Task<CompetitorsAPI::ProductProfileAnswer> reading =
                    engine.call(CompetitorsAPI::getProductProfile, request, token);
                co_return co_await std::move(reading);
            },
            [this, loadKey](CompetitorsAPI::ProductProfileAnswer answer) {
                apply(answer, QString::number(loadKey.appID) + u'|' + loadKey.storefront);
                // Ordinary reads that follow the selection don't run the callback; only a
                // requested re-read does.
                if (loadKey.refresh && m_onChange)
                    m_onChange();
            });
    } else {
        ended = Completion<>::done();
    }
    return ended;
}

void ProductProfileStore::apply(const CompetitorsAPI::ProductProfileAnswer &answer, const QString &key)
{
    m_profile = answer.profile;
    m_confirmed = answer.confirmedByOwner;
    m_note = answer.note;
    m_loadedKey = key;
    notify();
}

std::optional<std::int64_t> ProductProfileStore::appID() const
{
    if (!m_state)
        return std::nullopt;
    return m_state->selectedAppID();
}

Completion<> ProductProfileStore::save(Draft draft, std::optional<std::int64_t> appID)
{
    // Zero is refused as well as a missing id: key() uses 0 to mean that no app is selected.
    if (!appID || *appID <= 0) {
        Completion<> refused;
        refused.fail(OrvaneError(QStringLiteral("Choose one of your apps first, then describe it.")));
        return refused;
    }
    return Async::completionOf(runSave(QPointer(this), std::move(draft), *appID));
}

QCoro::Task<> ProductProfileStore::runSave(QPointer<ProductProfileStore> self, Draft draft, std::int64_t appID)
{
    if (!self || !self->m_state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    QPointer<AppState> state = self->m_state;
    // Copied before the wait, so the key check below uses the storefront the request was sent for.
    const QString storefront = state->navigation().storefront();
    QCoro::Task<CompetitorsAPI::ProductProfileAnswer> saving =
        state->requests().call(CompetitorsAPI::updateProductProfile, saveRequest(appID, storefront, draft));
    const CompetitorsAPI::ProductProfileAnswer answer = co_await std::move(saving);
    // The store may have been destroyed during the wait; nothing of it may be touched before this
    // check.
    if (!self)
        co_return;
    // Another app's answer is not shown under this one's card; its own read is on its way.
    const QString savedKey = QString::number(appID) + u'|' + storefront;
    // If app 12 was saved while the card moved to app 34, the answer isn't applied, but the
    // callback below still runs because the save did succeed.
    if (savedKey == self->key())
        self->apply(answer, savedKey);
    if (self->m_onChange)
        self->m_onChange();
}

ProductProfileStore::Draft ProductProfileStore::draft() const
{
    const std::optional<Profile> profile = current();
    if (!profile)
        return {};
    // Lists become one entry per line, the form lines() splits again on saving. The order must
    // match Draft's members.
    return {profile->summary, profile->coreMechanic, profile->searchTerms.join(u'\n'),
            profile->notCompetitors.join(u'\n'), profile->ownerNotes};
}

// Turns " habit tracker \r\n\r\n\tstreaks" into "habit tracker" and "streaks". The split drops
// empty pieces; the check after trimming drops lines made only of spaces.
QStringList ProductProfileStore::lines(const QString &text, int max, int length)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QStringList out;
    for (const QString &piece : text.split(breaks, Qt::SkipEmptyParts)) {
        const QString line = TextLimit::cut(trimSpaces(piece), length);
        if (line.isEmpty())
            continue;
        out.append(line);
        if (out.size() == max)
            break;
    }
    return out;
}

CompetitorsAPI::UpdateProductProfileRequest ProductProfileStore::saveRequest(std::int64_t appID,
                                                                          const QString &storefront,
                                                                          const Draft &draft)
{
    // The two lists are split with lines()' default limits, so neither their count nor their
    // length is capped here. The other texts go as typed.
    return {appID, storefront,
            {draft.summary, draft.mechanic, lines(draft.terms), lines(draft.notCompetitors), draft.notes}};
}

} // namespace Orvane
