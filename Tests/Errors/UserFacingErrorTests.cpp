#include "Engine/EngineError.h"
#include "Errors/UserFacingError.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/PrivateFile.h"
#include "Secrets/SecretStore.h"
#include "Storage/AppWorkspace.h"
#include "Storage/DatabaseBackup.h"
#include "Storage/UserDefaults.h"
#include "Support/CancellationToken.h"
#include "Support/FileSystemError.h"
#include "Support/JSONValue.h"
#include "Support/NetworkError.h"
#include "Support/OrvaneError.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

using Orvane::AppWorkspace;
using Orvane::CancellationError;
using Orvane::DatabaseBackup;
using Orvane::EngineError;
using Orvane::FileSystemError;
using Orvane::IntegrationSecrets;
using Orvane::JSONValue;
using Orvane::NetworkError;
using Orvane::NetworkFailure;
using Orvane::OrvaneError;
using Orvane::PrivateFile;
using Orvane::SecretStore;
using Orvane::UserDefaults;
using Orvane::UserFacingError;
using Orvane::Testing::ScopedEnv;
using Orvane::Testing::TempDir;

namespace {

const QString unknownWhy =
    QStringLiteral("The step failed with an error Orvane doesn't recognise yet.");
const QString unknownFix = QStringLiteral(
    "Try again. If this keeps happening, reopen Orvane or contact support. Check the latest "
    "status before repeating a submitted change.");

std::string show(const UserFacingError &error)
{
    return (error.title + " | " + error.why + " | " + error.fix + " | " +
            error.detail.value_or(QStringLiteral("<none>")))
        .toStdString();
}

// Engine error JSON by code, free texts by phrase and status, in full.
TEST(UserFacingError, ClassifiesRawTexts)
{
    struct Case {
        const char *raw;
        UserFacingError expected;
    };
    const Case cases[] = {
        {"", {"Couldn't complete this action", unknownWhy, unknownFix, std::nullopt}},
        {"  \n ", {"Couldn't complete this action", unknownWhy, unknownFix, std::nullopt}},
        // The code table wins over the message's phrases.
        {R"({"error":{"code":"RATE_LIMITED","message":"database is locked"}})",
         {"Too many requests", "The service is limiting requests right now.",
          "Wait a few minutes, then try again.", std::nullopt}},
        {R"({"error":{"code":"APP_NOT_FOUND","message":"x"}})",
         {"App not found", "Apple has no app with this ID in this country’s App Store.",
          "Check the link, the app ID or the country.", std::nullopt}},
        // An agreement to accept is not a missing role: never the permissions advice.
        {R"({"error":{"code":"AGREEMENT_REQUIRED","message":"x"}})",
         {"Accept the new agreements",
          "App Store Connect is waiting for the Account Holder to accept new or renewed "
          "agreements.",
          "The Account Holder must sign in to App Store Connect, open Business and accept them; "
          "then try again.",
          std::nullopt}},
        {R"({"error":{"code":"DATA_BUSY","message":"x"}})",
         {"Saved data is busy",
          "Another part of Orvane (a second copy of the app, Chat or a scheduled task) was saving "
          "at the same time.",
          "Wait a few seconds, then try again. If it keeps happening, quit every copy of Orvane "
          "and "
          "open just one. Your data is safe.",
          std::nullopt}},
        {R"({"error":{"code":"ACTION_FAILED","message":"boom","detail":"at /home/ann/x.js {\"a\":1}"},"operation_id":"op_123.a-b"})",
         {"This action needs attention", "Orvane hit an error it doesn't recognise yet.",
          "Check the latest status before repeating a submitted change. Contact support with "
          "reference op_123.a-b.",
          "at [file]"}},
        {R"({"error":{"code":"ACTION_FAILED","message":"boom"},"operation_id":"has space"})",
         {"This action needs attention", "Orvane hit an error it doesn't recognise yet.",
          "Check the latest status before repeating a submitted change. Contact support if the "
          "action keeps failing.",
          std::nullopt}},
        // Numeric codes read as their text; an unknown code goes on to the phrases.
        {R"({"error":{"code":429,"message":"slow down"}})",
         {"Too many requests", "The service is limiting requests right now.",
          "Wait a few minutes, then try again.", std::nullopt}},
        {R"({"error":{"code":"WEIRD","message":"upstream said HTTP 429"}})",
         {"Too many requests", "The service is limiting requests right now.",
          "Wait a few minutes, then try again.", std::nullopt}},
        {R"({"error":{"code":"WEIRD","message":"upstream said 4290"}})",
         {"Couldn't complete this action", unknownWhy, unknownFix, "upstream said 4290"}},
        // The hint is part of the context.
        {R"({"error":{"message":"failed","hint":"Quota exceeded"}})",
         {"Account limit reached",
          "Your provider says you're out of credits or over a usage limit.",
          "Check your provider's credits and billing limits, then try again. For AI requests, you "
          "can also choose another provider in Settings → AI.",
          std::nullopt}},
        // Earlier rows win: a quota and a time-out give the quota.
        {"quota exceeded after the request timed out",
         {"Account limit reached",
          "Your provider says you're out of credits or over a usage limit.",
          "Check your provider's credits and billing limits, then try again. For AI requests, you "
          "can also choose another provider in Settings → AI.",
          std::nullopt}},
        {"Release blocked: Add a privacy policy URL.",
         {"Fix these release details", "Add a privacy policy URL.", "", std::nullopt}},
        {"Release blocked: the build may have reached Apple already",
         {"Check the release status", "the build may have reached Apple already", "",
          std::nullopt}},
        {"App Store Connect is not connected",
         {"Connect your account", "App Store Connect isn't connected.",
          "Open Integrations and connect App Store Connect, then try again.", std::nullopt}},
        {"missing credentials",
         {"Connect your account", "The account needed for this feature isn't connected.",
          "Open Integrations and connect it, then try again.", std::nullopt}},
        {"OpenAI API key is missing",
         {"Connect your AI provider", "No AI connection is set up for this.",
          "Open Settings → AI and connect the provider you want to use, then try again.",
          std::nullopt}},
        {"RevenueCat returned 401",
         {"Reconnect your account", "RevenueCat is no longer accepting your connection.",
          "Check or replace the saved key in Integrations, then try again.", std::nullopt}},
        {"Anthropic: invalid api key",
         {"Reconnect your account", "Anthropic is no longer accepting your connection.",
          "Check or replace the saved key in Settings → AI, then try again.", std::nullopt}},
        {"HTTP 403 from apple ads",
         {"Your account doesn't have access",
          "The connected Apple Ads account isn't allowed to do this.",
          "Check that you've connected the right account with permission to use this feature. "
          "Update it in Integrations.",
          std::nullopt}},
        {"The app is not owned by this team",
         {"App isn't in this account",
          "We couldn't find this app in your connected Apple developer account.",
          "Switch to the account that owns it in Integrations. To follow someone else's app, add "
          "it as a competitor.",
          std::nullopt}},
        {"Claude Code isn't signed in",
         {"Sign in to Claude Code", "Claude Code is signed out.",
          "Open a terminal, run claude and sign in, then reopen Orvane and start a new chat.",
          std::nullopt}},
        {"codex: not logged in",
         {"Sign in to Codex", "Codex is signed out.",
          "Open a terminal, run codex login, then reopen Orvane and start a new chat.",
          std::nullopt}},
        {"The tool is not logged in",
         {"Sign in to your AI tool", "Your AI tool is signed out.",
          "Open a terminal, sign in, then reopen Orvane and start a new chat.", std::nullopt}},
        {"The model stopped after 12 steps",
         {"Step limit reached", "This request needed more steps than one reply allows.",
          "Say \"continue\", or ask a narrower question.", std::nullopt}},
        {"SQLITE_CORRUPT: database disk image is malformed",
         {"Saved data can't be read", "A Orvane data file appears to be damaged.",
          "Don't delete it. Quit Orvane and contact support to restore a backup.", std::nullopt}},
        {"SQLITE_ERROR: no such table: apps",
         {"Couldn't open saved data", "Orvane couldn't read or write its data.",
          "Quit and reopen Orvane. If this keeps happening, contact support before changing or "
          "deleting any app data.",
          "SQLITE_ERROR: no such table: apps"}},
        {"Request failed with status 422: name too long",
         {"Check your entries", "Some information is missing or isn't in the expected format.",
          "Review the fields on this screen and try again.",
          "Request failed with status 422: name too long"}},
        {"read ECONNRESET",
         {"Can't connect", "Orvane couldn't reach the service.",
          "Check your internet connection and try again. If you're online, the service may be "
          "temporarily unavailable.",
          std::nullopt}},
        {"Pick a shorter subtitle, then try again.",
         {"Couldn't complete this action", "Pick a shorter subtitle, then try again.", "",
          std::nullopt}},
    };
    for (const Case &c : cases) {
        const UserFacingError actual = UserFacingError::fromRaw(QString::fromUtf8(c.raw));
        EXPECT_EQ(actual, c.expected) << c.raw << "\n  got: " << show(actual);
    }
}

