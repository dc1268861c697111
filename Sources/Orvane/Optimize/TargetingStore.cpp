/*
 * Holds the review of keyword drafts: which candidates are rejected, which one is selected, its
 * edited text and the change staged from it. Methods that alter this kept state notify, and the
 * view reads it back. stage() lints the draft first, then either hands it to a sink or proposes a
 * listing change to the engine. Changes reported by the change store pass through watchStaged()
 * before listeners are told.
 */
#include "Optimize/TargetingStore.h"

#include "EngineAPI/ChangesAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace Orvane {

TargetingStore::TargetingStore(AppState *state, std::int64_t appID, QString scope, JSONValue::Array rows,
                               JSONValue context, std::optional<ListingDraftSink> sink, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_appID(appID),
      m_rows(std::move(rows)),
      m_context(std::move(context)),
      m_sink(std::move(sink)),
      m_changes(state)
{
    if (state)
        m_engine.emplace(state->requests());
    std::shared_ptr<Memory> memory = state ? state->memory<Memory>() : std::make_shared<Memory>();
    // The kept state is shared by scope through the AppState's memory, so a store made later for
    // the same scope goes on with the same rejections, text and staged change. Without a state the
    // memory is private and ends with this store.
    std::shared_ptr<Kept> &slot = memory->scopes[scope];
    if (!slot)
        slot = std::make_shared<Kept>();
    m_kept = slot;
    connect(&m_changes, &ChangeStore::changed, this, [this] {
        // Runs before the notification, so a raised revision is already in place when listeners
        // read the state.
        watchStaged();
        m_notifier.notify();
    });
    if (state)
        connect(&state->connections(), &Connections::changed, this, [this] { m_notifier.notify(); });
}

EngineRequests::SenderRef TargetingStore::engine() const
{
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

// An id such as "subtitle|Track runs" is built from field and text alone. The same wording offered
// under two findings therefore has one id, and rejecting it once hides it in both.
QString TargetingStore::ideaID(const JSONValue &candidate)
{
    return candidate["field"].string().value_or(QString()) + QLatin1Char('|') +
           candidate["text"].string().value_or(QString());
}

// Normalising to composed form makes both spellings of an accented letter compare equal, and lower
// case removes differences of case. "Run-Tracker, run" gives the set {run, tracker}. Empty pieces
// come from separators at either end and are dropped.
QSet<QString> TargetingStore::tokens(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{M}\\p{N}]+"));
    QSet<QString> out;
    for (const QString &piece : text.normalized(QString::NormalizationForm_C).toLower().split(separators)) {
        if (!piece.isEmpty())
            out.insert(piece);
    }
    return out;
}

QString TargetingStore::list(const std::optional<JSONValue> &value)
{
    QStringList parts;
    if (value && value->isArray()) {
        for (const JSONValue &element : value->arrayValue()) {
            if (const std::optional<QString> text = element.string())
                parts.append(*text);
        }
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QString TargetingStore::volumeLine(const JSONValue &item)
{
    const QString term = item["term"].string().value_or(QStringLiteral("Term"));
    const JSONValue volume = item["volume"];
    if (volume.isNull())
        return term + QStringLiteral(": volume unavailable; no demand inferred.");
    return term + QStringLiteral(": volume ") + volume["score"].string().value_or(QStringLiteral("unavailable")) +
           QStringLiteral("/100 · ") + volume["band"].string().value_or(QStringLiteral("unknown")) +
           QStringLiteral(" · confidence ") + volume["confidence"].string().value_or(QStringLiteral("unknown")) +
           QStringLiteral(". ") + volume["explanation"].string().value_or(QString());
}

QString TargetingStore::locale() const
{
    return m_context["locale"].string().value_or(QStringLiteral("en-US"));
}

QString TargetingStore::selectedField() const
{
    if (!m_kept->selected)
        return QStringLiteral("subtitle");
    return (*m_kept->selected)["field"].string().value_or(QStringLiteral("subtitle"));
}

// The research calls the field "title" while the proposal uses "name"; expectedContext() renames
// its keys the same way, so the two agree.
QString TargetingStore::listingField() const
{
    const QString field = selectedField();
    return field == QLatin1String("title") ? QStringLiteral("name") : field;
}

std::map<QString, QString> TargetingStore::contextFields() const
{
    std::map<QString, QString> out;
    for (const auto &[key, value] : m_context["fields"].objectValue()) {
        if (const std::optional<QString> text = value.string())
            out[key] = *text;
    }
    return out;
}

// The draft replaces only the selected field, and an empty draft replaces it too. Without a
// selection the result is the context unchanged.
std::map<QString, QString> TargetingStore::fields() const
{
    std::map<QString, QString> out = contextFields();
    if (m_kept->selected)
        out[selectedField()] = m_kept->text;
    return out;
}

std::map<QString, QString> TargetingStore::expectedContext() const
{
    std::map<QString, QString> out;
    for (const auto &[key, value] : contextFields())
        out[key == QLatin1String("title") ? QStringLiteral("name") : key] = value;
    return out;
}

// Compares sets of words, so order and repeats do not count. From "run tracker" to "run coach" it
// reads "Adds: coach · Removes from field: tracker", followed by the closing remark. Sorting gives
// the words a steady order, which QSet does not.
QString TargetingStore::editDelta() const
{
    const std::map<QString, QString> context = contextFields();
    const auto found = context.find(selectedField());
    const QSet<QString> before = tokens(found == context.end() ? QString() : found->second);
    const QSet<QString> after = tokens(m_kept->text);
    QStringList added = QStringList((after - before).values());
    QStringList removed = QStringList((before - after).values());
    std::sort(added.begin(), added.end());
    std::sort(removed.begin(), removed.end());
    return QStringLiteral("Adds: ") + (added.isEmpty() ? QStringLiteral("none") : added.join(QStringLiteral(", "))) +
           QStringLiteral(" · Removes from field: ") +
           (removed.isEmpty() ? QStringLiteral("none") : removed.join(QStringLiteral(", "))) +
           QStringLiteral(". Terms may remain in other fields.");
}

QList<JSONValue> TargetingStore::visibleCandidates(const JSONValue &finding) const
{
    QList<JSONValue> out;
    for (const JSONValue &candidate : finding["candidates"].arrayValue()) {
        if (!m_kept->rejected.contains(ideaID(candidate)))
            out.append(candidate);
    }
    return out;
}

// A sink makes the connection unnecessary. A text of spaces alone counts as empty, and a draft
// already staged has to be let go of before it can be staged again.
bool TargetingStore::canStage() const
{
    const bool connected = m_state && m_state->connections().ascConnected() == true;
    return !m_staging.busy() && !m_kept->staged && (m_sink || connected) && !m_kept->text.trimmed().isEmpty();
}

void TargetingStore::reject(const JSONValue &candidate)
{
    const QString id = ideaID(candidate);
    m_kept->rejected.insert(id);
    if (m_kept->selected && ideaID(*m_kept->selected) == id)
        m_kept->selected.reset();
    m_notifier.notify();
}

void TargetingStore::review(const JSONValue &candidate)
{
    letGoOfStaged();
    m_kept->selected = candidate;
    m_kept->text = candidate["text"].string().value_or(QString());
    m_staging.clearError();
    m_notifier.notify();
}

void TargetingStore::setText(const QString &text)
{
    // An unchanged text returns early, because going on would discard the staged proposal without
    // any edit.
    if (m_kept->text == text)
        return;
    m_kept->text = text;
    letGoOfStaged();
    m_notifier.notify();
}

void TargetingStore::letGoOfStaged()
{
    if (!m_kept->staged)
        return;
    // The id is copied before the reset destroys the change it belongs to. Staged is emptied
    // before the discard, so a signal raised by act() finds nothing staged in watchStaged().
    const QString id = m_kept->staged->id;
    m_kept->staged.reset();
    // A proposal nobody sees any more is discarded; one already settled is left as it is.
    const std::optional<StagedChange> held = m_changes.change(id);
    // A change the change store does not hold is taken as pending and discarded as well.
    const QString status = held ? held->status : QStringLiteral("pending");
    if (status == QLatin1String("pending"))
        m_changes.act(id, ChangeStore::Action::Discard);
}

void TargetingStore::copyDraft(ErrorToastCenter &toasts)
{
    QGuiApplication::clipboard()->setText(m_kept->text);
    toasts.show(QStringLiteral("Draft copied."), {}, ToastKind::Success);
}

void TargetingStore::rejectDraft()
{
    if (m_kept->selected)
        m_kept->rejected.insert(ideaID(*m_kept->selected));
    if (m_kept->staged)
        m_changes.act(m_kept->staged->id, ChangeStore::Action::Discard);
    m_kept->selected.reset();
    m_kept->staged.reset();
    m_notifier.notify();
}

// Field, text, locale and context are all read before the run starts and captured by value, so the
// draft that was linted is the one handed over or proposed, even if the kept text changes
// meanwhile.
Completion<> TargetingStore::stage()
{
    const QString field = selectedField();
    const QString key = listingField();
    const QString text = m_kept->text;
    ListingAPI::LintDraftRequest checking{locale(), fields(), QString::number(m_appID)};
    ChangesAPI::ProposeListingChangeRequest proposal{
        m_appID, {{key, text}},
        QStringLiteral("Research-informed draft. ") + editDelta() + QStringLiteral(" No ranking improvement predicted."),
        locale()};
    proposal.expectedContext = expectedContext();
    const Completion<> ended = m_staging.run(
        [engine = engine(), sink = m_sink, checking, proposal, field, key, text,
         locale = locale()](CancellationToken) -> QCoro::Task<Staging> {
            Staging staging;
            QCoro::Task<ListingLint> linting = engine.call(ListingAPI::lintDraft, checking);
            const ListingLint lint = co_await linting;
            bool blocked = false;
            QStringList messages;
            // Only errors block, and only those in the drafted field or in keywords. For a
            // subtitle draft, an error in "title" or a milder finding in "subtitle" is passed
            // over.
            for (const ListingLint::Finding &finding : lint.findings) {
                if (finding.level != ListingLint::Level::Error ||
                    (finding.field != field && finding.field != QLatin1String("keywords")))
                    continue;
                // Kept apart from the messages, so an error without a message still blocks.
                blocked = true;
                if (!finding.message.isEmpty())
                    messages.append(finding.message);
            }
            if (blocked) {
                staging.blocked = messages.join(QLatin1Char(' '));
                co_return staging;
            }
            if (sink) {
                QCoro::Task<> handing = sink->receive(locale, {{key, text}});
                co_await handing;
                staging.handed = true;
                co_return staging;
            }
            QCoro::Task<std::optional<StagedChange>> proposing =
                engine.write(ChangesAPI::proposeListingChangeIfReadable, proposal);
            staging.change = co_await proposing;
            co_return staging;
        },
        [this, kept = m_kept](Staging staging) {
            if (staging.blocked) {
                m_staging.report(*staging.blocked);
                return;
            }
            if (staging.handed) {
                kept->selected.reset();
                m_notifier.notify();
                return;
            }
            // An empty answer leaves nothing staged and is reported as a failure after the
            // notification.
            kept->staged = staging.change;
            m_notifier.notify();
            if (!staging.change)
                m_staging.report(QStringLiteral("Couldn't prepare the change. Try again."));
        });
    return ended;
}

void TargetingStore::watchStaged()
{
    if (!m_kept->staged)
        return;
    const std::optional<StagedChange> held = m_changes.change(m_kept->staged->id);
    if (!held)
        return;
    // Id and status together mark what was already handled, so repeated signals raise the revision
    // once per status. With the revision at 4, "c1|pending" leaves it, "c1|applied" makes it 5, a
    // second "c1|applied" returns early, and "c1|reverted" makes it 6.
    const QString seen = held->id + QLatin1Char('|') + held->status;
    if (m_settledID == seen)
        return;
    m_settledID = seen;
    if ((held->status == QLatin1String("applied") || held->status == QLatin1String("reverted")) && m_state)
        m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
}

} // namespace Orvane
