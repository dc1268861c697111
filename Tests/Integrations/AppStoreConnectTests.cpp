#include "ValidatorFixture.h"

#include <QDateTime>

using namespace Orvane;
using namespace Orvane::Testing;
using Kind = IntegrationError::Kind;
using Response = LocalHttpServer::Response;

namespace {

const QString issuer = QStringLiteral("69a6de70-03db-47e3-e053-5b8c7c11a4d1");
const QString keyID = QStringLiteral("2X9R4HXF34");

IntegrationFieldMap ascFields(const QString &pem = TestKey::p256().pem)
{
    return {{"issuer_id", issuer}, {"key_id", keyID}, {"private_key_pem", pem}};
}

JSONValue app(const char *name, const char *bundle = nullptr)
{
    JSONValue::Object attributes{{"name", name}};
    if (bundle)
        attributes["bundleId"] = bundle;
    return JSONValue::object({{"type", "apps"}, {"attributes", JSONValue(attributes)}});
}

// App Store Connect as far as the check needs it: it answers only a token signed by the
// test's key, for its issuer and key id, for its audience and not yet expired.
class AppStoreConnectTest : public ValidatorTest {
protected:
    void SetUp() override
    {
        ValidatorTest::SetUp();
        server.setHandler([this](const LocalHttpServer::Request &request) {
            const std::optional<ReadToken> token =
                ReadToken::read(ReadToken::bearer(request), TestKey::p256().key.get());
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            if (!token || !token->signatureValid || token->header["alg"].string() != "ES256" ||
                token->header["kid"].string() != keyID || token->claims["iss"].string() != issuer ||
                token->claims["aud"].string() != "appstoreconnect-v1" ||
                token->claims["exp"].intOr(0) <= now)
                return Response::json(401, JSONValue::object({{"errors", "NOT_AUTHORIZED"}}));
            tokens.push_back(*token);
            const auto answer = answers.find(request.path);
            return answer != answers.end() ? answer->second
                                           : Response::json(404, JSONValue::object({}));
        });
    }

    std::map<QString, Response> answers;
    std::vector<ReadToken> tokens;
};

TEST_F(AppStoreConnectTest, ListsTheAppsASignedTokenReaches)
{
    answers["/v1/apps"] = Response::json(
        200, JSONValue::object({{"data", JSONValue::array({app("Pulse"), app("Two"), app("Three")})}}));
    const Outcome outcome = check(ascFields(), IntegrationProvider::asc);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity,
              QStringLiteral("App Store Connect API · 3 apps accessible · example: Pulse"));
    EXPECT_TRUE(outcome.result->resolvedValues.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].query, QStringLiteral("limit=100"));

    ASSERT_EQ(tokens.size(), 1u);
    const ReadToken &token = tokens[0];
    EXPECT_EQ(token.header["typ"].string(), QStringLiteral("JWT"));
    const qint64 issued = token.claims["iat"].intOr(0);
    EXPECT_EQ(token.claims["exp"].intOr(0) - issued, 900);
    EXPECT_LE(std::abs(issued - QDateTime::currentSecsSinceEpoch()), 60);
}

TEST_F(AppStoreConnectTest, NamesTheTotalTheBundleAndTheVendorNumber)
{
    answers["/v1/apps"] = Response::json(
        200, JSONValue::object({{"data", JSONValue::array({app("Pulse", "com.example.pulse")})},
                                {"meta", JSONValue::object({{"paging", JSONValue::object({{"total", 42}})}})}}));
    IntegrationFieldMap fields = ascFields();
    fields["vendor_number"] = "";
    const Outcome outcome = check(fields, IntegrationProvider::asc);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity,
              QStringLiteral("App Store Connect API · 42 apps accessible · example: Pulse · "
                             "com.example.pulse · vendor number format checked only"));
    EXPECT_EQ(outcome.result->resolvedValues, (IntegrationFieldMap{{"vendor_number", ""}}));
}

TEST_F(AppStoreConnectTest, ChecksTheExpectedApp)
{
    answers["/v1/apps/1234567"] = Response::json(
        200, JSONValue::object({{"data", app("Pulse", "com.example.pulse")}}));
    IntegrationFieldMap fields = ascFields();
    fields["vendor_number"] = "85123456";
    const Outcome outcome = check(fields, IntegrationProvider::asc, 1234567);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity,
              QStringLiteral("Pulse · com.example.pulse · App Store Connect API · vendor number "
                             "format checked only"));
    EXPECT_EQ(outcome.result->resolvedValues, (IntegrationFieldMap{{"vendor_number", "85123456"}}));
}

TEST_F(AppStoreConnectTest, AnExpectedAppTheKeyCannotReachIsAMismatch)
{
    expectFailure(check(ascFields(), IntegrationProvider::asc, 99),
                  Kind::accountMismatch,
                  QStringLiteral("The App Store Connect key is valid, but it cannot access the "
                                 "selected app (ID 99). Check the team and app access for this "
                                 "API key."));
    answers["/v1/apps/99"] = Response::json(403, JSONValue::object({}));
    expectFailure(check(ascFields(), IntegrationProvider::asc, 99), Kind::role);
}