// The first matching row decides; only the title is checked here.
TEST(UserFacingError, RoutesPhrasesToTheirRows)
{
    const std::pair<const char *, const char *> cases[] = {
        {"USER_APPROVAL_REQUIRED: confirm in the app", "Your approval is needed"},
        {"workspace mismatch for app 12", "Choose the right app"},
        {"ENOSPC: no space left on device", "Your computer is out of space"},
        {"SQLITE_BUSY: database is locked", "Saved data is busy"},
        {"attempt to write a readonly database", "Can't save your data"},
        {"Engine migration 12 failed", "Couldn't update saved data"},
        {"MCP server failed to start", "The AI couldn't reach Orvane"},
        {"codex isn't installed", "Codex isn't available"},
        {"The request was declined this request", "The AI declined"},
        {"The answer was cut off", "Answer cut off"},
        {"claude stopped without an answer", "The AI stopped early"},
        {"MCP error -32602: bad arguments", "The AI sent an incomplete request"},
        {"Operation cancelled", "Action stopped"},
        {"A batch identifier is already running", "Already running"},
        {"This app was removed", "App was removed"},
        {"The step failed without a reason", "No reason was given"},
        {"Request timed out", "Taking longer than expected"},
        {"fetch failed", "Can't connect"},
        {"connect ECONNREFUSED 127.0.0.1:9", "Can't connect"},
        {"spawn node ENOENT", "Orvane needs to restart"},
        {"model_not_found: gpt-x", "Choose another AI model"},
        {"App 123 was not found", "App not found"},
        {"GET /v1/thing returned 404", "This item is no longer available"},
        {"There is no editable version", "Create an editable app version"},
        {"409 Conflict", "The saved information has changed"},
        {"keychain read failed", "Couldn't access your saved connection"},
        {"Expected string, received number", "Check your entries"},
        {"502 Bad Gateway", "Service temporarily unavailable"},
        {"This request couldn't be completed", "Couldn't complete this action"},
        {"The AI tool said no", "Couldn't complete this action"},
        // "ai" only as a whole word: "said" and "paid" are not an AI context.
        {"paid plan not configured", "Connect your account"},
    };
    for (const auto &[raw, title] : cases)
        EXPECT_EQ(UserFacingError::fromRaw(QString::fromUtf8(raw)).title, QString::fromUtf8(title))
            << raw;
}

