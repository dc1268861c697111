/*
 * Turns an error, whether a caught exception or the engine's raw text, into a title, a reason and
 * a next step that can be shown on screen. Typed errors are sorted by class and kind first; what
 * is left is reduced to its text and goes to fromRaw. There an exact engine code wins, then a
 * release prefix, then the first matching row of an ordered phrase table, then a text that already
 * reads as guidance, and last a general fallback. Both tables hold constant texts whose brace
 * marks are filled when a row is shown. fromRaw passes the error text it quotes through the
 * redaction helpers, while the describe functions return an error's own words as they are.
 */
#include "Errors/UserFacingError.h"

#include "Engine/EngineError.h"
#include "Secrets/Redactor.h"
#include "Storage/Paths.h"
#include "Support/CancellationToken.h"
#include "Support/FileSystemError.h"
#include "Support/JSONValue.h"
#include "Support/NetworkError.h"
#include "Support/OrvaneError.h"
#include "Support/UnicodeText.h"

#include <QDir>
#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <set>
#include <system_error>
#include <utility>

namespace Orvane {

namespace {

// The three texts of a row. "{name}" marks are filled in when the row is shown.
struct Texts {
    // The literals are read as UTF-8, since some hold characters such as "→". A mark needs a value
    // in the caller's Marks list or, for {dataFolder}, the one filled supplies; any other mark
    // would stay visible on screen.
    const char *title;
    const char *why;
    // forReading searches this text for whole sentences, so a reworded sentence about repeating or
    // checking a submitted change must be reworded in its list too.
    const char *fix;
};

// ---- Presets ------------------------------------------------------------------------------

constexpr Texts stopped{"Action stopped", "This action was stopped.",
                        "Check any saved progress before starting again."};
// Reached from the REQUEST_TIMEOUT code, the timeout phrases, a network timeout and the engine's
// own Timeout kind. The fix is word for word the first entry of forReading, which turns it into
// "Wait a moment, then try again." for a read.
constexpr Texts timeout{"Taking longer than expected", "The request took too long.",
                        "Check the latest status before trying again; a submitted change may "
                        "still be processing."};
constexpr Texts network{"Can't connect", "Orvane couldn't reach the service.",
                        "Check your internet connection and try again. If you're online, the "
                        "service may be temporarily unavailable."};
// The words of the window's own state when the engine's files are missing.
constexpr Texts reinstall{"Orvane needs to be reinstalled", "Some files needed to run Orvane are missing.",
                          "Reinstall the app. If this keeps happening, contact support."};
// Covers an engine that exited or broke its protocol, recognised either by the exception's kind or
// by phrases such as "epipe". An engine call that merely timed out gets the timeout preset
// instead.
constexpr Texts engine{
    "Orvane needs to restart", "The app's background service stopped responding.",
    "Quit and reopen Orvane, then try again. If this keeps happening, contact support."};
constexpr Texts dataBusy{
    "Saved data is busy",
    "Another part of Orvane (a second copy of the app, Chat or a scheduled task) was saving at "
    "the same time.",
    "Wait a few seconds, then try again. If it keeps happening, quit every copy of Orvane and "
    "open just one. Your data is safe."};
constexpr Texts diskFull{"Your computer is out of space", "There isn't enough disk space to save.",
                         "Free up some disk space, then try again."};
// The one preset with a mark. Callers pass no value for {dataFolder}; filled supplies it, so both
// tables can show this text without extra arguments.
constexpr Texts dataNotWritable{
    "Can't save your data", "Orvane isn't allowed to write to its data folder.",
    "In the file manager, check the permissions of {dataFolder}, then reopen Orvane."};
constexpr Texts dataDamaged{"Saved data can't be read", "A Orvane data file appears to be damaged.",
                            "Don't delete it. Quit Orvane and contact support to restore a "
                            "backup."};
constexpr Texts dataUpdate{"Couldn't update saved data",
                           "Orvane couldn't convert your data for this version. Backups are kept.",
                           "Reopen Orvane to retry. If it fails again, contact support before "
                           "changing or deleting any app data."};
// Chosen by exception type alone, in from, when a file or system error carries a permission
// number. The same failure known just by its text, such as "eacces", matches the phrase row for
// the data folder instead.
constexpr Texts cantAccessFile{"Can't access this file",
                               "Your computer didn't let Orvane open or save this file.",
                               "Choose a folder Orvane can access, or check the file's "
                               "permissions in the file manager, then try again."};
constexpr Texts tooManyRequests{"Too many requests", "The service is limiting requests right now.",
                                "Wait a few minutes, then try again."};
// Shared by the RESOURCE_NOT_FOUND code and the row for a bare 404. APP_NOT_FOUND has its own
// texts, because there the link, the ID or the country is what to check.
constexpr Texts itemGone{"This item is no longer available",
                         "It may have been removed or your account can no longer see it.",
                         "Refresh this screen and select the item again."};
// The end of fromRaw: no code, prefix or phrase matched and the message isn't guidance. The
// cleaned message goes along as detail; an empty error text ends here with no detail.
constexpr Texts unrecognised{"Couldn't complete this action",
                             "The step failed with an error Orvane doesn't recognise yet.",
                             "Try again. If this keeps happening, reopen Orvane or contact "
                             "support. Check the latest status before repeating a submitted "
                             "change."};

// ---- The code table: the engine's error codes, matched exactly ----------------------------

// What a code row adds to its texts: the support reference of a failed action, with the
// cleaned detail.
enum class CodeExtra { None, SupportReference };

// One engine code with its texts. The texts are held by value, so several codes can share a preset
// while others write theirs in place.
struct CodeRow {
    const char *code;
    Texts texts;
    // With None, classified shows the constant texts and leaves out the operation ID and the
    // detail, even when the engine sent them.
    CodeExtra extra = CodeExtra::None;
};

// Searched from the top with an exact, case-sensitive comparison, so a second row with the same
// code would never be reached. Otherwise the order matters just to tableCodes, which returns it. A
// code found here wins over the phrases: DISK_FULL gives the disk texts whatever its message says.
constexpr CodeRow codeTable[] = {
    {"DATA_BUSY", dataBusy},
    {"DISK_FULL", diskFull},
    {"DATA_NOT_WRITABLE", dataNotWritable},
    {"DATA_DAMAGED", dataDamaged},
    {"DATA_UPDATE_FAILED", dataUpdate},
    {"REQUEST_TIMEOUT", timeout},
    {"CONNECTION_FAILED",
     {"Connection interrupted", "The connection to the service dropped.",
      "Check your internet connection, then try again. Before repeating a submitted change, check "
      "its latest status; it may already have reached the service."}},
    {"RATE_LIMITED", tooManyRequests},
    {"SERVICE_UNAVAILABLE",
     {"Service temporarily unavailable", "The service couldn't respond right now.",
      "Wait a few minutes, then try again. Check the latest status before repeating a submitted "
      "change."}},
    {"AUTHENTICATION_REQUIRED",
     {"Reconnect your account", "Your connection is no longer being accepted.",
      "Check or replace the saved key in Integrations, then try again."}},
    {"ACCESS_DENIED",
     {"Your account doesn't have access", "The connected account isn't allowed to do this.",
      "Check the connected account and its permissions in Integrations."}},
    // The engine's own text names what to accept and where; the agreement is not a missing role.
    {"AGREEMENT_REQUIRED",
     {"Accept the new agreements",
      "App Store Connect is waiting for the Account Holder to accept new or renewed agreements.",
      "The Account Holder must sign in to App Store Connect, open Business and accept them; then "
      "try again."}},
    {"APP_NOT_FOUND",
     {"App not found", "Apple has no app with this ID in this country’s App Store.",
      "Check the link, the app ID or the country."}},
    {"RESOURCE_NOT_FOUND", itemGone},
    {"REQUEST_TOO_LARGE",
     {"Too much data in this request", "It exceeds the service's size limit.",
      "Select fewer items or a shorter date range, then try again."}},
    {"STATE_CONFLICT",
     {"Check the latest status",
      "The item changed or isn't accepting this action in its current state.",
      "Refresh and review its latest status before trying again."}},
    {"VALIDATION_FAILED",
     {"Check your entries", "The service rejected some information.",
      "Check the required fields and their limits before trying again."}},
    {"WRITE_OUTCOME_UNKNOWN",
     {"Check whether the change was saved",
      "The request may have reached the service. No automatic duplicate request was sent.",
      "Check the latest status before trying again."}},
    {"ACTION_CANCELLED", stopped},
    {"ACTION_FAILED",
     {"This action needs attention", "Orvane hit an error it doesn't recognise yet.",
      "Check the latest status before repeating a submitted change. {support}"},
     CodeExtra::SupportReference},
};

// ---- The phrase table: free texts by phrase, HTTP status and a few patterns ---------------

using Phrases = std::array<const char *, 12>;

// Lets one set of phrases lead to two answers: "not connected" points to Settings → AI when the
// text holds an AI word, and to Integrations when it doesn't.
enum class Context { Any, AI, NotAI };
// Patterns for words whose edges count, which a plain substring search can't respect: "expected"
// must match as a word of its own, but not inside "unexpected".
enum class Shape { None, ConnectionReset, ExpectedWord };

// A row matches when the context holds and the text contains one of `any` (and one of `also`
// when given), or names one of `statuses`, or matches `shape`.
struct PhraseRow {
    // Lower case, because the searched text is lowered first. Unused slots are null and end the
    // list, so a null must not stand before a phrase. The fields are set by designated
    // initialisers, which must follow the order of declaration here.
    Phrases any{};
    // A second condition that narrows broad phrases: "workspace" alone doesn't match its row,
    // "workspace mismatch" does. An empty list means no second condition. It applies to the
    // phrases, not to a match by status or shape.
    Phrases also{};
    // Unused slots are 0, which fromPhrases skips. The row for server errors fills all five, so
    // another status there needs a larger array.
    std::array<int, 5> statuses{};
    Shape shape = Shape::None;
    Context context = Context::Any;
    // Copied before use in fromPhrases, since the why and fix may be swapped for the two variants
    // below while the table stays constant.
    Texts texts{};
    // Used in place of the texts' own when the text names no known service.
    const char *whyWithoutService = nullptr;
    // Null keeps the normal fix. A row whose fix uses {service} needs this text, because that mark
    // is filled with an empty string when no service is named.
    const char *fixWithoutService = nullptr;
    // Adds the first line of the message, cleaned, as the result's detail. Rows without it drop
    // the raw message entirely.
    bool cleanedDetail = false;
};

// In order, first match: storage failures, AI tool failures, then the general phrase chain.
// Marks: {tool} (Codex, Claude Code or "Your AI tool"), {toolTitle} ("your AI tool" for the
// generic one), {command} (how to sign in), {service}, {place} (where the key is fixed).
const PhraseRow phraseTable[] = {
    // Storage failures.
    {.any = {"enospc", "disk full", "disk is full", "no space left", "storage is full"},
     .texts = diskFull},
    {.any = {"database is locked", "database table is locked", "database is busy", "sqlite_busy",
             "sqlite_locked"},
     .texts = dataBusy},
    {.any = {"readonly database", "unable to open database", "eacces", "eperm:", "erofs"},
     .texts = dataNotWritable},
    {.any = {"disk image is malformed", "file is not a database", "disk i/o error"},
     .texts = dataDamaged},
    {.any = {"migration", "could not migrate", "backup failed", "updating its databases",
             "back up its database"},
     .texts = dataUpdate},

    // AI tool failures.
    {.any = {"research engine", "handshaking with mcp", "mcp server failed"},
     .texts = {"The AI couldn't reach Orvane", "{tool} couldn't start Orvane's research tools.",
               "Open Integrations → AI Clients (MCP), test the connection, then start a new chat. "
               "If the test fails, check that the complete Orvane app is installed."}},
    {.any = {"isn't signed in", "not logged in", "please log in"},
     .texts = {"Sign in to {toolTitle}", "{tool} is signed out.",
               "Open a terminal, {command}, then reopen Orvane and start a new chat."}},
    {.any = {"isn't installed", "couldn't start codex", "couldn't start claude"},
     .texts = {"{tool} isn't available", "Orvane couldn't find or start {tool} on this computer.",
               "Install it and sign in, then reopen Orvane, or choose another connection in "
               "Settings → AI."}},
    {.any = {"different or legacy ai selection"},
     .texts = {"This chat used another AI", "It was started with a different connection or model.",
               "Start a new chat. This one's history is kept."}},
    {.any = {"declined this request"},
     .texts = {"The AI declined", "The AI model refused to answer this request.",
               "Rephrase it and send it again."}},
    {.any = {"answer was cut off"},
     .texts = {"Answer cut off", "The reply reached the model's length limit.",
               "Ask it to continue."}},
    {.any = {"stopped after"},
     .also = {"steps"},
     .texts = {"Step limit reached", "This request needed more steps than one reply allows.",
               "Say \"continue\", or ask a narrower question."}},
    {.any = {"stopped without an answer"},
     .texts = {"The AI stopped early", "{tool} ended without sending an answer.",
               "Send the request again. If it repeats, check the connection in Settings → AI."}},
    {.any = {"couldn't complete. try again, or pick another model", "invalid_json", "-32602",
             "input validation error"},
     .texts = {"The AI sent an incomplete request",
               "The model called a Orvane tool with missing or invalid details.",
               "Send your request again, or pick another model in Settings → AI."}},
    {.any = {"cancelled by the user", "operation cancelled"}, .texts = stopped},
    {.any = {"batch identifier is already running", "already exists. inspect get_operation"},
     .texts = {"Already running", "The same action was started twice.",
               "Wait for the first one to finish, then check its result."}},
    {.any = {"this app was removed"},
     .texts = {"App was removed", "This app is no longer in Orvane.",
               "Select another app in the sidebar."}},
    {.any = {"failed without a reason"},
     .texts = {"No reason was given", "The step failed but didn't report why.",
               "Try again. If it repeats, reopen Orvane."}},

    // The general phrase chain.
    {.any = {"isn't in your app store connect account", "not in your app store connect account",
             "not owned", "does not belong", "team owns"},
     .texts = {"App isn't in this account",
               "We couldn't find this app in your connected Apple developer account.",
               "Switch to the account that owns it in Integrations. To follow someone else's "
               "app, add it as a competitor."}},
    {.any = {"user_approval_required", "explicit native user action", "approval required",
             "requires approval"},
     .texts = {"Your approval is needed", "Chat and scheduled tasks can't approve changes for you.",
               "Open the proposed change, review it, and choose Apply to send it."}},
    {.any = {"workspace", "app context"},
     .also = {"mismatch", "another app", "different app", "select", "required"},
     .texts = {"Choose the right app",
               "This action belongs to a different app than the one selected.",
               "Select that app in the sidebar, then try again."}},
    {.any = {"not configured", "not_configured", "not connected", "isn't connected",
             "missing credentials", "missing api key", "api key is missing"},
     .context = Context::AI,
     .texts = {"Connect your AI provider", "No AI connection is set up for this.",
               "Open Settings → AI and connect the provider you want to use, then try again."}},
    {.any = {"not configured", "not_configured", "not connected", "isn't connected",
             "missing credentials", "missing api key", "api key is missing"},
     .context = Context::NotAI,
     .texts = {"Connect your account", "{service} isn't connected.",
               "Open Integrations and connect {service}, then try again."},
     .whyWithoutService = "The account needed for this feature isn't connected.",
     .fixWithoutService = "Open Integrations and connect it, then try again."},
    {.any = {"quota", "insufficient_quota", "usage limit", "out of credits", "spend limit",
             "billing", "payment required"},
     .statuses = {402},
     .texts = {"Account limit reached",
               "Your provider says you're out of credits or over a usage limit.",
               "Check your provider's credits and billing limits, then try again. For AI "
               "requests, you can also choose another provider in Settings → AI."}},
    {.any = {"rate limit", "rate_limit", "too many requests"},
     .statuses = {429},
     .texts = tooManyRequests},
    {.any = {"unauthorized", "authentication", "invalid api key", "invalid credentials",
             "credentials rejected", "expired token", "token has expired", "key was rejected",
             "revoked"},
     .statuses = {401},
     .texts = {"Reconnect your account", "{service} is no longer accepting your connection.",
               "Check or replace the saved key in {place}, then try again."},
     .whyWithoutService = "Your connection is no longer being accepted."},
    {.any = {"access denied", "forbidden", "permission", "not accessible", "no access"},
     .statuses = {403},
     .texts = {"Your account doesn't have access",
               "The connected {service} account isn't allowed to do this.",
               "Check that you've connected the right account with permission to use this "
               "feature. Update it in {place}."},
     .whyWithoutService = "The connected account isn't allowed to do this."},
    {.any = {"timeout", "timed out", "took too long", "taking longer than expected"},
     .texts = timeout},
    {.any = {"network", "offline", "internet", "enotfound", "fetch failed",
             "could not resolve host", "can't reach", "couldn't reach", "could not be reached"},
     .shape = Shape::ConnectionReset,
     .texts = network},
    {.any = {"engine stopped", "engine not found", "engine unavailable", "engine is not available",
             "agent is not available", "engine protocol", "epipe", "background service stopped",
             "spawn ", "enoent"},
     .texts = engine},
    {.any = {"model_not_found", "model not found", "doesn't offer the model", "can't use tools",
             "tools unsupported"},
     .texts = {"Choose another AI model",
               "The selected model isn't available or doesn't support this feature.",
               "Choose another model in Settings → AI."}},
    {.any = {"was not found", "not found in", "unavailable in this storefront", "app_not_found"},
     .texts = {"App not found", "The app may have been removed or may not be sold in this country.",
               "Check the App Store link or app ID and the selected country."}},
    {.statuses = {404}, .texts = itemGone},
    {.any = {"no editable version", "editable version", "new version first", "not editable",
             "invalid_state", "state_error"},
     .texts = {"Create an editable app version",
               "Apple doesn't accept this listing change in the app's current release state.",
               "Open Releases and check whether you need a new version, then refresh the "
               "listing before trying again."}},
    {.any = {"conflict", "stale", "changed since", "no longer matches"},
     .statuses = {409},
     .texts = {"The saved information has changed", "It was updated after this screen loaded.",
               "Refresh this screen and review the latest information before trying again."}},
    {.any = {"sqlite", "database"},
     .texts = {"Couldn't open saved data", "Orvane couldn't read or write its data.",
               "Quit and reopen Orvane. If this keeps happening, contact support before changing "
               "or deleting any app data."},
     .cleanedDetail = true},
    {.any = {"keychain", "couldn't read or save keys"},
     .texts = {"Couldn't access your saved connection",
               "Your computer didn't give Orvane the saved key.",
               "Check that Orvane can access your computer's saved credentials, then reconnect "
               "the account in Integrations."}},
    {.any = {"validation", "invalid input", "invalid_type", "invalid_string", "too_small",
             "too_big", "required field"},
     .statuses = {400, 422},
     .shape = Shape::ExpectedWord,
     .texts = {"Check your entries", "Some information is missing or isn't in the expected format.",
               "Review the fields on this screen and try again."},
     .cleanedDetail = true},
    {.any = {"overloaded", "service unavailable", "temporarily unavailable",
             "internal server error", "bad gateway"},
     .statuses = {500, 501, 502, 503, 504},
     .texts = {"Service temporarily unavailable", "The service couldn't complete this request.",
               "Wait a few minutes, then try again. Check the latest status before repeating a "
               "submitted change."}},
    {.any = {"this request couldn't be completed"},
     .texts = {"Couldn't complete this action",
               "The step failed and no specific reason was returned.",
               "Check the latest status before trying again. If this keeps happening, contact "
               "support so we can check the failed action."}},
};

// ---- Text helpers -------------------------------------------------------------------------

using Marks = std::initializer_list<std::pair<const char *, QString>>;

// The data folder as the user would type it, with the home folder as "~".
QString dataFolderForDisplay()
{
    // Read at display time, so the text names the folder Paths reports at that moment.
    const QString folder = Paths::dataDirectory();
    const QString home = QDir::homePath();
    // The slash keeps a neighbour with the same beginning apart: with home "/home/ann",
    // "/home/ann/data" becomes "~/data", while "/home/annex/data" stays whole. The equality test
    // covers a data folder that is the home folder itself, shown as "~".
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

// Replaces every mark of the list in turn, then {dataFolder}. Values are inserted as they are, and
// later replacements also run over them, so a value should hold no mark text of its own.
QString filled(const char *text, Marks marks)
{
    QString result = QString::fromUtf8(text);
    // Most texts have no mark; leaving here also saves looking up the data folder for them.
    if (!result.contains(QLatin1Char('{')))
        return result;
    for (const auto &[name, value] : marks)
        result.replace(QLatin1String(name), value);
    result.replace(QLatin1String("{dataFolder}"), dataFolderForDisplay());
    return result;
}

// The single way from a table row or preset to a result: all three texts go through filled, so a
// mark may stand in the title as well as in the why or the fix. The detail is passed on unchanged
// and must already be cleaned.
UserFacingError shown(const Texts &texts, Marks marks = {},
                      std::optional<QString> detail = std::nullopt)
{
    return {filled(texts.title, marks), filled(texts.why, marks), filled(texts.fix, marks),
            std::move(detail)};
}

// Case-sensitive, so callers pass lowered text. It stops at the first null, which makes an
// entirely empty list match nothing; rows with statuses alone rely on that.
bool containsAny(const QString &text, const Phrases &phrases)
{
    for (const char *phrase : phrases) {
        if (!phrase)
            break;
        if (text.contains(QString::fromUtf8(phrase)))
            return true;
    }
    return false;
}

// For lists written in braces at the call, as in isGuidance. It has no null check, since such a
// list holds just the phrases given.
bool containsAny(const QString &text, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (text.contains(QString::fromUtf8(phrase)))
            return true;
    }
    return false;
}

// Cuts by user-perceived characters, so an emoji or a letter with combining marks isn't split. The
// limit must be at least 1, as the end of the last kept character is read at limit - 1.
QString graphemePrefix(const QString &text, qsizetype limit)
{
    // A grapheme takes at least one UTF-16 unit, so a text no longer than the limit in units can't
    // exceed it in graphemes and needs no segmentation.
    if (text.size() <= limit)
        return text;
    const std::vector<qsizetype> ends = UnicodeText::graphemeEnds(text);
    if (qsizetype(ends.size()) <= limit)
        return text;
    return text.left(ends[size_t(limit - 1)]);
}

// Unicode properties make \b, \s and \w follow letters and spaces beyond ASCII. Matching stays
// case-sensitive unless the expression itself starts with (?i), so the patterns without it expect
// lowered text where they hold words.
QRegularExpression pattern(const char *expression)
{
    return QRegularExpression(QString::fromUtf8(expression),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// For texts shown as they stand: registered values and credential shapes first, then the
// prefixed and labelled secrets of error texts as "[hidden]", then any key shape still left.
QString withoutSecrets(const QString &text)
{
    // Hides the whole key with its prefix: "sk-abc123" becomes "[hidden]". The patterns are
    // thread_local, so each thread compiles its own copy once and reuses it.
    thread_local const QRegularExpression prefixedKey =
        pattern("(?i)\\b(?:sk|pk|rk)[-_][A-Za-z0-9_\\-]+");
    // The label goes together with its value: "token=abc" becomes "[hidden]". A space counts as
    // separator because of forms like "Bearer abc", so in ordinary prose the word after a label is
    // hidden as well: "password reset" becomes "[hidden]".
    thread_local const QRegularExpression labelledSecret =
        pattern("(?i)\\b(bearer|token|api[_ -]?key|secret|password)\\b\\s*[=: ]\\s*\\S+");
    QString result = Redactor::redactCredentials(text);
    result.replace(prefixedKey, QStringLiteral("[hidden]"));
    result.replace(labelledSecret, QStringLiteral("[hidden]"));
    return Redactor::redact(result);
}

// Makes a short, single-line detail from raw error text: secrets out, links and user paths
// replaced, anything from the first brace or angle bracket dropped. For example, "Failed at
// /home/ann/x.db {...}" becomes "Failed at [file]". Gives nullopt when nothing readable is left,
// so no empty detail is shown.
std::optional<QString> cleaned(const QString &text)
{
    thread_local const QRegularExpression lineBreak =
        pattern("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]");
    thread_local const QRegularExpression link = pattern("https?://\\S+");
    // The home folders of both platforms, and the system's temporary and private folders.
    thread_local const QRegularExpression userPath =
        pattern("/(?:Users|private|var|tmp|home|root)/\\S+");
    // Runs to the end of the line, which is enough since just one line is left by then. The
    // placeholders use square brackets, so this pattern doesn't cut them away.
    thread_local const QRegularExpression markup = pattern("[{<].*$");

    // Before the first line is taken, so a secret spread over lines goes whole.
    QString line = Redactor::redactCredentials(text).trimmed();
    // Keeps the part before the first line break. The trim above it matters: a text that begins
    // with a blank line would otherwise give an empty first line.
    line = line.section(lineBreak, 0, 0);
    line.replace(link, QStringLiteral("[link]"));
    line.replace(userPath, QStringLiteral("[file]"));
    line = withoutSecrets(line);
    line.remove(markup);
    line = line.trimmed();
    // A text that starts with "{" or "<", such as a JSON body or an HTML page, is removed
    // completely by the markup step and ends here.
    if (line.isEmpty())
        return std::nullopt;
    return graphemePrefix(line, 200);
}

// Decides whether an unmatched message may be shown as the explanation itself. It must be of
// moderate length, hold no technical sign such as a brace, a link or a path, and tell the user to
// do something. "Choose a shorter name." passes; "Checked 3 rows." doesn't, as "check " needs the
// space.
bool isGuidance(const QString &message)
{
    // The unit count is tested first because it is cheap; graphemes are counted just for texts
    // above 600 units, which may still be within 600 characters as the user sees them.
    if (message.size() > 600 && UnicodeText::graphemeCount(message) > 600)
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

// ---- The lookups --------------------------------------------------------------------------

std::optional<UserFacingError> classified(const QString &code,
                                          const std::optional<QString> &operationID,
                                          const std::optional<QString> &detail)
{
    // A code outside the table gives nullopt, and fromRaw goes on with the phrases, where the code
    // still counts as part of the searched text.
    for (const CodeRow &row : codeTable) {
        if (code != QLatin1String(row.code))
            continue;
        if (row.extra == CodeExtra::None)
            return shown(row.texts);
        // The ID comes from the error's JSON and is placed in a sentence for the user, so it must
        // be 1 to 160 plain characters. The allowed set has no braces, so it can't form a mark for
        // filled.
        static const QRegularExpression reference(QStringLiteral("^[A-Za-z0-9_.-]{1,160}$"));
        // "op-42" gives "Contact support with reference op-42."; a missing ID, or one that fails
        // the pattern, gives the general sentence. The {support} mark is filled in both cases.
        const QString support =
            operationID && reference.match(*operationID).hasMatch()
                ? QStringLiteral("Contact support with reference ") + *operationID + '.'
                : QStringLiteral("Contact support if the action keeps failing.");
        return shown(row.texts, {{"{support}", support}}, detail ? cleaned(*detail) : std::nullopt);
    }
    return std::nullopt;
}

// The HTTP statuses the context names as statuses: a number written after "HTTP" or
// "status", after a word that reports an answer ("error", "returned" …) when no other word
// follows, in parentheses on its own, or before its reason phrase ("502 bad gateway"); and a
// numeric error code. A count such as "500 characters" names no status.
std::set<int> statusNumbers(const QString &context, const std::optional<QString> &code)
{
    // Three digits from 400 to 599 with no digit on either side, so "1500" and "5000" yield no
    // candidate. The checks below then decide whether the number is meant as a status.
    thread_local const QRegularExpression candidate = pattern("(?<![0-9])([45][0-9]{2})(?![0-9])");
    // The closing $ ties the words to the number that follows the tested part. It accepts "http
    // 500", "http/1.1 503", "status code: 404" and "status (404".
    thread_local const QRegularExpression namedBefore =
        pattern("(?:\\bhttps?(?:/[0-9.]+)?|\\bstatus(?:[ _]?code)?)\\s*[:=#(]?\\s*$");
    // Weaker evidence than the pattern above, so it counts only when no word follows: "returned a
    // 500" is a status, "returned 500 characters" isn't.
    thread_local const QRegularExpression reportedBefore =
        pattern("(?:\\berror|\\bcode|\\breturned|\\bresponded(?: with)?|\\bresponse|\\bfailed "
                "with|\\bgot|\\breceived)\\s*[:=#]?\\s*(?:an? )?$");
    thread_local const QRegularExpression openedBefore = pattern("\\(\\s*$");
    thread_local const QRegularExpression closedAfter = pattern("^\\s*\\)");
    // Tests for a to z alone, which relies on the context having been lowered by fromRaw.
    thread_local const QRegularExpression wordAfter = pattern("^\\s*[a-z]");
    // Drops the spaces and one dash or colon after the number, so "502: bad gateway" and "502 -
    // bad gateway" both leave a text that starts with the reason.
    thread_local const QRegularExpression separatorAfter = pattern("^\\s*[-:]?\\s*");
    // Compared as prefixes of the text after the number, so "unprocessable" covers longer forms of
    // that reason. The number must agree as well: "500 not found" gains nothing from this list.
    static const std::pair<int, const char *> reasons[] = {
        {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"},
        {403, "forbidden"}, {404, "not found"}, {409, "conflict"}, {422, "unprocessable"},
        {429, "too many requests"}, {500, "internal server error"}, {501, "not implemented"},
        {502, "bad gateway"}, {503, "service unavailable"}, {504, "gateway timeout"},
    };

    std::set<int> statuses;
    if (code) {
        bool numeric = false;
        // Taken without a range check. A code like "429" becomes a status directly; a number that
        // is no HTTP status, such as -32602, also enters the set but equals no status in the
        // table.
        const int value = code->trimmed().toInt(&numeric);
        if (numeric)
            statuses.insert(value);
    }
    for (auto it = candidate.globalMatch(context); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const int number = found.captured(1).toInt();
        // The number is judged by its surroundings on both sides. For "error: 502 bad gateway" the
        // part before is "error: " and the part after is " bad gateway": a word follows, so the
        // reporting word alone wouldn't count, but the reason phrase matches and 502 is kept.
        const QString before = context.left(found.capturedStart(1));
        const QString after = context.mid(found.capturedEnd(1));
        const QString phrase = QString(after).remove(separatorAfter);
        bool reasonFollows = false;
        for (const auto &[status, reason] : reasons)
            reasonFollows = reasonFollows || (status == number && phrase.startsWith(QLatin1String(reason)));
        if (reasonFollows || namedBefore.match(before).hasMatch() ||
            (reportedBefore.match(before).hasMatch() && !wordAfter.match(after).hasMatch()) ||
            (openedBefore.match(before).hasMatch() && closedAfter.match(after).hasMatch()))
            statuses.insert(number);
    }
    return statuses;
}

// The context is the lowered search text; the message keeps its original case and serves just as
// the source of the detail. Gives nullopt when no row matches, so fromRaw can try the remaining
// steps.
std::optional<UserFacingError> fromPhrases(const QString &message, const QString &context,
                                           const std::optional<QString> &code)
{
    // "ai" must be a whole word, or "failed" and "again" would make almost any error an AI one.
    // The product names match anywhere, also inside longer identifiers.
    thread_local const QRegularExpression aiWords =
        pattern("\\bai\\b|openai|anthropic|gemini|codex|claude");
    thread_local const QRegularExpression connectionReset =
        pattern("\\beconn(?:reset|refused|aborted)\\b");
    thread_local const QRegularExpression expectedWord = pattern("\\bexpected\\b");

    const bool aiContext = aiWords.match(context).hasMatch();
    const std::set<int> statuses = statusNumbers(context, code);
    std::optional<QString> service;
    // The order of this list decides, not the order in the text: a message that names both
    // Superwall and RevenueCat is worded for RevenueCat. The names are lowered for the search and
    // shown in the spelling given here.
    for (const char *name : {"App Store Connect", "Apple Ads", "RevenueCat", "Superwall", "OpenAI",
                             "Anthropic", "Gemini", "Codex", "Claude"}) {
        if (context.contains(QString::fromUtf8(name).toLower())) {
            service = QString::fromUtf8(name);
            break;
        }
    }
    // Codex takes precedence when both tools are named. This choice is separate from the service
    // above, so a text with "openai" and "codex" has OpenAI as service and Codex as tool.
    const bool codex = context.contains(QLatin1String("codex"));
    const bool claude = !codex && context.contains(QLatin1String("claude"));
    const QString tool = codex    ? QStringLiteral("Codex")
                         : claude ? QStringLiteral("Claude Code")
                                  : QStringLiteral("Your AI tool");
    // Marks is an initializer_list and doesn't own its pairs; they live as long as this variable.
    // Returning or storing such a list beyond the function would leave it pointing at destroyed
    // strings.
    const Marks marks = {
        {"{toolTitle}", codex || claude ? tool : QStringLiteral("your AI tool")},
        {"{tool}", tool},
        {"{command}", codex    ? QStringLiteral("run codex login")
                      : claude ? QStringLiteral("run claude and sign in")
                               : QStringLiteral("sign in")},
        {"{service}", service.value_or(QString())},
        {"{place}", aiContext ? QStringLiteral("Settings → AI") : QStringLiteral("Integrations")},
    };

    // The first match ends the search, so narrow rows must stay above broad ones. "database is
    // locked" reaches the busy row because that stands before the general "database" row, and
    // "HTTP 404: app was not found" gets the app texts before the row for status 404 is tried.
    for (const PhraseRow &row : phraseTable) {
        if ((row.context == Context::AI && !aiContext) ||
            (row.context == Context::NotAI && aiContext))
            continue;
        bool matches =
            containsAny(context, row.any) && (!row.also[0] || containsAny(context, row.also));
        // Skipping 0 is needed because unused slots hold it: an error code "0" puts 0 into the set
        // and would otherwise match the very first row.
        for (int status : row.statuses)
            matches = matches || (status != 0 && statuses.contains(status));
        matches =
            matches ||
            (row.shape == Shape::ConnectionReset && connectionReset.match(context).hasMatch()) ||
            (row.shape == Shape::ExpectedWord && expectedWord.match(context).hasMatch());
        if (!matches)
            continue;
        // A copy of three pointers; the table row itself is const and is shared by later calls.
        Texts texts = row.texts;
        if (!service) {
            texts.why = row.whyWithoutService ? row.whyWithoutService : texts.why;
            texts.fix = row.fixWithoutService ? row.fixWithoutService : texts.fix;
        }
        // The detail is built from the message rather than the context, which is lowered and has
        // the code and hint appended.
        return shown(texts, marks, row.cleanedDetail ? cleaned(message) : std::nullopt);
    }
    return std::nullopt;
}

// Comparing with std::errc goes through the portable error condition, so codes of the system
// category match as well as generic ones.
bool isPermissionError(const std::error_code &code)
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

} // namespace

// Joins why and fix with a space and leaves the title out. With one of them empty, the other
// stands alone without a stray space; with both empty the result is empty, which ownTextOrMessage
// replaces with the title.
QString UserFacingError::message() const
{
    if (why.isEmpty())
        return fix;
    if (fix.isEmpty())
        return why;
    return why + QLatin1Char(' ') + fix;
}

// Returns a copy for failures of a read, where nothing was submitted and advice about repeating a
// change would mislead. Just the fix is altered, by exact sentence; a fix without any of these
// sentences is merely trimmed.
UserFacingError UserFacingError::forReading() const
{
    // Each write-only piece of advice and what a read says in its place; whole sentences, so
    // the rest of a fix reads as it did.
    static const std::pair<const char *, const char *> writeAdvice[] = {
        {"Check the latest status before trying again; a submitted change may still be "
         "processing.",
         "Wait a moment, then try again."},
        {" Before repeating a submitted change, check its latest status; it may already have "
         "reached the service.",
         ""},
        {" Check the latest status before repeating a submitted change.", ""},
        {"Check the latest status before repeating a submitted change.", "Try again."},
    };
    UserFacingError read = *this;
    // The entry with a leading space must run before its twin without one. "Wait a few minutes,
    // then try again. Check the latest status …" simply loses its last sentence, whereas the
    // ACTION_FAILED fix, which begins with that sentence, becomes "Try again. Contact support …".
    // In the other order the first would end in a second "Try again."
    for (const auto &[write, instead] : writeAdvice)
        read.fix.replace(QString::fromUtf8(write), QString::fromUtf8(instead));
    read.fix = read.fix.trimmed();
    return read;
}

QStringList UserFacingError::tableCodes()
{
    QStringList codes;
    for (const CodeRow &row : codeTable)
        codes.append(QString::fromLatin1(row.code));
    return codes;
}

// Accepts either the engine's JSON or plain text. The steps run from the most exact evidence to
// the vaguest, and each one that finds an answer returns at once, so moving a step changes which
// wording wins.
UserFacingError UserFacingError::fromRaw(const QString &raw)
{
    const QString trimmed = raw.trimmed();

    std::optional<JSONValue> error;
    std::optional<JSONValue> top;
    // Stays the whole trimmed text if parsing fails or the JSON has none of the message fields
    // tried below.
    QString message = trimmed;
    try {
        top = JSONValue::parse(trimmed);
        error = top->isObject() ? top->find(QStringLiteral("error")) : std::nullopt;
        // Three shapes are tried in order: an error object with a message, an error that is itself
        // a string, and a message at the top level. {"error":"offline"} therefore yields
        // "offline".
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
        // Reading top is valid here because code comes from error, and error is set only after top
        // has been parsed. The operation ID sits at the top level, the detail inside the error
        // object.
        if (auto row =
                classified(*code, (*top)["operation_id"].string(), (*error)["detail"].string()))
            return *row;
    }

    const std::optional<QString> hint = error ? (*error)["hint"].string() : std::nullopt;
    // Code and hint join the message so that codes missing from the code table can still match as
    // phrases: "INVALID_STATE" is lowered to "invalid_state", which a phrase row lists. The spaces
    // keep the parts from running together into false words.
    const QString context = (message + QLatin1Char(' ') + code.value_or(QString()) +
                             QLatin1Char(' ') + hint.value_or(QString()))
                                .toLower();

    static const QString releasePrefix = QStringLiteral("Release blocked:");
    // Tested before the phrases, because the reasons after this prefix may contain words such as
    // "permission" that would select a general row. "Release blocked: Add a build." becomes the
    // why "Add a build." with an empty fix. The title depends on whether the text says the request
    // may have reached Apple.
    if (message.startsWith(releasePrefix)) {
        return {context.contains(QLatin1String("may have reached apple"))
                    ? QStringLiteral("Check the release status")
                    : QStringLiteral("Fix these release details"),
                withoutSecrets(message.mid(releasePrefix.size()).trimmed()), QString(),
                std::nullopt};
    }
    // Comes before the guidance test, so a known problem gets its table wording even when the
    // message itself already contains advice.
    if (auto row = fromPhrases(message, context, code))
        return *row;
    // Already written for the user; shown as it stands, less any secret it quotes.
    if (isGuidance(message))
        return {QStringLiteral("Couldn't complete this action"), withoutSecrets(message), QString(),
                std::nullopt};
    return shown(unrecognised, {}, cleaned(message));
}

// Like fromRaw, except that a VALIDATION_FAILED error shows the engine's own reason and hint under
// the table's title. It suits places where the user needs to know which entry was refused.
UserFacingError UserFacingError::fromRawWithReason(const QString &raw)
{
    // Worked out first, so each early return and a failed parse can hand back the ordinary
    // wording.
    UserFacingError words = fromRaw(raw);
    try {
        const JSONValue top = JSONValue::parse(raw.trimmed());
        const std::optional<JSONValue> error = top.isObject() ? top.find(QStringLiteral("error")) : std::nullopt;
        // A missing code is an empty optional, which is unequal to the string, so it leaves here
        // too. The test for an object keeps an error given as a bare string on the ordinary path.
        if (!error || !error->isObject() || (*error)["code"].string() != QStringLiteral("VALIDATION_FAILED"))
            return words;
        const QString reason = (*error)["message"].string().value_or(QString()).trimmed();
        if (reason.isEmpty())
            return words;
        // These two texts skip cleaned and keep their full length, so secrets have to be removed
        // here.
        words.why = withoutSecrets(reason);
        // Without a hint the fix is empty rather than the table's, and message() then gives the
        // reason alone.
        words.fix = withoutSecrets((*error)["hint"].string().value_or(QString()).trimmed());
        words.detail.reset();
    } catch (const JSONParseError &) {
        // Plain text: worded as it is.
    }
    return words;
}

// False just for the listed codes, whose cause lies in the request, the account or the missing
// item and stays the same on a plain repeat. An unlisted code, an error without a code and plain
// text all give true; a plain "HTTP 403" is thus still offered a retry.
bool UserFacingError::retryCanHelp(const QString &raw)
{
    static const std::set<QString> standing{
        QStringLiteral("VALIDATION_FAILED"),  QStringLiteral("APP_NOT_FOUND"),
        QStringLiteral("RESOURCE_NOT_FOUND"), QStringLiteral("ACCESS_DENIED"),
        QStringLiteral("AGREEMENT_REQUIRED"), QStringLiteral("AUTHENTICATION_REQUIRED"),
        QStringLiteral("REQUEST_TOO_LARGE"),
    };
    try {
        const JSONValue top = JSONValue::parse(raw.trimmed());
        const std::optional<JSONValue> error = top.isObject() ? top.find(QStringLiteral("error")) : std::nullopt;
        // The initialiser is the optional itself, so the branch runs for any code present, even an
        // empty string, which isn't in the set and gives true.
        if (const std::optional<QString> code = error ? (*error)["code"].string() : std::nullopt)
            return !standing.contains(*code);
    } catch (const JSONParseError &) {
        // Plain text names no code: a retry is worth offering.
    }
    return true;
}

// Cancellation, timeout and a missing module have their own wording; the default gives every other
// network failure the connection preset.
UserFacingError UserFacingError::fromNetworkError(NetworkFailure code)
{
    switch (code) {
    case NetworkFailure::OperationCanceledError:
        return shown(stopped);
    case NetworkFailure::TimeoutError:
        return shown(timeout);
    case NetworkFailure::ModuleUnavailable:
        return shown(reinstall);
    default:
        return shown(network);
    }
}

// Tests run from specific types to general ones. The OrvaneError and what() ends classify by text,
// so a new error class with a wording of its own must be tested before them.
UserFacingError UserFacingError::from(const std::exception &error)
{
    // Tool errors go by their text below: a tool failure's text is the engine's error JSON.
    if (const auto *engineError = dynamic_cast<const EngineError *>(&error)) {
        // A switch without a default, so a compiler that warns about unhandled enumerators can
        // point here when a kind is added. The two tool kinds leave the switch and go on to the
        // tests below.
        switch (engineError->kind()) {
        case EngineError::Kind::ProtocolError:
        case EngineError::Kind::ProcessExited:
            return shown(engine);
        case EngineError::Kind::Timeout:
            return shown(timeout);
        case EngineError::Kind::Tool:
        case EngineError::Kind::ToolFailure:
            break;
        }
    }
    if (dynamic_cast<const CancellationError *>(&error))
        return shown(stopped);
    // A missing module with a description keeps that text as the why, between the reinstall title
    // and a short fix. With an empty description it falls to fromNetworkError, whose reinstall
    // preset has all three texts.
    if (const auto *load = dynamic_cast<const NetworkError *>(&error)) {
        // Its text names the module to reinstall, and no path.
        if (load->code() == NetworkFailure::ModuleUnavailable && !load->description().isEmpty())
            return {QString::fromUtf8(reinstall.title), load->description(),
                    QStringLiteral("If this keeps happening, contact support."), std::nullopt};
        return fromNetworkError(load->code());
    }
    // Our own file errors by their error number, whatever their text says.
    if (const auto *file = dynamic_cast<const FileSystemError *>(&error);
        file && file->isPermissionDenied())
        return shown(cantAccessFile);
    // std::filesystem::filesystem_error is a system_error too.
    if (const auto *system = dynamic_cast<const std::system_error *>(&error);
        system && isPermissionError(system->code()))
        return shown(cantAccessFile);
    // The description is preferred to what() for the application's own errors, since fromRaw reads
    // QString text and no conversion is needed.
    if (const auto *own = dynamic_cast<const OrvaneError *>(&error))
        return fromRaw(own->description());
    // File and system errors without a permission number can end here as well: a what() text
    // containing "No space left on device" is lowered and then matches the disk-full row.
    return fromRaw(QString::fromUtf8(error.what()));
}

// The error's own text with no table lookup and no cleaning, unlike from, which words it for the
// user.
QString UserFacingError::describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const OrvaneError *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

QString UserFacingError::describe(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the way to get the typed error back out of the pointer. The null test must
        // stay, as rethrowing a null exception_ptr is undefined behaviour.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return describe(error);
    } catch (...) {
    }
    // Reached for a null pointer and for a thrown value that isn't a std::exception.
    return QStringLiteral("Something went wrong.");
}

// Prefers the message and hint of a tool failure over its general text: "Name is taken." with the
// hint "Pick another." gives "Name is taken. Pick another." All else goes to describe.
QString UserFacingError::ownWords(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        if (error.kind() == EngineError::Kind::ToolFailure) {
            const std::optional<QString> &hint = error.hint();
            return hint && !hint->isEmpty() ? error.message() + u' ' + *hint : error.message();
        }
    } catch (...) {
    }
    // The handlers above swallow the exception, but the pointer still holds it, so describe can
    // rethrow it a second time. Engine errors of other kinds arrive here too.
    return describe(failure);
}

// For a single line of text: an OrvaneError's own description if it has one, otherwise the worded
// message. An empty description must not be returned, or the user would see a blank line.
QString UserFacingError::ownTextOrMessage(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const OrvaneError &error) {
        if (!error.description().isEmpty())
            return error.description();
    } catch (...) {
    }
    const UserFacingError words = from(failure);
    // The title is the last resort for a wording whose why and fix are both empty.
    return words.message().isEmpty() ? words.title : words.message();
}

// Unpacks the pointer and passes a std::exception to the overload above, where dynamic_cast still
// sees its real type because it is caught by reference.
UserFacingError UserFacingError::from(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        return from(thrown);
    } catch (...) {
    }
    // A null pointer or a foreign thrown type has no text to go by; the empty string matches no
    // row, so the result is the general fallback.
    return fromRaw(QString());
}

} // namespace Orvane
