/*
 * Runs the RevenueCat and Superwall checks against a local HTTP server and compares what comes
 * back with what was sent. The RevenueCat tests queue pages of projects with enqueue() before they
 * call check(). The Superwall tests install a handler instead, which answers from two responses
 * that a test may replace between checks. Failures go through expectFailure(), so both the kind
 * and the full text are fixed here.
 */
#include "ValidatorFixture.h"

using namespace Orvane;
using namespace Orvane::Testing;
using Kind = IntegrationError::Kind;
using Response = LocalHttpServer::Response;

namespace {

const QString secretKey = QStringLiteral("sk_live_9Qb3xY7LmN2pR5tV");

// Leaves project_id out altogether when no project is named, so the check meets a missing field
// and not an empty one.
IntegrationFieldMap rcFields(const QString &project = {})
{
    IntegrationFieldMap fields{{"secret_key", secretKey}};
    if (!project.isEmpty())
        fields["project_id"] = project;
    return fields;
}

JSONValue project(const QString &id, const char *name = "Pulse")
{
    return JSONValue::object({{"object", "project"}, {"id", id}, {"name", name}});
}

// Without `next` the body has no next_page at all, while an optional that holds JSON null writes
// next_page as null. The `if` tests the optional, not the JSON value inside it.
Response page(JSONValue::Array items, std::optional<JSONValue> next = std::nullopt)
{
    JSONValue::Object body{{"items", JSONValue(std::move(items))}};
    if (next)
        body["next_page"] = *next;
    return Response::json(200, JSONValue(body));
}

// A full page of 100 projects named after the page.
JSONValue::Array fullPage(int number)
{
    // IDs run from p1_0 to p1_99 for page 1, so no two pages share an ID.
    JSONValue::Array items;
    for (int index = 0; index < 100; ++index)
        items.push_back(project(QStringLiteral("p%1_%2").arg(number).arg(index)));
    return items;
}

TEST_F(ValidatorTest, RevenueCatTakesTheOneProject)
{
    // The last page may omit next_page or give it as null. Both must end the listing and let the
    // single project be taken without asking.
    for (const std::optional<JSONValue> &next : {std::optional<JSONValue>(), std::optional<JSONValue>(nullptr)}) {
        server.enqueue("/v2/projects", page({project("proj1a2b")}, next));
        const Outcome outcome = check(rcFields(), IntegrationProvider::revenuecat, 5);
        ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
        EXPECT_EQ(outcome.result->identity, QStringLiteral("Pulse · RevenueCat project proj1a2b"));
        // The ID found is handed back as project_id although the caller gave none. The app ID of 5
        // passed to check() leaves no trace here.
        EXPECT_EQ(outcome.result->resolvedValues, (IntegrationFieldMap{{"project_id", "proj1a2b"}}));
    }
    const LocalHttpServer::Request &sent = server.requests().back();
    EXPECT_EQ(sent.query, QStringLiteral("limit=100"));
    EXPECT_EQ(sent.header("authorization"), "Bearer " + secretKey.toUtf8());
}

TEST_F(ValidatorTest, RevenueCatAsksWhichProject)
{
    // No project and no further page leaves nothing to choose from, which is another kind of
    // failure than having to choose.
    server.enqueue("/v2/projects", page({}));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::project);

    // An empty page that links to a next one leaves open whether projects exist, so the kind
    // changes to accountSelection.
    server.enqueue("/v2/projects", page({}, JSONValue("/v2/projects?starting_after=x")));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::accountSelection,
                  QStringLiteral("Choose the RevenueCat project to use. This key can access: , "
                                 "and possibly more. Enter the exact project ID and check again."));

    // A single project is taken silently only when no page follows. Here next_page is set, so the
    // user has to confirm the same project by its ID.
    server.enqueue("/v2/projects", page({project("proj1")}, JSONValue("/v2/projects?starting_after=proj1")));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::accountSelection,
                  QStringLiteral("Choose the RevenueCat project to use. This key can access: Pulse "
                                 "(ID proj1), and possibly more. Enter the exact project ID and "
                                 "check again."));

    // Nine projects against a list that names eight: p9 is dropped from the text, and "and
    // possibly more" stands for it although there is no next page.
    JSONValue::Array nine;
    for (int index = 1; index <= 9; ++index)
        nine.push_back(project(QStringLiteral("p%1").arg(index), "App"));
    // Without a name the project is listed as "Project", still with its ID.
    nine[1] = JSONValue::object({{"id", "p2"}});
    server.enqueue("/v2/projects", page(nine));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::accountSelection,
                  QStringLiteral("Choose the RevenueCat project to use. This key can access: App "
                                 "(ID p1), Project (ID p2), App (ID p3), App (ID p4), App (ID p5), "
                                 "App (ID p6), App (ID p7), App (ID p8), and possibly more. Enter "
                                 "the exact project ID and check again."));
}

