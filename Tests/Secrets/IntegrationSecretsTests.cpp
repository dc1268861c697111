#include "Secrets/IntegrationSecrets.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Orvane::IntegrationSecrets;
using Orvane::JSONValue;

namespace {

// The registry lives for the whole test process, so every test registers values of its own
// that no other test's text contains.

struct PatternCase {
    const char *name;
    const char *text;
    const char *expected;
};

const PatternCase patternCases[] = {
    {"plain text is kept", "Nothing secret here: key_id ABC, 42 apps.",
     "Nothing secret here: key_id ABC, 42 apps."},
    {"PKCS#8 block",
     "before -----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMG\nByqGSM49\n-----END PRIVATE KEY----- after",
     "before [REDACTED] after"},
    {"algorithm word, other END label",
     "k=-----BEGIN EC PRIVATE KEY-----\r\nAAAA\r\n-----END PRIVATE KEY-----.", "k=[REDACTED]."},
    {"two blocks keep the text between them",
     "-----BEGIN RSA PRIVATE KEY-----\nA\n-----END RSA PRIVATE KEY----- middle "
     "-----BEGIN PRIVATE KEY-----\nB\n-----END PRIVATE KEY-----",
     "[REDACTED] middle [REDACTED]"},
    {"public key block is kept", "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY-----",
     "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY-----"},
    {"unterminated block is kept", "-----BEGIN PRIVATE KEY-----\nMIGH",
     "-----BEGIN PRIVATE KEY-----\nMIGH"},
    {"web token", "Bearer eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJhYmMifQ.c2lnbmF0dXJlMTIz-_x rejected",
     "Bearer [REDACTED] rejected"},
    {"web token with short parts is kept", "eyJhbGci.eyJpc3M.c2ln", "eyJhbGci.eyJpc3M.c2ln"},
    {"web token inside a word is kept", "xeyJhbGciOiJFUzI1.eyJpc3MiOiJh.c2lnbmF0dXJl",
     "xeyJhbGciOiJFUzI1.eyJpc3MiOiJh.c2lnbmF0dXJl"},
    {"RevenueCat secret key", "key sk_AbC123-xyz_9 used", "key [REDACTED] used"},
    {"RevenueCat key in upper case", "(SK_LIVE0042)", "([REDACTED])"},
    {"sk_ inside a word is kept", "risk_factor task_list", "risk_factor task_list"},
    {"bare prefix is kept", "prefix sk_ alone", "prefix sk_ alone"},
};

TEST(IntegrationSecrets, RedactsKeyShapedTextWhetherOrNotRegistered)
{
    for (const PatternCase &c : patternCases) {
        EXPECT_EQ(IntegrationSecrets::redact(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST(IntegrationSecrets, RedactsRegisteredValuesLongestFirst)
{
    IntegrationSecrets::registerValues(
        {{"secret_key", "Qv7Lq-outer-Zz91"}, {"key_id", "outer-Zz"}});
    EXPECT_EQ(IntegrationSecrets::redact(QStringLiteral("a Qv7Lq-outer-Zz91 b outer-Zz c")),
              QStringLiteral("a [REDACTED] b [REDACTED] c"));
    // Case-sensitive: another spelling is not the registered value.
    EXPECT_EQ(IntegrationSecrets::redact(QStringLiteral("OUTER-ZZ")), QStringLiteral("OUTER-ZZ"));
}

TEST(IntegrationSecrets, KeepsPublicIdentifiersAndSkipsEmptyValues)
{
    const std::size_t before = IntegrationSecrets::registeredCount();
    IntegrationSecrets::registerValues({{"organization_id", "71000001"},
                                        {"application_id", "71000002"},
                                        {"app_id", "71000003"},
                                        {"connection_id", "71000004"},
                                        {"api_key", ""}});
    EXPECT_EQ(IntegrationSecrets::registeredCount(), before);
    EXPECT_EQ(IntegrationSecrets::redact(QStringLiteral("71000001 71000002 71000003 71000004")),
              QStringLiteral("71000001 71000002 71000003 71000004"));
}

TEST(IntegrationSecrets, HidesEachBodyLineOfARegisteredKey)
{
    const QString pem = QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGTbodyLineOne9x\n"
                                       "bodyLineTwo7Qw\r\n-----END PRIVATE KEY-----\n");
    IntegrationSecrets::registerValues({{"private_key_pem", pem}});
    EXPECT_EQ(
        IntegrationSecrets::redact(QStringLiteral("line MIGTbodyLineOne9x and bodyLineTwo7Qw")),
        QStringLiteral("line [REDACTED] and [REDACTED]"));
    EXPECT_EQ(IntegrationSecrets::redact(QStringLiteral("pem: ") + pem),
              QStringLiteral("pem: [REDACTED]"));
    // The marker lines themselves are not registered.
    EXPECT_EQ(IntegrationSecrets::redact(QStringLiteral("-----END PRIVATE KEY-----")),
              QStringLiteral("-----END PRIVATE KEY-----"));
}

TEST(IntegrationSecrets, RegisteringTheSameMapTwiceChangesNothing)
{
    const Orvane::IntegrationFieldMap fields{{"key_id", "Twice8Kx2"}, {"team_id", "Twice8Ty3"}};
    IntegrationSecrets::registerValues(fields);
    const std::size_t after = IntegrationSecrets::registeredCount();
    IntegrationSecrets::registerValues(fields);
    IntegrationSecrets::registerValue(QStringLiteral("Twice8Kx2"));
    EXPECT_EQ(IntegrationSecrets::registeredCount(), after);
}

TEST(IntegrationSecrets, RedactsEveryStringOfAJSONValueButNotMemberNames)
{
    IntegrationSecrets::registerValue(QStringLiteral("JsonSecret5Rt"));
    const JSONValue value = JSONValue::parse(QByteArray(
        R"({"JsonSecret5Rt": {"list": ["x JsonSecret5Rt", 3, true, null, ["sk_nested1"]]},
            "n": 1.5, "s": "JsonSecret5Rt"})"));
    const JSONValue expected = JSONValue::parse(QByteArray(
        R"({"JsonSecret5Rt": {"list": ["x [REDACTED]", 3, true, null, ["[REDACTED]"]]},
            "n": 1.5, "s": "[REDACTED]"})"));
    EXPECT_EQ(IntegrationSecrets::redact(value), expected);
    EXPECT_EQ(IntegrationSecrets::redact(JSONValue(7)), JSONValue(7));
}

// Threads register and redact at once; each sees its own value hidden as soon as it is in.
TEST(IntegrationSecrets, RegistersAndRedactsFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> leaks(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &leaks] {
            for (int i = 0; i < 200; ++i) {
                const QString value = QStringLiteral("Thr%1Val%2Qx").arg(t).arg(i);
                IntegrationSecrets::registerValues({{"secret", value}});
                if (IntegrationSecrets::redact(QStringLiteral("a ") + value) !=
                    QStringLiteral("a [REDACTED]"))
                    ++leaks[size_t(t)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(leaks, std::vector<int>(4, 0));
}

} // namespace
