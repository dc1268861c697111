#include "Errors/UserFacingError.h"

#include "Engine/EngineError.h"
#include "Secrets/IntegrationSecrets.h"
#include "Storage/Paths.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <initializer_list>
#include <system_error>

namespace Orvane {

namespace {

using Phrases = std::initializer_list<const char *>;

// ---- Presets ------------------------------------------------------------------------------

UserFacingError stopped()
{
    return {"Action stopped", "This action was stopped.",
            "Check any saved progress before starting again.", std::nullopt};
}

UserFacingError timeout()
{
    return {"Taking longer than expected", "The request took too long.",
            "Check the latest status before trying again; a submitted change may still be "
            "processing.",
            std::nullopt};
}

UserFacingError network()
{
    return {"Can't connect", "Orvane couldn't reach the service.",
            "Check your internet connection and try again. If you're online, the service may be "
            "temporarily unavailable.",
            std::nullopt};
}

UserFacingError engine()
{
    return {"Orvane needs to restart", "The app's background service stopped responding.",
            "Quit and reopen Orvane, then try again. If this keeps happening, contact support.",
            std::nullopt};
}

UserFacingError dataBusy()
{
    return {"Saved data is busy",
            "Another part of Orvane (a second copy of the app, Chat or a scheduled task) was "
            "saving at the same time.",
            "Wait a few seconds, then try again. If it keeps happening, quit every copy of Orvane "
            "and open just one. Your data is safe.",
            std::nullopt};
}

UserFacingError diskFull()
{
    return {"Your Mac is out of space", "There isn't enough disk space to save.",
            "Free up some disk space, then try again.", std::nullopt};
}

// The data folder as the user would type it, with the home folder as "~".
QString dataFolderForDisplay()
{
    const QString folder = Paths::dataDirectory();
    const QString home = QDir::homePath();
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

UserFacingError dataNotWritable()
{
    return {"Can't save your data", "Orvane isn't allowed to write to its data folder.",
            QStringLiteral("In the file manager, check the permissions of %1, then reopen Orvane.")
                .arg(dataFolderForDisplay()),
            std::nullopt};
}

UserFacingError dataDamaged()
{
    return {"Saved data can't be read", "A Orvane data file appears to be damaged.",
            "Don't delete it. Quit Orvane and contact support to restore a backup.", std::nullopt};
}

UserFacingError dataUpdate()
{
    return {"Couldn't update saved data",
            "Orvane couldn't convert your data for this version. Backups are kept.",
            "Reopen Orvane to retry. If it fails again, contact support before changing or "
            "deleting any app data.",
            std::nullopt};
}

// ---- Text helpers -------------------------------------------------------------------------

bool containsAny(const QString &text, Phrases phrases)
{
    for (const char *phrase : phrases) {
        if (text.contains(QString::fromUtf8(phrase)))
            return true;
    }
    return false;
}

// User-perceived characters, as the limits of these texts count them.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < limit; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

QRegularExpression pattern(const char *expression)
{
    return QRegularExpression(QString::fromUtf8(expression),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// Registered secret values and key-shaped tokens, for texts that are shown as they stand.
QString withoutSecrets(const QString &text)
{
    static const QRegularExpression prefixedKey =
        pattern("(?i)\\b(?:sk|pk|rk)[-_][A-Za-z0-9_\\-]+");
    static const QRegularExpression labelledSecret =
        pattern("(?i)\\b(bearer|token|api[_ -]?key|secret|password)\\b\\s*[=: ]\\s*\\S+");
    QString result = IntegrationSecrets::redact(text);
    result.replace(prefixedKey, QStringLiteral("[hidden]"));
    result.replace(labelledSecret, QStringLiteral("[hidden]"));
    return result;
}

std::optional<QString> cleaned(const QString &text)
{
    static const QRegularExpression lineBreak =
        pattern("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]");
    static const QRegularExpression link = pattern("https?://\\S+");
    // The home folders of both platforms, and the system's temporary and private folders.
    static const QRegularExpression userPath = pattern("/(?:Users|private|var|tmp|home|root)/\\S+");
    static const QRegularExpression markup = pattern("[{<].*$");

    QString line = IntegrationSecrets::redact(text).trimmed();
    line = line.section(lineBreak, 0, 0);
    line.replace(link, QStringLiteral("[link]"));
    line.replace(userPath, QStringLiteral("[file]"));
    line = withoutSecrets(line);
    line.remove(markup);
    line = line.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    return graphemePrefix(line, 200);
}

bool isGuidance(const QString &message)
{
    if (message.size() > 600 && graphemeCount(message) > 600)
        return false;
    const QString lower = message.toLower();
    // "/home/" and "/root/" are this platform's counterparts of "/users/".
    if (containsAny(lower, {"{",         "}",       "<html",     "<!doctype", "http://",
                            "https://",  "error:",  "exception", "stack",     "errno",
                            "sql",       "/users/", "/home/",    "/root/",    "api's",
                            "api key's", "bearer ", "api_key",   "token=",    "secret="}))
        return false;
    return containsAny(lower, {"try again", "check ", "choose ", "open ", "select ", "add ",
                               "connect ", "paste ", "review ", "retry", "contact support",
                               "create ", "fill in ", "search by name"});
}

// ---- The code table -----------------------------------------------------------------------

std::optional<UserFacingError> classified(const QString &code,
                                          const std::optional<QString> &operationID,
                                          const std::optional<QString> &detail)
{
    const auto row = [](const char *title, const char *why, const char *fix) {
        return UserFacingError{title, why, fix, std::nullopt};
    };
    if (code == "DATA_BUSY")
        return dataBusy();
    if (code == "DISK_FULL")
        return diskFull();
    if (code == "DATA_NOT_WRITABLE")
        return dataNotWritable();
    if (code == "DATA_DAMAGED")
        return dataDamaged();
    if (code == "DATA_UPDATE_FAILED")
        return dataUpdate();
    if (code == "REQUEST_TIMEOUT")
        return timeout();
    if (code == "CONNECTION_FAILED")
        return row("Connection interrupted", "The connection to the service dropped.",
                   "Check your internet connection, then try again. Before repeating a submitted "
                   "change, check its latest status; it may already have reached the service.");
    if (code == "RATE_LIMITED")
        return row("Too many requests", "The service is limiting requests right now.",
                   "Wait a few minutes, then try again.");
    if (code == "SERVICE_UNAVAILABLE")
        return row("Service temporarily unavailable", "The service couldn't respond right now.",
                   "Wait a few minutes, then try again. Check the latest status before repeating "
                   "a submitted change.");
    if (code == "AUTHENTICATION_REQUIRED")
        return row("Reconnect your account", "Your connection is no longer being accepted.",
                   "Check or replace the saved key in Integrations, then try again.");
    if (code == "ACCESS_DENIED")
        return row("Your account doesn't have access",
                   "The connected account isn't allowed to do this.",
                   "Check the connected account and its permissions in Integrations.");
    if (code == "APP_NOT_FOUND")
        return row("App not found", "Apple has no app with this ID in this country’s App Store.",
                   "Check the link, the app ID or the country.");
    if (code == "RESOURCE_NOT_FOUND")
        return row("This item is no longer available",
                   "It may have been removed or your account can no longer see it.",
                   "Refresh this screen and select the item again.");
    if (code == "REQUEST_TOO_LARGE")
        return row("Too much data in this request", "It exceeds the service's size limit.",
                   "Select fewer items or a shorter date range, then try again.");
    if (code == "STATE_CONFLICT")
        return row("Check the latest status",
                   "The item changed or isn't accepting this action in its current state.",
                   "Refresh and review its latest status before trying again.");
    if (code == "VALIDATION_FAILED")
        return row("Check your entries", "The service rejected some information.",
                   "Check the required fields and their limits before trying again.");
    if (code == "WRITE_OUTCOME_UNKNOWN")
        return row("Check whether the change was saved",
                   "The request may have reached the service. No automatic duplicate request was "
                   "sent.",
                   "Check the latest status before trying again.");
    if (code == "ACTION_CANCELLED")
        return stopped();
    if (code == "ACTION_FAILED") {
        static const QRegularExpression reference(QStringLiteral("^[A-Za-z0-9_.-]{1,160}$"));
        const QString support =
            operationID && reference.match(*operationID).hasMatch()
                ? QStringLiteral("Contact support with reference ") + *operationID + '.'
                : QStringLiteral("Contact support if the action keeps failing.");
        return UserFacingError{
            "This action needs attention", "Orvane hit an error it doesn't recognise yet.",
            QStringLiteral("Check the latest status before repeating a submitted change. ") +
                support,
            detail ? cleaned(*detail) : std::nullopt};
    }
    return std::nullopt;
}

// ---- Storage and AI tool failures ---------------------------------------------------------

std::optional<UserFacingError> local(const QString &context)
{
    if (containsAny(context,
                    {"enospc", "disk full", "disk is full", "no space left", "storage is full"}))
        return diskFull();
    if (containsAny(context, {"database is locked", "database table is locked", "database is busy",
                              "sqlite_busy", "sqlite_locked"}))
        return dataBusy();
    if (containsAny(context,
                    {"readonly database", "unable to open database", "eacces", "eperm:", "erofs"}))
        return dataNotWritable();
    if (containsAny(context,
                    {"disk image is malformed", "file is not a database", "disk i/o error"}))
        return dataDamaged();
    if (containsAny(context, {"migration", "could not migrate", "backup failed",
                              "updating its databases", "back up its database"}))
        return dataUpdate();
    return std::nullopt;
}

std::optional<UserFacingError> chat(const QString &context)
{
    const bool codex = context.contains(QLatin1String("codex"));
    const bool claude = !codex && context.contains(QLatin1String("claude"));
    const QString tool = codex    ? QStringLiteral("Codex")
                         : claude ? QStringLiteral("Claude Code")
                                  : QStringLiteral("Your AI tool");
    const auto row = [](const QString &title, const QString &why, const QString &fix) {
        return UserFacingError{title, why, fix, std::nullopt};
    };

    if (containsAny(context, {"research engine", "handshaking with mcp", "mcp server failed"}))
        return row("The AI couldn't reach Orvane",
                   tool + " couldn't start Orvane's research tools.",
                   "Open Integrations → AI Clients (MCP), test the connection, then start a new "
                   "chat. If the test fails, check that the complete Orvane app is installed.");
    if (containsAny(context, {"isn't signed in", "not logged in", "please log in"})) {
        const QString command = codex    ? QStringLiteral("run codex login")
                                : claude ? QStringLiteral("run claude and sign in")
                                         : QStringLiteral("sign in");
        return row(QStringLiteral("Sign in to ") +
                       (codex || claude ? tool : QStringLiteral("your AI tool")),
                   tool + " is signed out.",
                   "Open Terminal, " + command + ", then reopen Orvane and start a new chat.");
    }
    if (containsAny(context, {"isn't installed", "couldn't start codex", "couldn't start claude"}))
        return row(tool + " isn't available",
                   "Orvane couldn't find or start " + tool + " on this Mac.",
                   "Install it and sign in, then reopen Orvane, or choose another connection in "
                   "Settings → AI.");
    if (context.contains(QLatin1String("different or legacy ai selection")))
        return row("This chat used another AI",
                   "It was started with a different connection or model.",
                   "Start a new chat. This one's history is kept.");
    if (context.contains(QLatin1String("declined this request")))
        return row("The AI declined", "The AI model refused to answer this request.",
                   "Rephrase it and send it again.");
    if (context.contains(QLatin1String("answer was cut off")))
        return row("Answer cut off", "The reply reached the model's length limit.",
                   "Ask it to continue.");
    if (context.contains(QLatin1String("stopped after")) &&
        context.contains(QLatin1String("steps")))
        return row("Step limit reached", "This request needed more steps than one reply allows.",
                   "Say \"continue\", or ask a narrower question.");
    if (context.contains(QLatin1String("stopped without an answer")))
        return row("The AI stopped early", tool + " ended without sending an answer.",
                   "Send the request again. If it repeats, check the connection in Settings → AI.");
    if (containsAny(context, {"couldn't complete. try again, or pick another model", "invalid_json",
                              "-32602", "input validation error"}))
        return row("The AI sent an incomplete request",
                   "The model called a Orvane tool with missing or invalid details.",
                   "Send your request again, or pick another model in Settings → AI.");
    if (containsAny(context, {"cancelled by the user", "operation cancelled"}))
        return stopped();
    if (containsAny(context, {"batch identifier is already running",
                              "already exists. inspect get_operation"}))
        return row("Already running", "The same action was started twice.",
                   "Wait for the first one to finish, then check its result.");
    if (context.contains(QLatin1String("this app was removed")))
        return row("App was removed", "This app is no longer in Orvane.",
                   "Select another app in the sidebar.");
    if (context.contains(QLatin1String("failed without a reason")))
        return row("No reason was given", "The step failed but didn't report why.",
                   "Try again. If it repeats, reopen Orvane.");
    return std::nullopt;
}

// ---- The phrase chain ---------------------------------------------------------------------

UserFacingError phraseChain(const QString &message, const QString &context)
{
    static const QRegularExpression aiWords =
        pattern("\\bai\\b|openai|anthropic|gemini|codex|claude");
    static const QRegularExpression connectionReset =
        pattern("\\beconn(?:reset|refused|aborted)\\b");
    static const QRegularExpression expected = pattern("\\bexpected\\b");

    const bool aiContext = aiWords.match(context).hasMatch();
    const QString place =
        aiContext ? QStringLiteral("Settings → AI") : QStringLiteral("Integrations");
    std::optional<QString> service;
    for (const char *name : {"App Store Connect", "Apple Ads", "RevenueCat", "Superwall", "OpenAI",
                             "Anthropic", "Gemini", "Codex", "Claude"}) {
        if (context.contains(QString::fromUtf8(name).toLower())) {
            service = QString::fromUtf8(name);
            break;
        }
    }
    const auto status = [&](int code) {
        const QRegularExpression number(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(code));
        return number.match(context).hasMatch();
    };
    const auto row = [](const QString &title, const QString &why, const QString &fix,
                        std::optional<QString> detail = std::nullopt) {
        return UserFacingError{title, why, fix, std::move(detail)};
    };

    if (containsAny(context, {"isn't in your app store connect account",
                              "not in your app store connect account", "not owned",
                              "does not belong", "team owns"}))
        return row("App isn't in this account",
                   "We couldn't find this app in your connected Apple developer account.",
                   "Switch to the account that owns it in Integrations. To follow someone else's "
                   "app, add it as a competitor.");
    if (containsAny(context, {"user_approval_required", "explicit native user action",
                              "approval required", "requires approval"}))
        return row("Your approval is needed",
                   "Chat and scheduled tasks can't approve changes for you.",
                   "Open the proposed change, review it, and choose Apply to send it.");
    if (containsAny(context, {"workspace", "app context"}) &&
        containsAny(context, {"mismatch", "another app", "different app", "select", "required"}))
        return row("Choose the right app",
                   "This action belongs to a different app than the one selected.",
                   "Select that app in the sidebar, then try again.");
    if (containsAny(context,
                    {"not configured", "not_configured", "not connected", "isn't connected",
                     "missing credentials", "missing api key", "api key is missing"})) {
        if (aiContext)
            return row("Connect your AI provider", "No AI connection is set up for this.",
                       "Open Settings → AI and connect the provider you want to use, then try "
                       "again.");
        return row("Connect your account",
                   service.value_or(QStringLiteral("The account needed for this feature")) +
                       " isn't connected.",
                   "Open Integrations and connect " + service.value_or(QStringLiteral("it")) +
                       ", then try again.");
    }
    if (containsAny(context, {"quota", "insufficient_quota", "usage limit", "out of credits",
                              "spend limit", "billing", "payment required"}) ||
        status(402))
        return row("Account limit reached",
                   "Your provider says you're out of credits or over a usage limit.",
                   "Check your provider's credits and billing limits, then try again. For AI "
                   "requests, you can also choose another provider in Settings → AI.");
    if (containsAny(context, {"rate limit", "rate_limit", "too many requests"}) || status(429))
        return row("Too many requests", "The service is limiting requests right now.",
                   "Wait a few minutes, then try again.");
    if (containsAny(context, {"unauthorized", "authentication", "invalid api key",
                              "invalid credentials", "credentials rejected", "expired token",
                              "token has expired", "key was rejected", "revoked"}) ||
        status(401))
        return row("Reconnect your account",
                   service ? *service + " is no longer accepting your connection."
                           : QStringLiteral("Your connection is no longer being accepted."),
                   "Check or replace the saved key in " + place + ", then try again.");
    if (containsAny(context,
                    {"access denied", "forbidden", "permission", "not accessible", "no access"}) ||
        status(403))
        return row("Your account doesn't have access",
                   "The connected " +
                       (service ? *service + " account" : QStringLiteral("account")) +
                       " isn't allowed to do this.",
                   "Check that you've connected the right account with permission to use this "
                   "feature. Update it in " +
                       place + ".");
    if (containsAny(context,
                    {"timeout", "timed out", "took too long", "taking longer than expected"}))
        return timeout();
    if (containsAny(context, {"network", "offline", "internet", "enotfound", "fetch failed",
                              "could not resolve host", "can't reach", "couldn't reach",
                              "could not be reached"}) ||
        connectionReset.match(context).hasMatch())
        return network();
    if (containsAny(context,
                    {"engine stopped", "engine not found", "engine unavailable",
                     "engine is not available", "agent is not available", "engine protocol",
                     "epipe", "background service stopped", "spawn ", "enoent"}))
        return engine();
    if (containsAny(context, {"model_not_found", "model not found", "doesn't offer the model",
                              "can't use tools", "tools unsupported"}))
        return row("Choose another AI model",
                   "The selected model isn't available or doesn't support this feature.",
                   "Choose another model in Settings → AI.");
    if (containsAny(context, {"was not found", "not found in", "unavailable in this storefront",
                              "app_not_found"}))
        return row("App not found",
                   "The app may have been removed or may not be sold in this country.",
                   "Check the App Store link or app ID and the selected country.");
    if (status(404))
        return row("This item is no longer available",
                   "It may have been removed or your account can no longer see it.",
                   "Refresh this screen and select the item again.");
    if (containsAny(context, {"no editable version", "editable version", "new version first",
                              "not editable", "invalid_state", "state_error"}))
        return row("Create an editable app version",
                   "Apple doesn't accept this listing change in the app's current release state.",
                   "Open Releases and check whether you need a new version, then refresh the "
                   "listing before trying again.");
    if (containsAny(context, {"conflict", "stale", "changed since", "no longer matches"}) ||
        status(409))
        return row("The saved information has changed", "It was updated after this screen loaded.",
                   "Refresh this screen and review the latest information before trying again.");
    if (containsAny(context, {"sqlite", "database"}))
        return row("Couldn't open saved data", "Orvane couldn't read or write its data.",
                   "Quit and reopen Orvane. If this keeps happening, contact support before "
                   "changing or deleting any app data.",
                   cleaned(message));
    if (containsAny(context, {"keychain", "couldn't read or save keys"}))
        return row("Couldn't access your saved connection",
                   "Your Mac didn't give Orvane the saved key.",
                   "Check that Orvane can access your Mac's saved credentials, then reconnect the "
                   "account in Integrations.");
    if (containsAny(context, {"validation", "invalid input", "invalid_type", "invalid_string",
                              "too_small", "too_big", "required field"}) ||
        expected.match(context).hasMatch() || status(400) || status(422))
        return row("Check your entries",
                   "Some information is missing or isn't in the expected format.",
                   "Review the fields on this screen and try again.", cleaned(message));
    if (containsAny(context, {"overloaded", "service unavailable", "temporarily unavailable",
                              "internal server error", "bad gateway"}) ||
        status(500) || status(501) || status(502) || status(503) || status(504))
        return row("Service temporarily unavailable", "The service couldn't complete this request.",
                   "Wait a few minutes, then try again. Check the latest status before repeating a "
                   "submitted change.");
    if (context.contains(QLatin1String("this request couldn't be completed")))
        return row("Couldn't complete this action",
                   "The step failed and no specific reason was returned.",
                   "Check the latest status before trying again. If this keeps happening, contact "
                   "support so we can check the failed action.");
    // Already written for the user; shown as it stands, less any secret it quotes.
    if (isGuidance(message))
        return row("Couldn't complete this action", withoutSecrets(message), QString());
    return row("Couldn't complete this action",
               "The step failed with an error Orvane doesn't recognise yet.",
               "Try again. If this keeps happening, reopen Orvane or contact support. Check the "
               "latest status before repeating a submitted change.",
               cleaned(message));
}

bool isPermissionError(const std::error_code &code)
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

} // namespace

QString UserFacingError::message() const
{
    if (why.isEmpty())
        return fix;
    if (fix.isEmpty())
        return why;
    return why + QLatin1Char(' ') + fix;
}

UserFacingError UserFacingError::fromRaw(const QString &raw)
{
    const QString trimmed = raw.trimmed();

    std::optional<JSONValue> error;
    std::optional<JSONValue> top;
    QString message = trimmed;
    try {
        top = JSONValue::parse(trimmed);
        error = top->isObject() ? top->find(QStringLiteral("error")) : std::nullopt;
        if (error && (*error)["message"].string())
            message = *(*error)["message"].string();
        else if (error && error->string())
            message = *error->string();
        else if ((*top)["message"].string())
            message = *(*top)["message"].string();
    } catch (const JSONParseError &) {
        // Plain text: classified by its phrases.
    }

    const std::optional<QString> code = error ? (*error)["code"].string() : std::nullopt;
    if (code) {
        if (auto row =
                classified(*code, (*top)["operation_id"].string(), (*error)["detail"].string()))
            return *row;
    }

    const std::optional<QString> hint = error ? (*error)["hint"].string() : std::nullopt;
    const QString context = (message + QLatin1Char(' ') + code.value_or(QString()) +
                             QLatin1Char(' ') + hint.value_or(QString()))
                                .toLower();

    static const QString releasePrefix = QStringLiteral("Release blocked:");
    if (message.startsWith(releasePrefix)) {
        return {context.contains(QLatin1String("may have reached apple"))
                    ? QStringLiteral("Check the release status")
                    : QStringLiteral("Fix these release details"),
                withoutSecrets(message.mid(releasePrefix.size()).trimmed()), QString(),
                std::nullopt};
    }
    if (auto row = local(context))
        return *row;
    if (auto row = chat(context))
        return *row;
    return phraseChain(message, context);
}

UserFacingError UserFacingError::fromNetworkError(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::OperationCanceledError:
        return stopped();
    case QNetworkReply::TimeoutError:
        return timeout();
    default:
        return network();
    }
}

UserFacingError UserFacingError::from(const std::exception &error)
{
    // Tool errors go by their text below: a tool failure's text is the engine's error JSON.
    if (const auto *engineError = dynamic_cast<const EngineError *>(&error)) {
        switch (engineError->kind()) {
        case EngineError::Kind::ProtocolError:
        case EngineError::Kind::ProcessExited:
            return engine();
        case EngineError::Kind::Timeout:
            return timeout();
        case EngineError::Kind::Tool:
        case EngineError::Kind::ToolFailure:
            break;
        }
    }
    if (dynamic_cast<const CancellationError *>(&error))
        return stopped();
    // std::filesystem::filesystem_error is a system_error too.
    if (const auto *system = dynamic_cast<const std::system_error *>(&error);
        system && isPermissionError(system->code()))
        return {"Can't access this file", "macOS didn't let Orvane open or save this file.",
                "Choose a folder Orvane can access, or check the file's permissions in the file "
                "manager, then try again.",
                std::nullopt};
    if (const auto *own = dynamic_cast<const OrvaneError *>(&error))
        return fromRaw(own->description());
    return fromRaw(QString::fromUtf8(error.what()));
}

UserFacingError UserFacingError::from(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        return from(thrown);
    } catch (...) {
    }
    return fromRaw(QString());
}

} // namespace Orvane
