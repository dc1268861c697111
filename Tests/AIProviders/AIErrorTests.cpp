#include "Support/CancellationToken.h"
#include "AI/AIError.h"
#include "Secrets/Redactor.h"
#include "Secrets/IntegrationSecrets.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

const AIProviderID anthropic = AIProviderID::Anthropic;
const AIProviderID openai = AIProviderID::OpenAI;
const AIProviderID gemini = AIProviderID::Gemini;
const AIProviderID openrouter = AIProviderID::OpenRouter;

struct ClassifyCase {
    const char *name;
    AIProviderID provider;
    int status;
    AIHeaders headers;
    const char *body;
    AIError expected;
};

class Classify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, DecidesTheFailure)
{
    const ClassifyCase &c = GetParam();
    const AIError error = AIError::classify(c.provider, c.status, c.headers,
                                            QString::fromUtf8(c.body), "my-model", QString("sk-live-secret-123"));
    EXPECT_EQ(error, c.expected) << error.description().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    AIError, Classify,
    testing::Values(
        ClassifyCase{"any401", openai, 401, {}, "whatever", AIError::unauthorized(openai)},
        ClassifyCase{"invalidKeyCode400", gemini, 400, {},
                     R"({"error":{"code":400,"message":"API key not valid","status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})",
                     AIError::unauthorized(gemini)},
        ClassifyCase{"payment402", openrouter, 402, {}, "", AIError::noCredits(openrouter)},
        ClassifyCase{"quota429", openai, 429, {},
                     R"({"error":{"message":"You exceeded your quota","code":"insufficient_quota"}})",
                     AIError::noCredits(openai)},
        ClassifyCase{"creditBalance429", anthropic, 429, {}, "Your credit_balance is too low",
                     AIError::noCredits(anthropic)},
        ClassifyCase{"rate429Ms", openai, 429, {{"retry-after-ms", "1500"}}, "slow down",
                     AIError::rateLimited(openai, 1.5)},
        ClassifyCase{"rate429Seconds", openai, 429,
                     {{"retry-after", "7"}, {"retry-after-ms", "soon"}}, "",
                     AIError::rateLimited(openai, 7.0)},
        ClassifyCase{"rate429None", openai, 429, {}, "", AIError::rateLimited(openai, std::nullopt)},
        ClassifyCase{"unavailable503", anthropic, 503, {}, "", AIError::overloaded(anthropic)},
        ClassifyCase{"overloaded529", anthropic, 529, {}, "", AIError::overloaded(anthropic)},
        ClassifyCase{"toolsNoEndpoints404", openrouter, 404, {},
                     R"({"error":{"message":"No endpoints found that support tool use"}})",
                     AIError::toolsUnsupported(openrouter, "my-model")},
        ClassifyCase{"functionCallingNotEnabled400", gemini, 400, {},
                     R"({"error":{"message":"Function calling is not enabled for this model"}})",
                     AIError::toolsUnsupported(gemini, "my-model")},
        ClassifyCase{"other404", openai, 404, {}, R"({"error":{"message":"Nothing here"}})",
                     AIError::modelNotFound(openai, "my-model")},
        ClassifyCase{"modelNotFoundCode400", openai, 400, {},
                     R"({"error":{"message":"bad","code":"model_not_found"}})",
                     AIError::modelNotFound(openai, "my-model")},
        ClassifyCase{"doesNotExist422", openrouter, 422, {}, "The model does not exist",
                     AIError::modelNotFound(openrouter, "my-model")},
        ClassifyCase{"toolWithoutSupportWords400", openai, 400, {},
                     R"({"error":{"message":"Invalid tool schema"}})",
                     AIError::http(openai, 400, "Invalid tool schema")},
        ClassifyCase{"leaked403Gemini", gemini, 403, {},
                     R"({"error":{"message":"Your API key was reported as leaked."}})",
                     AIError::unauthorized(gemini)},
        ClassifyCase{"leaked403OpenAI", openai, 403, {},
                     R"({"error":{"message":"Your API key was reported as leaked."}})",
                     AIError::http(openai, 403, "Your API key was reported as leaked.")},
        ClassifyCase{"empty500", anthropic, 500, {}, "", AIError::http(anthropic, 500, "No details.")},
        ClassifyCase{"errorString", anthropic, 500, {}, R"({"error":"  broken  "})",
                     AIError::http(anthropic, 500, "broken")},
        ClassifyCase{"topMessage", anthropic, 500, {}, R"({"message":"top"})",
                     AIError::http(anthropic, 500, "top")},
        ClassifyCase{"numberMessage", anthropic, 500, {}, R"({"error":{"message":42}})",
                     AIError::http(anthropic, 500, "42")},
        ClassifyCase{"notJSON", anthropic, 502, {}, "<html>Bad gateway</html>\n",
                     AIError::http(anthropic, 502, "<html>Bad gateway</html>")},
        ClassifyCase{"cutJSON", anthropic, 500, {}, R"({"error":{"mess)",
                     AIError::http(anthropic, 500, R"({"error":{"mess)")},
        ClassifyCase{"keyInMessage", openai, 500, {},
                     R"({"error":{"message":"Incorrect API key provided: sk-live-secret-123."}})",
                     AIError::http(openai, 500, "Incorrect API key provided: [key]")},
        ClassifyCase{"nonHTTP", openai, 0, {}, "", AIError::http(openai, 0, "No details.")}),
    [](const testing::TestParamInfo<ClassifyCase> &info) { return info.param.name; });