TEST_F(ValidatorTest, RevenueCatPagesToTheWantedProject)
{
    // Three full pages lead to a fourth with the wanted project. The links carry
    // starting_after=p1, p2 and p3, so a request's query shows which link it came from.
    for (int number = 1; number <= 3; ++number)
        server.enqueue(number == 1 ? QStringLiteral("/v2/projects") : QStringLiteral("/v2/projects"),
                       page(fullPage(number), JSONValue(QStringLiteral("/v2/projects?starting_after=p%1").arg(number))));
    server.enqueue("/v2/projects", page({project("wanted", "Found")}));
    const Outcome outcome = check(rcFields("wanted"), IntegrationProvider::revenuecat);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity, QStringLiteral("Found · RevenueCat project wanted"));
    // Has to be an ASSERT, since the lines below read requests()[3].
    ASSERT_EQ(server.requests().size(), 4u);
    // The link's query is sent as it stands, with no limit=100 added, and the key still goes
    // along.
    EXPECT_EQ(server.requests()[3].query, QStringLiteral("starting_after=p3"));
    EXPECT_EQ(server.requests()[3].header("authorization"), "Bearer " + secretKey.toUtf8());
}

TEST_F(ValidatorTest, RevenueCatGivesUpAfterTenPages)
{
    // Each page is full and links onward, so only the page cap can end the search. Ten pages of
    // 100 projects give the 1,000 in the text, and the eleventh is there to be left unfetched.
    for (int number = 1; number <= 11; ++number)
        server.enqueue("/v2/projects", page(fullPage(number), JSONValue("/v2/projects?starting_after=z")));
    expectFailure(check(rcFields("absent"), IntegrationProvider::revenuecat), Kind::accountMismatch,
                  QStringLiteral("RevenueCat project ID absent was not found in the first 1,000 "
                                 "accessible projects, so its access could not be verified. Check "
                                 "the ID or contact support."));
    EXPECT_EQ(server.requests().size(), 10u);

    // Here the listing ends by itself, so the text can say that the project is not available
    // instead of naming the first 1,000.
    server.enqueue("/v2/projects", page({project("other")}));
    expectFailure(check(rcFields("absent"), IntegrationProvider::revenuecat), Kind::accountMismatch,
                  QStringLiteral("RevenueCat project ID absent is not available to this key. "
                                 "Check the project ID and key permissions."));
}

TEST_F(ValidatorTest, RevenueCatNeverFollowsAPageToAnotherHost)
{
    // A second server with the same path, so the link is wrong only in where it points. A followed
    // link carries the key, as the paging test shows, so the check has to stop before it sends
    // anything there.
    LocalHttpServer elsewhere;
    server.enqueue("/v2/projects",
                   page({project("one")}, JSONValue(elsewhere.url("/v2/projects").toString())));
    expectFailure(check(rcFields("wanted"), IntegrationProvider::revenuecat), Kind::unavailable);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ValidatorTest, RevenueCatRefusalsAndShapes)
{
    server.enqueue("/v2/projects", Response::json(401, JSONValue::object({{"message", "Invalid API key"}})));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::unauthorized);
    // Valid JSON with status 200, but the item is a number and not a project. That counts as a bad
    // answer, not as an empty list.
    server.enqueue("/v2/projects", Response::json(200, JSONValue::object({{"items", JSONValue::array({1})}})));
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::unavailable);
    // Moves the services away from the server, so responses queued after this would not be
    // reached. TearDown() removes the override.
    pointAt(refusedBase());
    expectFailure(check(rcFields(), IntegrationProvider::revenuecat), Kind::unavailable);
}

// ---- Superwall ----

const QString apiKey = QStringLiteral("sw_key_4a7b9c2d1e");

// The numbers differ so that each can be traced: 12 goes into the path, 345 into the schema query
// and the SQL, and 6789 appears only among the resolved values.
IntegrationFieldMap swFields()
{
    return {{"organization_id", "12"}, {"api_key", apiKey}, {"application_id", "345"}, {"app_id", "6789"}};
}

const QString queryPath = QStringLiteral("/v2/organizations/12/query");
// Globals of one file are initialized from top to bottom, so queryPath has to stay above this.
const QString schemaPath = queryPath + QStringLiteral("/schema");