// A number is read as an HTTP status only where it is written as one; counts and sizes in a
// message are not statuses.
TEST(UserFacingError, ReadsOnlyRealStatusesFromNumbers)
{
    const QString unknown = QStringLiteral("Couldn't complete this action");
    const std::pair<const char *, QString> cases[] = {
        {"The keyword is 500 characters long", unknown},
        {"Imported 404 keywords from the file", unknown},
        {"The search returned 500 results", unknown},
        {"Only 429 of 1000 apps were read", unknown},
        {"Listing 401 is too long for 403 users", unknown},
        {"The store returned 404.", "This item is no longer available"},
        {"404 Not Found", "This item is no longer available"},
        {"HTTP/1.1 502", "Service temporarily unavailable"},
        {"provider error 503: busy", "Service temporarily unavailable"},
        {"Request failed (429)", "Too many requests"},
        {"status_code=401", "Reconnect your account"},
        {"The provider sent back: got a 402", "Account limit reached"},
        {R"({"error":{"code":"503","message":"no answer"}})", "Service temporarily unavailable"},
    };
    for (const auto &[raw, title] : cases)
        EXPECT_EQ(UserFacingError::fromRaw(QString::fromUtf8(raw)).title, title) << raw;
}

// A screen that only reads never offers advice about a submitted change, whatever failed.
TEST(UserFacingError, ReadingWordsLeaveOutSubmittedChanges)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"({"error":{"code":"CONNECTION_FAILED","message":"offline"}})",
         "Check your internet connection, then try again."},
        {R"({"error":{"code":"SERVICE_UNAVAILABLE","message":"x"}})",
         "Wait a few minutes, then try again."},
        {R"({"error":{"code":"REQUEST_TIMEOUT","message":"x"}})", "Wait a moment, then try again."},
        {R"({"error":{"code":"ACTION_FAILED","message":"x"}})",
         "Try again. Contact support if the action keeps failing."},
        {"something odd", "Try again. If this keeps happening, reopen Orvane or contact support."},
        {"502 Bad Gateway", "Wait a few minutes, then try again."},
        {R"({"error":{"code":"APP_NOT_FOUND","message":"x"}})",
         "Check the link, the app ID or the country."},
    };
    for (const auto &[raw, fix] : cases) {
        const UserFacingError full = UserFacingError::fromRaw(QString::fromUtf8(raw));
        const UserFacingError read = full.forReading();
        EXPECT_EQ(read.fix, QString::fromUtf8(fix)) << raw;
        EXPECT_EQ(read.title, full.title) << raw;
        EXPECT_EQ(read.why, full.why) << raw;
    }
    for (const QString &code : UserFacingError::tableCodes()) {
        if (code == QLatin1String("WRITE_OUTCOME_UNKNOWN"))
            continue; // only a write can end this way
        const QString raw = QStringLiteral(R"({"error":{"code":"%1","message":"x"}})").arg(code);
        EXPECT_FALSE(UserFacingError::fromRaw(raw).forReading().fix.contains("submitted change"))
            << code.toStdString();
    }
}