TEST(AIError, DetailIsAtMost600CharactersBeforeRedaction)
{
    const QString longMessage = QString(700, QChar('x'));
    const AIError error = AIError::classify(openai, 500, {}, longMessage, "m", std::nullopt);
    EXPECT_EQ(error.message(), QString(600, QChar('x')));

    // A key that straddles the cut leaves none of itself behind.
    const QString straddling = QString(590, QChar('.')) + "zz-custom-key-0123456789";
    const AIError cut =
        AIError::classify(openai, 500, {}, straddling, "m", QString("zz-custom-key-0123456789"));
    EXPECT_EQ(cut.message(), QString(590, QChar('.')) + "[key]");
}

TEST(AIError, DescriptionsAndSettingsLinks)
{
    EXPECT_EQ(AIError::noKey(openai).description(), "Add your OpenAI API key in Settings → AI.");
    EXPECT_EQ(AIError::unauthorized(gemini).description(),
              "Your Google Gemini API key was rejected (401). Check or replace it in Settings → AI.");
    EXPECT_EQ(AIError::rateLimited(anthropic, 2.0).description(),
              "Anthropic is rate limiting your key (429). We retried 3 times. Wait a minute, or "
              "switch provider in Settings → AI.");
    EXPECT_EQ(AIError::toolsUnsupported(openrouter, "x/y").description(),
              "x/y on OpenRouter can't use tools, which Orvane chat needs. Pick another model in "
              "Settings → AI.");
    EXPECT_EQ(AIError::modelNotFound(openai, "gpt-9").description(),
              "OpenAI doesn't offer the model “gpt-9” to your key. Pick another model in "
              "Settings → AI.");
    EXPECT_EQ(AIError::noCredits(AIProviderID::Compatible).description(),
              "Your Compatible API account is out of credits or over its spend limit. Add "
              "credits on Compatible API's site.");
    EXPECT_EQ(AIError::overloaded(anthropic).description(),
              "Anthropic is overloaded right now. Try again in a minute.");
    EXPECT_EQ(AIError::http(openai, 418, "teapot").description(), "OpenAI error 418: teapot");
    EXPECT_EQ(AIError::stream(gemini, "cut").description(), "Google Gemini stream error: cut");
    EXPECT_EQ(AIError::offline().description(),
              "No network connection. Check your internet and try again.");

    for (const AIError &error : {AIError::noKey(openai), AIError::unauthorized(openai),
                                 AIError::rateLimited(openai, std::nullopt),
                                 AIError::toolsUnsupported(openai, "m"),
                                 AIError::modelNotFound(openai, "m"), AIError::noCredits(openai)})
        EXPECT_TRUE(error.opensSettings()) << error.description().toStdString();
    for (const AIError &error : {AIError::overloaded(openai), AIError::http(openai, 500, "x"),
                                 AIError::stream(openai, "x"), AIError::offline()})
        EXPECT_FALSE(error.opensSettings()) << error.description().toStdString();

    EXPECT_NE(AIError::rateLimited(openai, 1.0), AIError::rateLimited(openai, 2.0));
    EXPECT_NE(AIError::http(openai, 500, "a"), AIError::http(openai, 501, "a"));
    EXPECT_NE(AIError::overloaded(openai), AIError::overloaded(gemini));
}

