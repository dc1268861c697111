/*
 * Loads, holds and saves one product profile, tagged with the app and storefront it was read for.
 * Loads and saves call the engine through the app state and both end in apply(), which replaces
 * the held profile and announces it. After start(), a change of app or storefront triggers a new
 * load by itself. Failures part ways: a load keeps its error for display, while a save throws to
 * its caller. The helpers at the end turn a profile into editable text and back into bounded
 * arguments.
 */
#include "Home/ProductProfileStore.h"

#include "Engine/EngineError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"
#include "Support/OrvaneError.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace Orvane {

namespace {

// The first `count` user-perceived characters.
QString firstCharacters(const QString &text, int count)
{
    // Grapheme boundaries keep an emoji sequence or a letter with combining accents whole. "abc"
    // with count 2 stops at offset 2 and gives "ab"; with count 5 the finder runs out and the
    // whole text comes back.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

// Strips tabs and Unicode space separators at both ends. Line breaks stay, unlike with
// QString::trimmed(). A text of spaces alone becomes empty.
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
      m_onChange(std::move(onChange)),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (!(what & (AppState::Change::Storefront | AppState::Change::Apps)))
            return;
        // Sent even before start(), because current() depends on the key and may have changed its
        // answer.
        notify();
        // App changes can arrive with the selection unchanged, so the key is compared. It is
        // stored before the load starts, so a second signal for the same key doesn't load again.
        if (m_started && key() != m_watchedKey) {
            m_watchedKey = key();
            Async::detach(load(false));
        }
    });
}

// App 42 in storefront "us" gives "42|us"; no selected app counts as 0. Once the state is gone the
// key is empty.
QString ProductProfileStore::key() const
{
    if (!m_state)
        return {};
    return QString::number(m_state->selectedAppID().value_or(0)) + u'|' + m_state->storefront();
}

std::optional<JSONValue> ProductProfileStore::current() const
{
    // Hides the held profile as soon as the selection moves on: one loaded for "42|us" isn't shown
    // under "42|gb".
    if (m_loadedKey != key())
        return std::nullopt;
    return m_profile;
}

void ProductProfileStore::start()
{
    if (m_started)
        return;
    m_started = true;
    m_watchedKey = key();
    Async::detach(load(false));
}

QCoro::Task<> ProductProfileStore::load(bool refresh)
{
    // The coroutine gets a guarded pointer instead of this, since the store may be destroyed while
    // the engine call is pending.
    return runLoad(QPointer(this), refresh);
}

QCoro::Task<> ProductProfileStore::runLoad(QPointer<ProductProfileStore> self, bool refresh)
{
    if (!self || !self->m_state || !self->m_state->selectedAppID())
        co_return;
    QPointer<AppState> state = self->m_state;
    // Remembers what the request is for, to compare with the selection once the answer is in.
    const QString started = self->key();
    self->m_loading = true;
    self->m_error.reset();
    self->notify();
    const QString tool = QStringLiteral("get_product_profile");
    const JSONValue::Object arguments{
        {QStringLiteral("app_id"), JSONValue(*state->selectedAppID())},
        {QStringLiteral("country"), JSONValue(state->storefront())},
        {QStringLiteral("refresh"), JSONValue(refresh)}};
    try {
        const JSONValue answer = co_await state->call(tool, arguments);
        // The wait may outlast the store or the selection. The store is tested first, then an
        // answer for another app or storefront is dropped.
        if (!self || self->key() != started)
            co_return;
        self->apply(answer, started);
        // Only a forced re-reading tells the owner; ordinary loads fill the card quietly. The
        // callback may destroy the store, hence the test after it.
        if (refresh && self->m_onChange)
            self->m_onChange();
        if (!self)
            co_return;
    } catch (...) {
        if (!self || self->key() != started)
            co_return;
        // The error is kept for the view rather than thrown on, so detached loads can report it.
        self->m_error = OrvaneError::describe(std::current_exception());
    }
    self->m_loading = false;
    self->notify();
}