TEST(UserFacingError, MessageJoinsWhyAndFix)
{
    EXPECT_EQ((UserFacingError{"t", "Why.", "Fix.", std::nullopt}).message(), "Why. Fix.");
    EXPECT_EQ((UserFacingError{"t", "Why.", "", std::nullopt}).message(), "Why.");
    EXPECT_EQ((UserFacingError{"t", "", "Fix.", std::nullopt}).message(), "Fix.");
    EXPECT_EQ((UserFacingError{"t", "", "", std::nullopt}).message(), "");
    EXPECT_EQ(UserFacingError::fromRaw("Release blocked: Add a URL.").message(), "Add a URL.");
}

TEST(UserFacingError, ARefusedEntryCanBeShownInTheEnginesOwnReason)
{
    const QString refused = QString::fromUtf8(
        R"({"error":{"code":"VALIDATION_FAILED","message":"\"ZZ\" isn't an App Store storefront.","hint":"Edit the task and choose its storefront."}})");
    const UserFacingError reason = UserFacingError::fromRawWithReason(refused);
    EXPECT_EQ(reason.title, "Check your entries");
    EXPECT_EQ(reason.message(), "\"ZZ\" isn't an App Store storefront. Edit the task and choose its storefront.");
    EXPECT_NE(UserFacingError::fromRaw(refused).message(), reason.message()) << "the code's own words elsewhere";
    EXPECT_EQ(UserFacingError::fromRawWithReason(R"({"error":{"code":"VALIDATION_FAILED","message":"Key sk-abcdefghijklmnop1234 is bad."}})").why,
              "Key [hidden] is bad.");
    // Anything else reads as it always does.
    for (const char *raw : {R"({"error":{"code":"VALIDATION_FAILED","message":"  "}})",
                            R"({"error":{"code":"STATE_CONFLICT","message":"This task is already running."}})",
                            "disk full", ""})
        EXPECT_EQ(UserFacingError::fromRawWithReason(QString::fromUtf8(raw)), UserFacingError::fromRaw(QString::fromUtf8(raw))) << raw;
}

TEST(UserFacingError, RetryIsOfferedOnlyWhereTheSameAgainMaySucceed)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"error":{"code":"VALIDATION_FAILED","message":"too long"}})", false},
        {R"({"error":{"code":"APP_NOT_FOUND","message":"gone"}})", false},
        {R"({"error":{"code":"RESOURCE_NOT_FOUND","message":"gone"}})", false},
        {R"({"error":{"code":"ACCESS_DENIED","message":"no"}})", false},
        {R"({"error":{"code":"AUTHENTICATION_REQUIRED","message":"key"}})", false},
        {R"({"error":{"code":"CONNECTION_FAILED","message":"offline"}})", true},
        {R"({"error":{"code":"RATE_LIMITED","message":"slow down"}})", true},
        {R"({"error":{"code":"SERVICE_UNAVAILABLE","message":"down"}})", true},
        {R"({"error":{"message":"no code"}})", true},
        {"The store is busy.", true},
        {"", true},
    };
    for (const auto &[raw, helps] : cases)
        EXPECT_EQ(UserFacingError::retryCanHelp(QString::fromUtf8(raw)), helps) << raw;
}

