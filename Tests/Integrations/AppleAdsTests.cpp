#include "ValidatorFixture.h"

#include <QUrlQuery>

using namespace Orvane;
using namespace Orvane::Testing;
using Kind = IntegrationError::Kind;
using Response = LocalHttpServer::Response;

namespace {

IntegrationFieldMap adsFields()
{
    return {{"client_id", "SEARCHADS.8c1f-4d2e"}, {"team_id", "SEARCHADS.8c1f-4d2e"},
            {"key_id", "d136aa66-0c3b"}, {"private_key_pem", TestKey::p256().pem}};
}

JSONValue acl(const JSONValue &id, const char *name, std::optional<JSONValue> org = std::nullopt)
{
    JSONValue::Object account{{"id", id}, {"name", name}};
    if (org)
        account["orgId"] = *org;
    return JSONValue::object({{"adAccount", JSONValue(account)}});
}

Response acls(std::initializer_list<JSONValue> elements)
{
    return Response::json(200, JSONValue::object(
                                   {{"result", JSONValue::object({{"acls", JSONValue::array(elements)}})}}));
}

// The Apple ID token endpoint hands out an access token for a client secret signed by the
// test's key; the Apple Ads API answers that bearer only.
class AppleAdsTest : public ValidatorTest {
protected:
    void SetUp() override
    {
        ValidatorTest::SetUp();
        server.setHandler([this](const LocalHttpServer::Request &request) {
            if (request.path == QLatin1String("/auth/oauth2/token"))
                return token;
            if (request.path == QLatin1String("/v1/me"))
                return me;
            return request.path == QLatin1String("/v1/acls")
                       ? accounts
                       : Response::json(404, JSONValue::object({}));
        });
    }

    Response token = Response::json(
        200, JSONValue::object({{"access_token", "access-7f3a"}, {"token_type", "Bearer"}}));
    Response me = Response::json(
        200, JSONValue::object({{"result", JSONValue::object({{"orgId", 456}})}}));
    Response accounts = acls({acl(9001, "Pulse Ads", JSONValue(456))});
};

TEST_F(AppleAdsTest, TradesASignedClientSecretForTheAccount)
{
    const Outcome outcome = check(adsFields(), IntegrationProvider::apple_ads, 77);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity,
              QStringLiteral("Pulse Ads · Apple Ads account 9001 · organization 456"));
    EXPECT_EQ(outcome.result->resolvedValues,
              (IntegrationFieldMap{{"ad_account_id", "9001"}, {"org_id", "456"}}));

    const std::vector<LocalHttpServer::Request> tokenRequests = server.requests("/auth/oauth2/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    const LocalHttpServer::Request &tokenRequest = tokenRequests[0];
    EXPECT_EQ(tokenRequest.method, "POST");
    EXPECT_EQ(tokenRequest.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(tokenRequest.hasHeader("authorization"));
    const QUrlQuery form(QString::fromUtf8(tokenRequest.body));
    EXPECT_EQ(form.queryItemValue("grant_type"), QStringLiteral("client_credentials"));
    EXPECT_EQ(form.queryItemValue("client_id"), adsFields()["client_id"]);
    EXPECT_EQ(form.queryItemValue("scope"), QStringLiteral("searchadsorg"));

    const std::optional<ReadToken> secret =
        ReadToken::read(form.queryItemValue("client_secret").toLatin1(), TestKey::p256().key.get());
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret->signatureValid);
    EXPECT_EQ(secret->header["kid"].string(), adsFields()["key_id"]);
    EXPECT_EQ(secret->claims["iss"].string(), adsFields()["team_id"]);
    EXPECT_EQ(secret->claims["sub"].string(), adsFields()["client_id"]);
    EXPECT_EQ(secret->claims["aud"].string(), server.url().toString());
    EXPECT_EQ(secret->claims["exp"].intOr(0) - secret->claims["iat"].intOr(0), 900);

    for (const char *path : {"/v1/me", "/v1/acls"}) {
        ASSERT_EQ(server.requests(QString::fromLatin1(path)).size(), 1u) << path;
        EXPECT_EQ(server.requests(QString::fromLatin1(path))[0].header("authorization"),
                  "Bearer access-7f3a");
    }
}

TEST_F(AppleAdsTest, AnAccountWithoutAnOrganizationIsAccepted)
{
    accounts = acls({JSONValue::object({{"role", "x"}}), acl("9002", "Solo")});
    const Outcome outcome = check(adsFields(), IntegrationProvider::apple_ads);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity, QStringLiteral("Solo · Apple Ads account 9002 · organization 456"));
}

TEST_F(AppleAdsTest, TokenRefusals)
{
    token = Response::json(200, JSONValue::object({{"access_token", ""}}));
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::unauthorized);
    server.enqueue("/auth/oauth2/token",
                   Response::json(400, JSONValue::object({{"error", "invalid_client"}})));
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::unauthorized);
    EXPECT_TRUE(server.requests("/v1/me").empty());
}

TEST_F(AppleAdsTest, ChoosingTheAccount)
{
    IntegrationFieldMap fields = adsFields();
    fields["org_id"] = "123";
    expectFailure(check(fields, IntegrationProvider::apple_ads), Kind::accountMismatch,
                  QStringLiteral("Apple Ads organization ID does not match the authenticated "
                                 "account (expected 123, authenticated 456)."));

    accounts = acls({acl(9001, "Pulse Ads", JSONValue(456)), acl(9003, "Other", JSONValue(456))});
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::accountSelection,
                  QStringLiteral("Choose the Apple Ads account to use. These credentials can "
                                 "access: Pulse Ads (ID 9001), Other (ID 9003). Enter the exact "
                                 "account ID and check again."));

    fields = adsFields();
    fields["ad_account_id"] = "9004";
    expectFailure(check(fields, IntegrationProvider::apple_ads), Kind::accountMismatch,
                  QStringLiteral("Apple Ads account 9004 is not accessible to the authenticated "
                                 "credentials. Accessible accounts: Pulse Ads (9001), Other (9003)."));

    fields["ad_account_id"] = "9003";
    const Outcome chosen = check(fields, IntegrationProvider::apple_ads);
    ASSERT_TRUE(chosen.result) << chosen.text.toStdString();
    EXPECT_EQ(chosen.result->resolvedValues.at("ad_account_id"), QStringLiteral("9003"));

    accounts = acls({acl(9001, "Pulse Ads", JSONValue(789))});
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::accountMismatch,
                  QStringLiteral("The selected Apple Ads account belongs to organization 789, but "
                                 "the authenticated API user belongs to organization 456."));

    accounts = acls({});
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::project);
}

TEST_F(AppleAdsTest, WrongShapesAreUnavailable)
{
    me = Response::json(200, JSONValue::object({{"result", JSONValue::object({})}}));
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::unavailable);
    me = Response::json(200, JSONValue::object({{"result", JSONValue::object({{"orgId", 456}})}}));
    accounts = Response::json(200, JSONValue::object({{"result", JSONValue::array({})}}));
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::unavailable);
}

TEST_F(ValidatorTest, AppleAdsUnreachable)
{
    pointAt(refusedBase());
    expectFailure(check(adsFields(), IntegrationProvider::apple_ads), Kind::unavailable);
}

} // namespace