// Takes the answer of a load or a save. A "profile" that isn't an object clears the held one, and
// a missing confirmation counts as false. The key is set before notify(), so listeners calling
// current() see the new profile.
void ProductProfileStore::apply(const JSONValue &answer, const QString &key)
{
    const JSONValue profile = answer[QStringLiteral("profile")];
    m_profile = profile.isObject() ? std::optional(profile) : std::nullopt;
    m_confirmed = answer[QStringLiteral("confirmed_by_owner")].boolValue().value_or(false);
    m_loadedKey = key;
    notify();
}

QCoro::Task<> ProductProfileStore::save(Draft draft)
{
    return runSave(QPointer(this), std::move(draft));
}

// Unlike runLoad(), lets errors reach the awaiting caller and leaves the loading flag and the
// stored error alone.
QCoro::Task<> ProductProfileStore::runSave(QPointer<ProductProfileStore> self, Draft draft)
{
    if (!self || !self->m_state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    QPointer<AppState> state = self->m_state;
    const QString tool = QStringLiteral("update_product_profile");
    const JSONValue::Object arguments =
        saveArguments(state->selectedAppID().value_or(0), state->storefront(), draft);
    const JSONValue answer = co_await state->call(tool, arguments);
    if (!self)
        co_return;
    self->apply(answer, self->key());
    if (self->m_onChange)
        self->m_onChange();
}

// Lists become one entry per line, the form lines() reads back on saving: "a" and "b" turn into
// "a\nb". Without a current profile every field is empty.
ProductProfileStore::Draft ProductProfileStore::draft() const
{
    const std::optional<JSONValue> profile = current();
    if (!profile)
        return {};
    return {text(*profile, QStringLiteral("summary")), text(*profile, QStringLiteral("core_mechanic")),
            list(*profile, QStringLiteral("search_terms")).join(u'\n'),
            list(*profile, QStringLiteral("not_competitors")).join(u'\n'),
            text(*profile, QStringLiteral("owner_notes"))};
}

QString ProductProfileStore::text(const JSONValue &profile, const QString &key)
{
    return profile[key].string().value_or(QString());
}

QStringList ProductProfileStore::list(const JSONValue &profile, const QString &key)
{
    QStringList out;
    for (const JSONValue &element : profile[key].arrayValue()) {
        // Elements that aren't strings are skipped.
        if (std::optional<QString> text = element.string())
            out.append(*text);
    }
    return out;
}

// Splits text into at most max entries of at most length characters. With max 2, "red", a blank
// line, "blue" and "green" give "red" and "blue": blank lines don't use up the limit. Duplicates
// are kept.
QStringList ProductProfileStore::lines(const QString &text, int max, int length)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QStringList out;
    for (const QString &piece : text.split(breaks, Qt::SkipEmptyParts)) {
        // Trimmed before the cut, so leading spaces don't count towards the length.
        const QString line = firstCharacters(trimSpaces(piece), length);
        if (line.isEmpty())
            continue;
        out.append(line);
        if (out.size() == max)
            break;
    }
    return out;
}

JSONValue::Object ProductProfileStore::saveArguments(std::int64_t appID, const QString &storefront,
                                                     const Draft &draft)
{
    auto array = [](const QStringList &items) {
        JSONValue::Array out;
        for (const QString &item : items)
            out.push_back(JSONValue(item));
        return JSONValue(std::move(out));
    };
    // Limits count user-perceived characters, so a string may hold more than 600 UTF-16 units.
    // Plain fields are cut but not trimmed.
    return {{QStringLiteral("app_id"), JSONValue(appID)},
            {QStringLiteral("country"), JSONValue(storefront)},
            {QStringLiteral("summary"), JSONValue(firstCharacters(draft.summary, 600))},
            {QStringLiteral("core_mechanic"), JSONValue(firstCharacters(draft.mechanic, 600))},
            {QStringLiteral("search_terms"), array(lines(draft.terms, 8, 60))},
            {QStringLiteral("not_competitors"), array(lines(draft.notCompetitors, 8, 120))},
            {QStringLiteral("owner_notes"), JSONValue(firstCharacters(draft.notes, 2000))}};
}

} // namespace Orvane
