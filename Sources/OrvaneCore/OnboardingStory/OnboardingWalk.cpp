/*
 * Turns walk options into one prefetched story and a line-by-line text account of it. The options
 * that requested() reads from the environment are meant for walk(), which picks an engine by
 * target, starts an OnboardingPrefetch with the app from app(), waits for it to settle and prints
 * what report() makes of the last snapshot. report() does no fetching and no output itself, so it
 * works on any snapshot, including one still loading. The helpers at the top fix how texts, lists
 * and optional numbers look in the lines.
 */
#include "OnboardingStory/OnboardingWalk.h"

#include "Engine/EngineClient.h"
#include "Engine/EngineLocator.h"
#include "EngineOnboarding/EngineOnboarding.h"
#include "EngineOnboarding/OnboardingPlan.h"
#include "OnboardingStory/OnboardingPrefetch.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "Storage/Paths.h"
#include "Support/ChildProcess.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <charconv>
#include <memory>

namespace Orvane::OnboardingWalk {

namespace {

// A text in double quotes with quotes, backslashes and control characters escaped.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    // The loop goes through UTF-16 units. The halves of a surrogate pair are not in the control
    // category, so they are appended unchanged and characters such as emoji survive.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.category() == QChar::Other_Control)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Each text is quoted on its own before joining, so a comma inside a text cannot be taken for a
// separator: the texts a,b and c give ["a,b", "c"]. An empty list gives [].
QString list(const QStringList &texts)
{
    QStringList parts;
    for (const QString &text : texts)
        parts.append(quoted(text));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// "Optional(4.6)" or "nil": the number in its shortest round-trip form, always with a point.
QString optionalNumber(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("nil");
    // to_chars without a precision writes the fewest digits that read back as the same double, and
    // it ignores the locale. It adds no terminating zero, so the text is taken by length from the
    // end pointer.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value);
    QString number = error == std::errc() ? QString::fromLatin1(buffer, end - buffer)
                                          : QString::number(*value);
    // A whole value comes out without a point, so 4 becomes 4.0 and the result is Optional(4.0).
    // Exponent forms such as 1e+20, infinities and not-a-number are left as they are, since a
    // suffix would spoil them.
    if (std::isfinite(*value) && !number.contains(QLatin1Char('.'))
        && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return QStringLiteral("Optional(%1)").arg(number);
}

// The cards hold different story types, so a template takes any CardState and passes on just its
// status, which status() can word without knowing the type.
template <typename T>
QString statusOf(const QString &name, const CardState<T> &state)
{
    return status(name, state.status());
}

} // namespace

std::optional<Options> requested(const QProcessEnvironment &environment)
{
    // Presence is what counts here, not the content: this variable alone switches the walk on, and
    // its value becomes the target unchecked.
    if (!environment.contains(QStringLiteral("ORVANE_ONBOARDING_WALK")))
        return std::nullopt;
    Options options;
    options.target = environment.value(QStringLiteral("ORVANE_ONBOARDING_WALK"));
    if (environment.contains(QStringLiteral("ORVANE_WALK_COUNTRY")))
        options.country = environment.value(QStringLiteral("ORVANE_WALK_COUNTRY")).toUpper();
    bool number = false;
    // An absent variable reads as an empty text, which fails to parse just like a word does, so
    // both cases end at the default. Negative or huge numbers do parse and are passed on, because
    // the prefetch clamps them.
    const double timeout =
        environment.value(QStringLiteral("ORVANE_WALK_TIMEOUT")).trimmed().toDouble(&number);
    options.timeout = number ? timeout : OnboardingPrefetch::defaultTimeout;
    return options;
}

OnboardingApp app(const Options &options)
{
    if (options.target == QStringLiteral("sample"))
        return OnboardingSample::app();
    // The whole text must be a number: 12345 becomes the id, while 12345x or "offline" leaves the
    // flag false and gives id 0.
    bool whole = false;
    const qlonglong id = options.target.toLongLong(&whole);
    return OnboardingApp(whole ? id : 0, QStringLiteral("walk"), QString(), std::nullopt,
                         options.country, false);
}

QString status(const QString &name, CardStatus status)
{
    // Everything other than Loading and Fallback is worded as ready, so a status added to the enum
    // needs its own case here.
    const char *word = status == CardStatus::Loading ? "LOADING"
                       : status == CardStatus::Fallback ? "fallback"
                                                        : "ready";
    return QStringLiteral("  %1: %2").arg(name, QString::fromLatin1(word));
}

QStringList report(const OnboardingSnapshot &s, double seconds, const QStringList &callLog)
{
    QStringList lines;
    lines.append(QStringLiteral("settled in %1s, complete=%2")
                     .arg(QString::asprintf("%.1f", seconds),
                          s.isComplete() ? QStringLiteral("true") : QStringLiteral("false")));
    lines.append(statusOf(QStringLiteral("profile"), s.profile));
    lines.append(statusOf(QStringLiteral("listing"), s.listing));
    lines.append(statusOf(QStringLiteral("ranks"), s.ranks));
    lines.append(statusOf(QStringLiteral("competitors"), s.competitors));
    lines.append(statusOf(QStringLiteral("gaps"), s.gaps));
    lines.append(statusOf(QStringLiteral("rewrite"), s.rewrite));
    lines.append(statusOf(QStringLiteral("reviews"), s.reviews));
    lines.append(statusOf(QStringLiteral("markets"), s.markets));
    lines.append(statusOf(QStringLiteral("watching"), s.watching));

    // Detail lines depend on a value being present, so a card without one shows up just in the
    // status lines above. The watching card has a status line but no details.
    if (const auto &profile = s.profile.value())
        lines.append(QStringLiteral("  app: %1 | subtitle: %2 | rating: %3 | languages: %4")
                         .arg(profile->name, profile->subtitle.value_or(QStringLiteral("none")),
                              optionalNumber(profile->rating))
                         .arg(profile->languages.size()));
    if (const auto &listing = s.listing.value()) {
        QStringList messages;
        for (const auto &issue : listing->issues)
            messages.append(issue.message);
        // The three texts are filled in by a single arg call, so a percent sign followed by a
        // digit inside an issue's message is not mistaken for a placeholder.
        lines.append(QStringLiteral("  listing: %1 %2; %3")
                         .arg(QString::number(listing->score), listing->grade, list(messages)));
    }
    // Keyword and position are joined before quoting, so an item reads "photo editor #3" inside
    // the brackets.
    if (const auto &ranks = s.ranks.value()) {
        QStringList items;
        for (const auto &item : ranks->items)
            items.append(item.keyword + QStringLiteral(" #") + QString::number(item.position));
        lines.append(QStringLiteral("  ranks: ") + list(items));
    }
    if (const auto &gaps = s.gaps.value()) {
        QStringList keywords;
        for (const auto &gap : gaps->gaps)
            keywords.append(gap.keyword);
        lines.append(QStringLiteral("  gaps: ") + list(keywords));
    }
    if (const auto &rewrite = s.rewrite.value())
        lines.append(QStringLiteral("  rewrite %1: '%2' -> '%3'")
                         .arg(rewrite->field, rewrite->before, rewrite->after));
    if (const auto &competitors = s.competitors.value()) {
        QStringList names;
        for (const auto &competitor : competitors->competitors)
            names.append(competitor.name);
        lines.append(QStringLiteral("  competitors: ") + list(names));
    }
    if (const auto &reviews = s.reviews.value()) {
        QStringList complaints;
        QStringList praise;
        for (const auto &theme : reviews->complaints)
            complaints.append(theme.label);
        for (const auto &theme : reviews->praise)
            praise.append(theme.label);
        lines.append(QStringLiteral("  reviews: complaints %1; praise %2")
                         .arg(list(complaints), list(praise)));
    }
    if (const auto &markets = s.markets.value()) {
        QStringList names;
        for (const auto &market : markets->markets)
            names.append(market.name);
        lines.append(QStringLiteral("  markets: ") + list(names));
    }
    // Printed whenever the rewrite card is not ready, which includes one still loading; "no
    // reason" fills in when the snapshot carries none.
    if (!s.rewrite.isReady())
        lines.append(QStringLiteral("  no rewrite: ")
                     + s.rewriteReason.value_or(QStringLiteral("no reason")));
    if (s.reviews.value() && s.reviews.value()->quote)
        lines.append(QStringLiteral("  quote: ") + *s.reviews.value()->quote);

    // The plan is built here from the same snapshot as the lines above, so both describe one state
    // of the story.
    const OnboardingPlan plan = OnboardingPlan::build(s);
    for (const OnboardingPlan::Win &win : plan.wins)
        lines.append(QStringLiteral("  PLAN %1 | %2").arg(win.title, win.detail));
    QStringList keywords;
    for (const OnboardingPlan::Item &item : plan.keywords)
        keywords.append(item.title);
    lines.append(QStringLiteral("  PLAN keywords: ") + list(keywords));
    lines.append(QStringLiteral("  tools called: ") + list(callLog));
    return lines;
}

QCoro::Task<> walk(Options options, std::optional<QString> bundleResources, std::FILE *out)
{
    // Flushing after every line makes each one visible at once and keeps it even if the process
    // ends abruptly later.
    const auto print = [out](const QString &line) {
        std::fputs(line.toUtf8().constData(), out);
        std::fputc('\n', out);
        std::fflush(out);
    };

    std::unique_ptr<EngineClient> client;
    std::shared_ptr<OnboardingEngine> engine;
    // Just the offline target skips the engine lookup. The sample takes the other branch too,
    // although its story needs no calls, so it also ends early when no engine is found.
    if (options.target == QStringLiteral("offline")) {
        engine = std::make_shared<OfflineOnboardingEngine>();
    } else {
        // Nothing that approves changes: the walk's engine gets no approval token. A run over
        // recorded store answers hands them on.
        EngineLocator::Environment extra;
        if (const QString fixtures = qEnvironmentVariable("ASO_STORE_FIXTURES"); !fixtures.isEmpty())
            extra[QStringLiteral("ASO_STORE_FIXTURES")] = fixtures;
        try {
            // The lambda holds its own copy of the extra variables, because the local map is gone
            // once this block ends while the client lives on.
            client = std::make_unique<EngineClient>(EngineLocator::locate(bundleResources), 60,
                                                    [extra] { return extra; });
        } catch (const std::exception &) {
            print(QStringLiteral("engine not found"));
            co_return;
        }
        // The adapter gets a bare pointer and the unique_ptr keeps ownership. From here on a
        // non-null client also tells that a real engine was set up.
        engine = std::make_shared<EngineOnboarding>(client.get());
    }

    OnboardingPrefetch prefetch(engine, options.timeout);
    QElapsedTimer clock;
    clock.start();
    // The story must be started before waiting: waitUntilSettled() ends at once when none is
    // running, and the report would then show an unfetched snapshot. The clock starts earlier
    // still, so the time covers the work start() does itself.
    prefetch.start(app(options));
    QCoro::Task<> settling = prefetch.waitUntilSettled();
    co_await settling;
    // Milliseconds become fractional seconds, so 12340 gives 12.34 and the report prints 12.3s.
    const double seconds = double(clock.elapsed()) / 1000;
    for (const QString &line : report(prefetch.snapshot(), seconds, prefetch.callLog()))
        print(line);
    // The engine worked in the user's data folder (ORVANE_DATA_DIR chooses it): say which.
    if (client && !prefetch.callLog().isEmpty())
        print(QStringLiteral("  data folder: ") + Paths::dataDirectory());
    // The offline walk created no client, so there is nothing to stop or wait for.
    if (!client)
        co_return;
    client->stop();
    client.reset();
    // The process ends right after: the engine is let go of first, so none is left behind.
    for (int waited = 0; ChildProcess::childrenBeingReaped() > 0 && waited < 100; ++waited) {
        // Suspending rather than blocking lets the event loop run between checks. At most 100
        // pauses of 50 ms are made, about five seconds, after which the walk ends even if a child
        // is still being reaped.
        QCoro::Task<> pausing = QCoro::sleepFor(std::chrono::milliseconds(50));
        co_await pausing;
    }
}

} // namespace Orvane::OnboardingWalk