TEST(AIError, ARefusingServerOnThisComputerOrTheLocalNetworkIsNamed)
{
    // The host that refused, as the user wrote it, and whether it is named.
    const std::pair<const char *, const char *> local[] = {
        {"http://127.0.0.1:8080/v1/chat/completions", "http://127.0.0.1:8080"},
        {"http://localhost:11434/v1/chat/completions?x=1", "http://localhost:11434"},
        {"http://models.localhost/v1", "http://models.localhost"},
        {"https://user:pw@192.168.1.20:1234/v1", "https://192.168.1.20:1234"},
        {"http://10.0.0.5/v1", "http://10.0.0.5"},
        {"http://172.20.1.1:9000/v1", "http://172.20.1.1:9000"},
        {"http://169.254.3.4/v1", "http://169.254.3.4"},
        {"http://[::1]:8000/v1", "http://[::1]:8000"},
        {"http://[fd12::5]/v1", "http://[fd12::5]"},
        {"http://[::ffff:192.168.0.9]:80/v1", "http://[::ffff:192.168.0.9]:80"},
        {"http://[fe80::1]:1234/v1", "http://[fe80::1]:1234"},
        {"http://gpu-box:8000/v1", "http://gpu-box:8000"},
        {"http://studio.local:1234/v1", "http://studio.local:1234"},
    };
    for (const auto &[url, named] : local) {
        const AIError error = AIError::refused(QUrl(url));
        EXPECT_EQ(error.kind(), AIError::Kind::Offline) << url;
        EXPECT_EQ(error.provider(), std::nullopt) << url;
        EXPECT_FALSE(error.opensSettings()) << url;
        EXPECT_EQ(error.description(),
                  QString(named) + " refused the connection. Check that the AI server there is "
                                   "running, or change the endpoint in Settings → AI.")
            << url;
    }
    EXPECT_NE(AIError::refused(QUrl("http://127.0.0.1:1/v1")),
              AIError::refused(QUrl("http://127.0.0.1:2/v1")));

    // Anything else is the internet: the cloud providers' words stay as they are.
    for (const char *url : {"https://api.openai.com/v1/chat/completions", "http://172.32.0.1/v1",
                            "http://8.8.8.8/v1", "http://[2001:db8::1]/v1", "http://[::ffff:8.8.8.8]/v1",
                            "https://example.com.localhost.evil.com/v1"})
        EXPECT_EQ(AIError::refused(QUrl(url)), AIError::offline()) << url;
}

TEST(AIError, RetryAfterReadsMillisecondsSecondsAndDates)
{
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0), Qt::UTC);
    EXPECT_EQ(AIError::retryAfter({{"retry-after-ms", "250"}}, now), 0.25);
    EXPECT_EQ(AIError::retryAfter({{"retry-after-ms", "250"}, {"retry-after", "9"}}, now), 0.25);
    EXPECT_EQ(AIError::retryAfter({{"retry-after", "2.5"}}, now), 2.5);
    EXPECT_EQ(AIError::retryAfter({{"retry-after", "Mon, 02 Mar 2026 10:00:30 GMT"}}, now), 30.0);
    EXPECT_EQ(AIError::retryAfter({{"retry-after", "Mon, 02 Mar 2026 09:00:00 GMT"}}, now), 0.0);
    EXPECT_EQ(AIError::retryAfter({{"retry-after", "tomorrow"}}, now), std::nullopt);
    EXPECT_EQ(AIError::retryAfter({{"Retry-After", "5"}}, now), std::nullopt);
    EXPECT_EQ(AIError::retryAfter({}, now), std::nullopt);
}

struct RedactCase {
    const char *name;
    const char *text;
    std::optional<QString> key;
    const char *expected;
};

class Redact : public testing::TestWithParam<RedactCase> {};

