/*
 * Sends three release requests to the engine and reads the same status object out of each answer.
 * Each public call builds its JSON arguments from the request and hands them with the tool name to
 * one shared coroutine, which waits for the answer and passes it to decodeStatus. Decoding is
 * lenient: a gap costs a field or a list element, and only an answer without a status object gives
 * none. Nothing is kept between calls.
 */
#include "EngineAPI/ReleaseAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"

namespace Orvane::ReleaseAPI {

namespace {


// A missing key and a value that can't be read as text both end as none, so callers choose one
// fallback for the two cases.
std::optional<QString> textOf(const JSONValue &value, const QString &key)
{
    const std::optional<JSONValue> member = value.find(key);
    return member ? member->string() : std::nullopt;
}

std::optional<Build> build(const JSONValue &value)
{
    const std::optional<QString> id = textOf(value, QStringLiteral("id"));
    if (!id)
        return std::nullopt;
    return Build{*id, textOf(value, QStringLiteral("number")), textOf(value, QStringLiteral("version")),
                 textOf(value, QStringLiteral("uploaded"))};
}

// The id decides: without it the whole version is dropped, even if it has a state and a build. An
// attached build without an id only leaves the version's build empty.
std::optional<Version> version(const JSONValue &status, const QString &key)
{
    const std::optional<JSONValue> value = status.find(key);
    if (!value)
        return std::nullopt;
    const std::optional<QString> id = textOf(*value, QStringLiteral("id"));
    if (!id)
        return std::nullopt;
    const std::optional<JSONValue> attached = value->find(QStringLiteral("build"));
    return Version{*id, textOf(*value, QStringLiteral("version")).value_or(QStringLiteral("?")),
                   textOf(*value, QStringLiteral("state")).value_or(QString()),
                   attached ? build(*attached) : std::nullopt};
}

// Keeps the engine's order and does not merge duplicates. An element without an id is skipped, so
// the result can be shorter than the array.
QList<Build> builds(const JSONValue &status, const QString &key)
{
    QList<Build> out;
    for (const JSONValue &element : status[key].arrayValue()) {
        if (std::optional<Build> one = build(element))
            out.append(std::move(*one));
    }
    return out;
}

// Parameters are taken by value because the coroutine can suspend: its frame then owns them until
// the answer arrives, whatever the caller does meanwhile.
QCoro::Task<std::optional<ReleaseStatus>> ask(EngineCaller engine, QString tool,
                                              JSONValue::Object arguments,
                                              CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeStatus(answer);
}

} // namespace

// Not a coroutine itself: the request is turned into arguments before this returns, so the task
// never refers back to it. The two calls below work the same way.
QCoro::Task<std::optional<ReleaseStatus>> getReleaseStatus(EngineCaller engine, StatusRequest request,
                                                           CancellationToken cancellation)
{
    return ask(std::move(engine), StatusRequest::tool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<ReleaseStatus>> createAppVersion(EngineCaller engine,
                                                           CreateVersionRequest request,
                                                           CancellationToken cancellation)
{
    return ask(std::move(engine), CreateVersionRequest::tool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<ReleaseStatus>> submitForReview(EngineCaller engine, SubmitRequest request,
                                                          CancellationToken cancellation)
{
    return ask(std::move(engine), SubmitRequest::tool, arguments(request),
               std::move(cancellation));
}

JSONValue::Object arguments(const StatusRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
}

JSONValue::Object arguments(const CreateVersionRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("version"), JSONValue(trimmedVersion(request.version))}};
}

// Both ids go out exactly as given; unlike the version text above, they are not trimmed.
JSONValue::Object arguments(const SubmitRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("version_id"), JSONValue(request.versionID)},
            {QStringLiteral("build_id"), JSONValue(request.buildID)}};
}

// An empty status object still gives a ReleaseStatus, with every member at its fallback; none is
// kept for a status that is missing or not an object.
std::optional<ReleaseStatus> decodeStatus(const JSONValue &answer)
{
    const std::optional<JSONValue> found = answer.find(QStringLiteral("status"));
    if (!found || !found->isObject())
        return std::nullopt;
    const JSONValue &status = *found;
    ReleaseStatus out;
    out.step = textOf(status, QStringLiteral("step")).value_or(QString());
    out.nextStep = textOf(status, QStringLiteral("next_step")).value_or(QString());
    out.live = version(status, QStringLiteral("live"));
    out.next = version(status, QStringLiteral("next"));
    // A note needs its locale but not its text: without text it stays in the list with an empty
    // one.
    for (const JSONValue &element : status[QStringLiteral("release_notes")].arrayValue()) {
        const std::optional<QString> locale = textOf(element, QStringLiteral("locale"));
        if (locale)
            out.releaseNotes.append(
                {*locale, textOf(element, QStringLiteral("text")).value_or(QString())});
    }
    for (const JSONValue &element : status[QStringLiteral("blockers")].arrayValue()) {
        if (std::optional<QString> text = element.string())
            out.blockers.append(*text);
    }
    out.builds = builds(status, QStringLiteral("builds"));
    out.otherBuilds = builds(status, QStringLiteral("other_builds"));
    out.suggestedVersion = textOf(status, QStringLiteral("suggested_version")).value_or(QString());
    return out;
}

QString trimmedVersion(const QString &text)
{
    // Narrows [start, end) from both sides: for a space, "1.2" and a tab, start goes to 1 and end
    // from 5 to 4, and the 3 characters between are returned. Line breaks inside or at the ends
    // are kept.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    // The bound on start matters for blank text: the first loop has then already reached the end,
    // so this one stops at once and the result is empty.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace Orvane::ReleaseAPI