TEST(UserFacingError, GuidanceIsShortPlainAndActionable)
{
    const QString longGuidance = QString(700, QLatin1Char('a')) + QStringLiteral(" try again");
    const UserFacingError tooLong = UserFacingError::fromRaw(longGuidance);
    EXPECT_EQ(tooLong.why, unknownWhy);
    ASSERT_TRUE(tooLong.detail.has_value());
    EXPECT_EQ(tooLong.detail->size(), 200);

    // 600 characters of emoji are more than 600 UTF-16 units, still guidance.
    const QString emoji = QString::fromUtf8("😀").repeated(590) + QStringLiteral(" try again");
    EXPECT_EQ(UserFacingError::fromRaw(emoji).why, emoji);

    for (const char *text : {"Error: check the input", "Check /Users/ann/x then try again",
                             "Check /home/ann/x then try again", "Open https://x.test and retry"})
        EXPECT_EQ(UserFacingError::fromRaw(QString::fromUtf8(text)).why, unknownWhy) << text;
}

// Every text shown from raw input, detail or guidance, comes out without its secrets.
TEST(UserFacingError, HidesSecretsLinksAndPaths)
{
    IntegrationSecrets::registerValue(QStringLiteral("hunter2-registered-value"));
    struct Case {
        const char *raw;
        const char *detail; // nullptr: the why is checked instead
        const char *why;
    };
    const Case cases[] = {
        {"boom at https://api.example.com/v1?key=abc in /Users/ann/app.js with sk-live_ABC123 then "
         "{\"json\": true} and more",
         "boom at [link] in [file] with [hidden] then", nullptr},
        {"failed: Bearer abc.def.ghi", "failed: [hidden]", nullptr},
        {"failed with api key = XYZ123 and password:pw", "failed with [hidden] and [hidden]",
         nullptr},
        {"crash in /home/ann/.config/x and /root/y and /tmp/z",
         "crash in [file] and [file] and [file]", nullptr},
        {"crash with hunter2-registered-value", "crash with [REDACTED]", nullptr},
        {"first line\nsecond line with /home/ann", "first line", nullptr},
        {"<html><body>502</body></html>", nullptr, nullptr},
        // Guidance and release texts are shown as they stand, but not their secrets.
        {"Paste a new key instead of hunter2-registered-value, then try again.", nullptr,
         "Paste a new key instead of [REDACTED], then try again."},
        {"Check the key sk-ant-api03-abcdef and try again.", nullptr,
         "Check the key [hidden] and try again."},
        {"Check that password: letmein is right, then try again.", nullptr,
         "Check that [hidden] is right, then try again."},
        {"Release blocked: key hunter2-registered-value rejected", nullptr,
         "key [REDACTED] rejected"},
    };
    for (const Case &c : cases) {
        const UserFacingError error = UserFacingError::fromRaw(QString::fromUtf8(c.raw));
        if (c.why) {
            EXPECT_EQ(error.why, QString::fromUtf8(c.why)) << c.raw;
        } else if (c.detail) {
            EXPECT_EQ(error.detail, QString::fromUtf8(c.detail)) << c.raw;
        } else {
            EXPECT_FALSE(error.detail.has_value()) << c.raw << " " << show(error);
        }
        EXPECT_FALSE(show(error).find("hunter2") != std::string::npos) << c.raw;
    }
}

// No key- or token-shaped text that nobody registered shows anywhere a raw text is shown: in
// a detail, a guidance text, a release text or an engine failure's detail.
TEST(UserFacingError, NoKeyShapedTokenEverShows)
{
    const char *tokens[] = {
        "sk-ant-api03-Zq81xZq81xZq81x",
        "id_sk-ant-api03-Zq81xZq81x", // glued to a word, where a word boundary misses it
        "sk-proj-Zq81x_Zq81x-Zq81x",
        "AIzaSyZq81xZq81xZq81xZq81xZq",
        "Bearer\tZq81xZq81x.Zq81x",
        "bearer  Zq81xZq81xZq81x",
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJacTgxeCJ9.Zq81xZq81xSig",
        "sk_Zq81xZq81x",
        "-----BEGIN EC PRIVATE KEY-----\nZq81xZq81x\n-----END EC PRIVATE KEY-----",
    };
    const auto engineFailure = [](const QString &detail) {
        const QJsonObject error{{"code", "ACTION_FAILED"}, {"message", "x"}, {"detail", detail}};
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"error", error}}).toJson());
    };
    for (const char *token : tokens) {
        const QString secret = QString::fromUtf8(token);
        const QString raws[] = {
            "upstream said " + secret + " and gave up",
            "Check the key " + secret + ", then try again.",
            "Release blocked: the key " + secret + " was refused",
            engineFailure("failed with " + secret),
        };
        for (const QString &raw : raws) {
            const std::string shown = show(UserFacingError::fromRaw(raw));
            EXPECT_EQ(shown.find("Zq81x"), std::string::npos)
                << raw.toStdString() << "\n  got: " << shown;
        }
    }
}