TEST_F(AppStoreConnectTest, WrongShapesAndNoAppsAreAProjectError)
{
    for (const QByteArray &body : {QByteArray(R"({"data":[]})"), QByteArray(R"({"data":{}})"),
                                   QByteArray(R"({"data":[{"attributes":[]}]})"), QByteArray("[]")}) {
        answers["/v1/apps"] = Response::text(200, body, "application/json");
        expectFailure(check(ascFields(), IntegrationProvider::asc), Kind::project);
    }
    answers["/v1/apps"] = Response::text(200, "not json", "application/json");
    expectFailure(check(ascFields(), IntegrationProvider::asc), Kind::unavailable);
}

TEST_F(AppStoreConnectTest, ACredentialTheServiceRefusesIsUnauthorized)
{
    // Another key with the same ids: the fake's signature check refuses it.
    const Outcome outcome = check(ascFields(TestKey::make("P-256").pem), IntegrationProvider::asc);
    expectFailure(outcome, Kind::unauthorized);
}

TEST_F(AppStoreConnectTest, AKeyThatIsNoP256KeyIsRefusedBeforeAnyRequest)
{
    for (const QString &pem :
         {TestKey::make("P-384").pem, QStringLiteral("-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----"),
          QStringLiteral("just text")})
        expectFailure(check(ascFields(pem), IntegrationProvider::asc), Kind::privateKey);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ValidatorTest, ARefusedConnectionIsUnavailable)
{
    pointAt(refusedBase());
    const IntegrationFieldMap fields = ascFields();
    expectFailure(check(fields, IntegrationProvider::asc), Kind::unavailable);
}

TEST_F(ValidatorTest, TheFormatCheckRunsFirst)
{
    IntegrationFieldMap fields = ascFields();
    fields["key_id"] = "  ";
    expectFailure(check(fields, IntegrationProvider::asc), Kind::invalid);
    fields = ascFields();
    fields["vendor_number"] = "012";
    expectFailure(check(fields, IntegrationProvider::asc), Kind::accountMismatch,
                  QStringLiteral("Vendor number must be a positive numeric value."));
    EXPECT_TRUE(server.requests().empty());
}

// How an answer's status and body map to an error, through the RevenueCat list.
struct StatusCase {
    int status;
    const char *body;
    Kind kind;
};

class StatusTest : public ValidatorTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, MapsTheAnswer)
{
    server.enqueue("/v2/projects", Response::text(GetParam().status, GetParam().body, "application/json"));
    const IntegrationFieldMap fields{{"secret_key", "sk_live_statuscase_1234"}};
    expectFailure(check(fields, IntegrationProvider::revenuecat), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    ::testing::Values(StatusCase{400, "{}", Kind::unauthorized}, StatusCase{401, "{}", Kind::unauthorized},
                      StatusCase{401, R"({"code":"TOKEN_EXPIRED"})", Kind::expired},
                      StatusCase{500, "The key has expired", Kind::expired},
                      StatusCase{403, "{}", Kind::role}, StatusCase{404, "{}", Kind::project},
                      StatusCase{402, "{}", Kind::unavailable}, StatusCase{500, "{}", Kind::unavailable},
                      StatusCase{302, "{}", Kind::unavailable}));

QByteArray projectsBody(qsizetype size)
{
    const QByteArray start = R"({"items":[{"id":"proj1","name":"Pulse"}],"pad":")";
    const QByteArray end = "\"}";
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

TEST_F(ValidatorTest, AnswersAreCappedAtOneMillionBytes)
{
    const IntegrationFieldMap fields{{"secret_key", "sk_live_capcase_1234"}};
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "streamed" : "announced");
        Response fits = Response::text(200, projectsBody(1'000'000), "application/json");
        fits.chunked = chunked;
        server.enqueue("/v2/projects", fits);
        const Outcome outcome = check(fields, IntegrationProvider::revenuecat);
        ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
        EXPECT_EQ(outcome.result->identity, QStringLiteral("Pulse · RevenueCat project proj1"));

        Response over = Response::text(200, projectsBody(1'000'001), "application/json");
        over.chunked = chunked;
        server.enqueue("/v2/projects", over);
        expectFailure(check(fields, IntegrationProvider::revenuecat), Kind::unavailable);
    }
}

TEST_F(ValidatorTest, ACancelledCheckEndsAsUnavailable)
{
    Response stall;
    stall.stall = true;
    server.enqueue("/v2/projects", stall);
    CancellationToken cancel;
    const IntegrationFieldMap fields{{"secret_key", "sk_live_cancelcase_1234"}};
    IntegrationValidator validator;
    QCoro::Task<IntegrationCheckResult> running =
        validator.validate(fields, IntegrationProvider::revenuecat, std::nullopt, cancel);
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 1; }));
    cancel.cancel();
    try {
        await(std::move(running));
        FAIL() << "a cancelled check succeeded";
    } catch (const IntegrationError &error) {
        EXPECT_EQ(error.kind(), Kind::unavailable);
    }
}

} // namespace