class SuperwallTest : public ValidatorTest {
protected:
    void SetUp() override
    {
        // The override replaces the base version, which must still run to point the services at
        // the server.
        ValidatorTest::SetUp();
        // Reads `schema` and `data` through `this` at each request, so a test can assign a new
        // response and check again without a new handler.
        server.setHandler([this](const LocalHttpServer::Request &request) {
            if (request.path == schemaPath)
                return schema;
            return request.path == queryPath ? data : Response::json(404, JSONValue::object({}));
        });
    }

    Response schema = Response::json(
        200, JSONValue::object({{"standard_events",
                                 JSONValue::array({JSONValue::object({{"name", "paywall_open"}})})}}));
    Response data = Response::json(
        200, JSONValue::object({{"data", JSONValue::array({JSONValue::object({{"paywall_users", 3}})})}}));
};

TEST_F(SuperwallTest, QueriesTheSchemaAndOneRow)
{
    const Outcome outcome = check(swFields(), IntegrationProvider::superwall, 5);
    ASSERT_TRUE(outcome.result) << outcome.text.toStdString();
    EXPECT_EQ(outcome.result->identity, QStringLiteral("Superwall organization 12 · application 345"));
    // The three IDs come back, the api_key does not.
    EXPECT_EQ(outcome.result->resolvedValues,
              (IntegrationFieldMap{{"organization_id", "12"}, {"application_id", "345"}, {"app_id", "6789"}}));

    ASSERT_EQ(server.requests().size(), 2u);
    // This local and `data` below hide the fixture's responses of the same names. Their indexes
    // also fix the order: schema first, then the query.
    const LocalHttpServer::Request &schema = server.requests()[0];
    EXPECT_EQ(schema.method, "GET");
    EXPECT_EQ(schema.path, schemaPath);
    EXPECT_EQ(schema.query, QStringLiteral("application_id=345"));
    const LocalHttpServer::Request &data = server.requests()[1];
    EXPECT_EQ(data.method, "POST");
    EXPECT_EQ(data.path, queryPath);
    // Compared as one string, so the order of the parameters counts too. The query may run ten
    // seconds and return one row, and going over a limit raises an error instead of cutting the
    // result.
    EXPECT_EQ(data.query, QStringLiteral("default_format=JSON&max_execution_time=10&max_result_rows=1"
                                         "&max_result_bytes=900000&result_overflow_mode=throw"));
    EXPECT_EQ(data.header("content-type"), "text/plain");
    EXPECT_EQ(data.body,
              "SELECT uniqIfMergeIf(vendorIds, name = 'paywall_open') AS paywall_users FROM "
              "open_revenue.sdk_events_agg WHERE applicationId = 345 AND isSandbox = 0 AND tsType "
              "= 'event_time' AND ts >= now() - INTERVAL 1 DAY LIMIT 1 FORMAT JSON");
    for (const LocalHttpServer::Request &request : server.requests())
        EXPECT_EQ(request.header("authorization"), "Bearer " + apiKey.toUtf8());

}

TEST_F(SuperwallTest, WithoutAnApplicationNothingIsSent)
{
    IntegrationFieldMap fields = swFields();
    fields.erase("application_id");
    fields.erase("app_id");
    // The fields alone decide this failure, before any request.
    expectFailure(check(fields, IntegrationProvider::superwall), Kind::superwallMapping);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SuperwallTest, RefusalsSpeakOfPermissionAndMapping)
{
    schema = Response::json(403, JSONValue::object({}));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::superwallPermission);
    schema = Response::json(404, JSONValue::object({}));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::superwallMapping);
    schema = Response::json(401, JSONValue::object({}));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::unauthorized);
    // An object where an array belongs is a malformed answer, even with status 200.
    schema = Response::json(200, JSONValue::object({{"standard_events", JSONValue::object({})}}));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::unavailable);

    // An empty event list passes the schema step. It stays in place for the next two checks, whose
    // results differ only because `data` does.
    schema = Response::json(200, JSONValue::object({{"standard_events", JSONValue::array({})}}));
    data = Response::json(403, JSONValue::object({}));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::superwallPermission);
    data = (Response::json(200, JSONValue::object(
                                                    {{"data", JSONValue::array({})}, {"exception", "Code: 159. Timeout"}})));
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::unavailable);

    pointAt(refusedBase());
    expectFailure(check(swFields(), IntegrationProvider::superwall), Kind::unavailable);
}

} // namespace