TEST(UserFacingError, FromThrownErrors)
{
    EXPECT_EQ(UserFacingError::fromNetworkError(NetworkFailure::OperationCanceledError).title,
              "Action stopped");
    EXPECT_EQ(UserFacingError::fromNetworkError(NetworkFailure::TimeoutError).title,
              "Taking longer than expected");
    EXPECT_EQ(UserFacingError::fromNetworkError(NetworkFailure::HostNotFoundError).title,
              "Can't connect");
    // A thrown network failure reads by its code, not by its text.
    EXPECT_EQ(UserFacingError::from(NetworkError(NetworkFailure::OperationCanceledError,
                                                 QStringLiteral("Operation canceled")))
                  .title,
              "Action stopped");
    EXPECT_EQ(UserFacingError::from(NetworkError(NetworkFailure::TimeoutError,
                                                 QStringLiteral("Socket operation timed out")))
                  .title,
              "Taking longer than expected");
    EXPECT_EQ(UserFacingError::from(NetworkError(NetworkFailure::ProtocolFailure,
                                                 QStringLiteral("database is locked")))
                  .title,
              "Can't connect");
    // The network module couldn't be loaded: nothing was sent, and the network isn't to blame.
    const UserFacingError moduleMissing = UserFacingError::from(NetworkError(
        NetworkFailure::ModuleUnavailable,
        QStringLiteral("liborvane-network.so is missing from this copy of Orvane. Reinstall Orvane.")));
    EXPECT_EQ(moduleMissing.title, "Orvane needs to be reinstalled");
    EXPECT_EQ(moduleMissing.message(), "liborvane-network.so is missing from this copy of Orvane. Reinstall "
                                       "Orvane. If this keeps happening, contact support.");
    EXPECT_EQ(UserFacingError::fromNetworkError(NetworkFailure::ModuleUnavailable).message(),
              "Some files needed to run Orvane are missing. Reinstall the app. If this keeps happening, "
              "contact support.");

    const UserFacingError denied = UserFacingError::from(std::filesystem::filesystem_error(
        "open", "/home/ann/x", std::make_error_code(std::errc::permission_denied)));
    EXPECT_EQ(denied.title, "Can't access this file");
    EXPECT_FALSE(denied.detail.has_value());
    EXPECT_EQ(UserFacingError::from(std::system_error(EPERM, std::system_category())).title,
              "Can't access this file");
    // Another file error goes by its text.
    EXPECT_EQ(UserFacingError::from(std::system_error(ENOSPC, std::generic_category())).title,
              "Your computer is out of space");

    EXPECT_EQ(UserFacingError::from(OrvaneError(QStringLiteral("rate limit hit"))).title,
              "Too many requests");
    EXPECT_EQ(UserFacingError::from(std::runtime_error("fetch failed")).title, "Can't connect");
    EXPECT_EQ(UserFacingError::from(std::make_exception_ptr(42)).why, unknownWhy);
    EXPECT_EQ(
        UserFacingError::from(std::make_exception_ptr(std::runtime_error("Operation cancelled")))
            .title,
        "Action stopped");
}

TEST(UserFacingError, DescribesAThrownErrorByItsOwnText)
{
    const QString unknown = QStringLiteral("Something went wrong.");
    struct Case {
        const char *name;
        std::exception_ptr failure;
        QString described;
        // What the integration checks show: our own non-empty text as it stands, else worded.
        QString ownOrWorded;
    };
    const UserFacingError unrecognised = UserFacingError::fromRaw(QString());
    const Case cases[] = {
        {"own error", std::make_exception_ptr(OrvaneError(QStringLiteral("Key was revoked."))),
         QStringLiteral("Key was revoked."), QStringLiteral("Key was revoked.")},
        {"own error, empty", std::make_exception_ptr(OrvaneError(QString())), QString(),
         unrecognised.message()},
        {"standard error", std::make_exception_ptr(std::runtime_error("rate limit hit")),
         QStringLiteral("rate limit hit"), UserFacingError::fromRaw("rate limit hit").message()},
        {"non-ASCII text", std::make_exception_ptr(std::runtime_error("Größe überschritten")),
         QString::fromUtf8("Größe überschritten"), unrecognised.message()},
        {"not an exception", std::make_exception_ptr(42), unknown, unrecognised.message()},
        {"no error", std::exception_ptr(), unknown, unrecognised.message()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserFacingError::describe(c.failure), c.described) << c.name;
        EXPECT_EQ(UserFacingError::ownTextOrMessage(c.failure), c.ownOrWorded) << c.name;
    }
    // Thrown and caught as a reference reads the same.
    EXPECT_EQ(UserFacingError::describe(OrvaneError(QStringLiteral("Key was revoked."))),
              QStringLiteral("Key was revoked."));
}