TEST_P(Redact, RemovesKeys)
{
    const RedactCase &c = GetParam();
    EXPECT_EQ(Redactor::redact(QString::fromUtf8(c.text), c.key), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Redactor, Redact,
    testing::Values(
        RedactCase{"keyInUse", "bad key zz-custom-key-99 here", QString("zz-custom-key-99"),
                   "bad key [key] here"},
        RedactCase{"shortKeyKept", "abc is short", QString("abc"), "abc is short"},
        RedactCase{"shortKeyPatternStillApplies", "sk-abcdefgh", QString("sk-"), "[key]"},
        RedactCase{"openAIStyle", "key sk-proj-AbC_123-xyz failed", std::nullopt,
                   "key [key] failed"},
        RedactCase{"anthropicStyle", "sk-ant-api03-abcdefghij", std::nullopt, "[key]"},
        RedactCase{"skInsideWordKept", "task-abcdefgh", std::nullopt, "task-abcdefgh"},
        RedactCase{"skTooShort", "sk-abc", std::nullopt, "sk-abc"},
        RedactCase{"googleKey", "AIzaSyA1234567890abcdefghijkl!", std::nullopt, "[key]!"},
        RedactCase{"bearer", "Authorization: BEARER abc.def_ghi-jkl", std::nullopt,
                   "Authorization: [key]"},
        RedactCase{"provided", "Incorrect API key provided:   wxyz1234. See docs", std::nullopt,
                   "Incorrect API key provided:   [key] See docs"},
        RedactCase{"notTrimmed", "  plain  ", std::nullopt, "  plain  "},
        // The credential shapes go first, as "[REDACTED]", in the same pass.
        RedactCase{"credentialShapes",
                   "jwt eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJhYmMifQ.c2lnbmF0dXJlMTIz, rc sk_live42, "
                   "pem -----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----, "
                   "google AIzaSyA1234567890abcdefghijkl",
                   std::nullopt,
                   "jwt [REDACTED], rc [REDACTED], pem [REDACTED], google [key]"},
        RedactCase{"keyGluedToAWord", "id_sk-ant-api03-abcdefgh", std::nullopt, "id_[key]"}),
    [](const testing::TestParamInfo<RedactCase> &info) { return info.param.name; });

TEST(Redactor, RegisteredCredentialsGoFirst)
{
    IntegrationSecrets::registerValue("registered-credential-4711");
    EXPECT_EQ(Redactor::redact("failed with registered-credential-4711", QString("credential")),
              "failed with [REDACTED]");
}

TEST(AIError, NoKeyEverAppearsInAClassifiedText)
{
    const QString key = "sk-or-v1-0123456789abcdef";
    const QStringList bodies = {
        R"({"error":{"message":"Invalid key sk-or-v1-0123456789abcdef"}})",
        "raw sk-or-v1-0123456789abcdef",
        R"({"error":"Bearer sk-or-v1-0123456789abcdef"})",
        R"({"message":"API key provided: sk-or-v1-0123456789abcdef"})",
    };
    for (int status : {400, 403, 418, 500}) {
        for (const QString &body : bodies) {
            const AIError error = AIError::classify(openrouter, status, {}, body, "m", key);
            EXPECT_FALSE(error.description().contains("0123456789abcdef"))
                << error.description().toStdString();
        }
    }
}

TEST(AIError, MapTurnsConnectionFailuresIntoOffline)
{
    auto mapped = [](NetworkFailure code) {
        try {
            std::rethrow_exception(
                AIError::map(std::make_exception_ptr(NetworkError(code, "failed"))));
        } catch (const AIError &error) {
            return error.kind() == AIError::Kind::Offline ? QString("offline") : QString("ai");
        } catch (const NetworkError &) {
            return QString("unchanged");
        }
        return QString();
    };
    for (auto code : {NetworkFailure::ConnectionRefusedError, NetworkFailure::RemoteHostClosedError,
                      NetworkFailure::HostNotFoundError, NetworkFailure::TimeoutError,
                      NetworkFailure::OperationCanceledError, NetworkFailure::SslHandshakeFailedError,
                      NetworkFailure::TemporaryNetworkFailureError})
        EXPECT_EQ(mapped(code), "offline") << int(code);
    EXPECT_EQ(mapped(NetworkFailure::ProtocolUnknownError), "unchanged");

    try {
        std::rethrow_exception(AIError::map(std::make_exception_ptr(CancellationError())));
    } catch (const CancellationError &) {
        SUCCEED();
    }
}

} // namespace