// A text shown as it stands: a coded tool failure by its message and hint, never its error JSON.
TEST(UserFacingError, OwnWordsLeaveOutTheErrorJSON)
{
    const struct {
        const char *name;
        std::exception_ptr failure;
        QString words;
    } cases[] = {
        {"coded, with a hint",
         std::make_exception_ptr(EngineError::toolFailure("VALIDATION_FAILED", "Give the task a name.", "Type one.")),
         "Give the task a name. Type one."},
        {"coded, empty hint", std::make_exception_ptr(EngineError::toolFailure("VALIDATION_FAILED", "Give it a name.", "")),
         "Give it a name."},
        {"uncoded", std::make_exception_ptr(EngineError::tool("No such task.", "List them.")), "No such task.\nList them."},
        {"own error", std::make_exception_ptr(OrvaneError(QStringLiteral("Key was revoked."))), "Key was revoked."},
        {"not an exception", std::make_exception_ptr(42), "Something went wrong."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserFacingError::ownWords(c.failure), c.words) << c.name;
}

TEST(UserFacingError, FromEngineErrors)
{
    struct Case {
        EngineError error;
        const char *title;
    };
    const Case cases[] = {
        {EngineError::protocolError("bad frame"), "Orvane needs to restart"},
        {EngineError::processExited("stopped"), "Orvane needs to restart"},
        {EngineError::timeout("get_app_details"), "Taking longer than expected"},
        // Tool errors go by their text, so the code table applies to a tool failure.
        {EngineError::toolFailure("RATE_LIMITED", "database is locked"), "Too many requests"},
        {EngineError::toolFailure("APP_NOT_FOUND", "x", std::nullopt, "op-1"), "App not found"},
        {EngineError::tool("SQLITE_BUSY: database is locked"), "Saved data is busy"},
        {EngineError::tool("It failed", "Quota exceeded"), "Account limit reached"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserFacingError::from(c.error).title, QString::fromUtf8(c.title))
            << c.error.what();

    const UserFacingError failed = UserFacingError::from(
        EngineError::toolFailure("ACTION_FAILED", "boom", std::nullopt, "op_7"));
    EXPECT_EQ(failed.fix, "Check the latest status before repeating a submitted change. Contact "
                          "support with reference op_7.");
    // Without an operation id the rebuilt JSON holds an empty one, which names no reference.
    EXPECT_TRUE(UserFacingError::from(EngineError::toolFailure("ACTION_FAILED", "boom"))
                    .fix.endsWith("Contact support if the action keeps failing."));

    EXPECT_EQ(UserFacingError::from(CancellationError()).title, "Action stopped");
}

TEST(UserFacingError, NamesTheRealDataFolder)
{
    TempDir home;
    ScopedEnv homeVariable("HOME", home.path().toUtf8());
    ScopedEnv data("ORVANE_DATA_DIR", "");
    ScopedEnv xdg("XDG_DATA_HOME", "");
    EXPECT_EQ(UserFacingError::fromRaw(R"({"error":{"code":"DATA_NOT_WRITABLE"}})").fix,
              "In the file manager, check the permissions of ~/.local/share/Orvane, then reopen "
              "Orvane.");
}

// The engine's list of error codes and the code table agree: every code the engine can send
// has texts of its own or is shown through the engine's own message on purpose, and every code
// the table knows is one the engine sends.
TEST(UserFacingError, CodeTableCoversTheEnginesErrorCodes)
{
    QFile file(Orvane::Testing::sourceRoot() + QStringLiteral("/engine/src/error-codes.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QStringList engineCodes;
    for (const JSONValue &code : JSONValue::parse(file.readAll())["codes"].arrayValue())
        engineCodes.append(code.string().value_or(QString()));
    ASSERT_FALSE(engineCodes.isEmpty());

    // Codes shown through the engine's own message, with the title that message reads as.
    const std::map<QString, std::pair<const char *, const char *>> byMessage = {
        {"BATCH_RUNNING",
         {"This batch identifier is already running. Wait for it to finish or cancel it first.",
          "Already running"}},
        {"MAPPING_REQUIRED",
         {"No Superwall application is mapped to app 123.", "Couldn't complete this action"}},
        {"UNKNOWN_TOOL",
         {"This engine has no tool named \"x\". Update Orvane and try again.",
          "Couldn't complete this action"}},
        {"USER_APPROVAL_REQUIRED",
         {"This change needs your approval in the app.", "Your approval is needed"}},
    };
    const QStringList table = UserFacingError::tableCodes();
    for (const QString &code : engineCodes) {
        const auto shownByMessage = byMessage.find(code);
        if (shownByMessage == byMessage.end()) {
            EXPECT_TRUE(table.contains(code)) << code.toStdString() << " has no texts";
            continue;
        }
        EXPECT_FALSE(table.contains(code)) << code.toStdString();
        const QJsonObject error{{"code", code}, {"message", shownByMessage->second.first}};
        const QString raw =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"error", error}}).toJson());
        EXPECT_EQ(UserFacingError::fromRaw(raw).title,
                  QString::fromUtf8(shownByMessage->second.second))
            << code.toStdString();
    }
    for (const QString &code : table)
        EXPECT_TRUE(engineCodes.contains(code)) << code.toStdString() << " is no engine code";
    for (const auto &[code, shown] : byMessage)
        EXPECT_TRUE(engineCodes.contains(code)) << code.toStdString() << " is no engine code";
}

// While alive, this thread obeys file permissions even when the tests run as root: the two
// capabilities that pass over them leave its effective set (they stay permitted and come back).
class FilePermissionsApply {
public:
    FilePermissionsApply()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~FilePermissionsApply()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FilePermissionsApply(const FilePermissionsApply &) = delete;
    FilePermissionsApply &operator=(const FilePermissionsApply &) = delete;

    bool holds() const { return m_lowered || ::geteuid() != 0; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// A permission refused to the app's own file steps reads as a file it can't access, not as an
// account without access, whatever words the step's description uses.
TEST(UserFacingError, OwnFileErrorsOfARefusedPermissionReadAsAFileAccess)
{
    TempDir dir;
    const QString locked = dir.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/removed-apps")));
    dir.write(QStringLiteral("locked/secrets.json"), "{}");
    dir.write(QStringLiteral("app.db"), "");
    ASSERT_TRUE(QFile::setPermissions(locked + QStringLiteral("/secrets.json"), {}));
    ASSERT_TRUE(QFile::setPermissions(locked + QStringLiteral("/removed-apps"),
                                      QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const auto defaults = UserDefaults::atPath(dir.file(QStringLiteral("global.json")));
    const std::string fileAccess =
        show({"Can't access this file", "Your computer didn't let Orvane open or save this file.",
              "Choose a folder Orvane can access, or check the file's "
              "permissions in the file manager, then try again.",
              std::nullopt});

    struct Case {
        const char *name;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"secret file read",
         [&] { SecretStore(locked).readWithoutInteraction(QStringLiteral("account")); }},
        {"secret folder made",
         [&] {
             SecretStore(locked + QStringLiteral("/inner"))
                 .writeIntegration("x", QStringLiteral("account"));
         }},
        {"private file written",
         [&] { PrivateFile::writeAtomically(locked + QStringLiteral("/private"), "x"); }},
        {"workspace erased",
         [&] { AppWorkspace(7, locked, QStringLiteral("t")).erase(*defaults); }},
        {"backup made",
         [&] {
             DatabaseBackup::backup(dir.file(QStringLiteral("app.db")),
                                    locked + QStringLiteral("/backups"), QStringLiteral("1.0"), 3);
         }},
    };
    for (const Case &c : cases) {
        std::exception_ptr failure;
        {
            const FilePermissionsApply permissions;
            if (!permissions.holds())
                GTEST_SKIP() << "this thread reads and writes every file";
            try {
                c.step();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        ASSERT_TRUE(failure) << c.name;
        try {
            std::rethrow_exception(failure);
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.errorNumber(), EACCES) << c.name << ": " << error.what();
            EXPECT_EQ(show(UserFacingError::from(error)), fileAccess)
                << c.name << ": " << error.what();
        } catch (const std::exception &error) {
            ADD_FAILURE() << c.name << " threw something else: " << error.what();
        }
    }
    // Another file error still goes by its text.
    EXPECT_EQ(
        UserFacingError::from(FileSystemError::fromErrno("Couldn't write", "/x", ENOSPC)).title,
        "Your computer is out of space");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(locked + QStringLiteral("/removed-apps"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
