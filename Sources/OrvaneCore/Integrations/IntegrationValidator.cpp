/*
 * Checks entered credentials by calling the provider's own API, and gives back a line describing
 * the account and the ids it settled on, or throws an IntegrationError. validate() passes its
 * request function to run(), which checks the field formats and then starts the flow for the
 * provider. The flows send their requests through checked(), directly or by way of getJSON(), so a
 * status outside 2xx ends them with an error. Without a request function of the caller's own,
 * send() does the transfer. The flows share no state; what one step learns, such as the Apple Ads
 * access token, is handed on in local variables.
 */
#include "Integrations/IntegrationValidator.h"

#include "Integrations/IntegrationEndpoints.h"
#include "Integrations/IntegrationToken.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationError.h"
#include "Support/Completion.h"
#include "Support/HTTPReply.h"
#include "Support/JSONValue.h"
#include "Support/NetworkError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Orvane {

namespace {

using Kind = IntegrationError::Kind;

// Counts for each request, not for the whole check: the three requests of an Apple Ads check can
// together take longer.
constexpr int requestTimeoutSeconds = 20;
// How much of an error answer statusError() decodes and searches; an expiry phrase further on is
// not found.
constexpr qsizetype inspectedErrorBytes = 4000;
// Includes the first page. Ten pages of 100 are the "first 1,000 accessible projects" in the
// failure text, so this limit, the page size and that text change together.
constexpr int revenueCatPageLimit = 10;
// The most projects the choice message names before it ends with "and possibly more".
constexpr int revenueCatChoiceLimit = 8;

// ---- The default request function -------------------------------------------------------

bool announcesTooMuch(const HTTPConnection &reply)
{
    // An undeclared length passes here; send() also counts the bytes it reads.
    const std::optional<qint64> length = reply.contentLength();
    return length && *length > IntegrationValidator::maxBodyBytes;
}

// Gives back an answer of any HTTP status and leaves judging it to checked(). It throws for
// cancellation, a transport failure, a body cut short or one over the size cap.
QCoro::Task<IntegrationHTTPResponse> send(IntegrationHTTPRequest request, CancellationToken cancel)
{
    cancel.throwIfCancelled();
    HTTPRequest prepared;
    prepared.url = request.url;
    prepared.method = request.method;
    prepared.headers = request.headers;
    prepared.body = request.body;
    // A timeout of zero or less still gives one second: 20 becomes 20000 ms, 0 becomes 1000 ms.
    prepared.transferTimeoutMs = std::max(request.timeoutSeconds, 1) * 1000;
    // A redirect is handed back as its own 3xx status, which checked() refuses, so the credentials
    // in the request do not follow it to another address.
    prepared.redirects = HTTPRequest::Redirects::Manual;
    // Bounds what Qt buffers ahead of the reader, so an endless body never fills memory.
    prepared.readBufferBytes = IntegrationValidator::maxBodyBytes + 1;
    const HTTPReply reply = HTTPReply::send(nullptr, prepared);
    const CancellationToken::Registration stop = reply.abortOnCancel(cancel);

    QByteArray body;
    for (;;) {
        // Tested on every turn because the headers may arrive after the loop has started. A body
        // that announces itself as too large is refused without waiting for it.
        if (reply.hasStatus() && announcesTooMuch(*reply.get()))
            throw IntegrationError::unavailable();
        if (reply->isOpen() && reply->bytesAvailable() > 0) {
            // Leaves room for one byte past the cap. A body of exactly the cap is accepted; one
            // more byte makes it too long and ends the transfer.
            const qint64 room = IntegrationValidator::maxBodyBytes + 1 - body.size();
            body += reply->read(std::min<qint64>(reply->bytesAvailable(), room));
            if (body.size() > IntegrationValidator::maxBodyBytes)
                throw IntegrationError::unavailable();
            // Buffered bytes are drained before the end is tested, so data that arrived together
            // with the finish is not lost.
            continue;
        }
        if (reply->isFinished())
            break;
        QCoro::Task<> progress = reply.progress();
        co_await std::move(progress);
    }
    // Cancelling aborts the reply, which would otherwise surface as a network error; testing the
    // token first reports it as a cancellation.
    if (cancel.isCancelled())
        throw CancellationError();
    // An end with neither status nor error becomes status 0, which lies outside 2xx and so fails
    // in checked().
    if (!reply.hasStatus() && reply->error() == NetworkFailure::NoError)
        co_return IntegrationHTTPResponse{body, 0};
    if (!reply.isHttpAnswer())
        throw NetworkError(reply->error(), reply->errorString());
    // Without this test, a body cut off by a lost connection would be returned with its 2xx status
    // as if it were whole.
    if (reply.endedShort(body.size()))
        throw NetworkError(NetworkFailure::RemoteHostClosedError,
                           QStringLiteral("The connection closed before the answer was complete."));
    co_return IntegrationHTTPResponse{body, reply.status()};
}

// ---- Shared steps of the flows -----------------------------------------------------------

QString field(const IntegrationFieldMap &values, const QString &key)
{
    // A missing field and an empty one read the same, so the flows test optional input with
    // isEmpty().
    const auto found = values.find(key);
    return found == values.end() ? QString() : found->second;
}

// Expiry phrases in the body win over the status: a 401 containing "token_expired" reads as
// expired, a plain 401 as unauthorized. Statuses without a case, such as 302, 429 or 500, read as
// unavailable.
IntegrationError statusError(const IntegrationHTTPResponse &response)
{
    const QString start = QString::fromUtf8(response.body.left(inspectedErrorBytes)).toLower();
    if (start.contains(QLatin1String("has expired")) || start.contains(QLatin1String("token_expired")) ||
        start.contains(QLatin1String("expired_token")))
        return IntegrationError::expired();
    switch (response.status) {
    // OAuth token endpoints may answer bad client credentials with either status, so the two share
    // one meaning.
    case 400:
    case 401: return IntegrationError::unauthorized();
    case 403: return IntegrationError::role();
    case 404: return IntegrationError::project();
    default: return IntegrationError::unavailable();
    }
}

// The body of a 2xx answer; any other status becomes its IntegrationError. The size cap holds
// whatever the request function.
QCoro::Task<QByteArray> checked(IntegrationValidator::Request request,
                                IntegrationHTTPRequest prepared, CancellationToken cancel)
{
    QCoro::Task<IntegrationHTTPResponse> pending = request(prepared, cancel);
    const IntegrationHTTPResponse response = co_await std::move(pending);
    if (response.body.size() > IntegrationValidator::maxBodyBytes)
        throw IntegrationError::unavailable();
    if (response.status >= 200 && response.status <= 299)
        co_return response.body;
    throw statusError(response);
}

IntegrationHTTPRequest bearerGet(const QUrl &url, const QString &token)
{
    IntegrationHTTPRequest request;
    request.url = url;
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    request.timeoutSeconds = requestTimeoutSeconds;
    return request;
}

// The arguments are taken by value so that the coroutine owns them across its suspensions;
// references could outlive what the caller passed.
QCoro::Task<JSONValue> getJSON(IntegrationValidator::Request request, QUrl url, QString token,
                               CancellationToken cancel)
{
    const IntegrationHTTPRequest prepared = bearerGet(url, token);
    const QByteArray body = co_await checked(request, prepared, cancel);
    co_return JSONValue::parse(body);
}

// A 404 or 403 of a Superwall request speaks of the mapping or the key's reach.
[[noreturn]] void rethrowSuperwall(const IntegrationError &error)
{
    if (error.kind() == Kind::project)
        throw IntegrationError::superwallMapping();
    if (error.kind() == Kind::role)
        throw IntegrationError::superwallPermission();
    throw error;
}

// An empty array passes too, so a caller that needs at least one element must test for that
// itself, as appleAds() does with its accounts.
bool isArrayOfObjects(const JSONValue &value)
{
    if (!value.isArray())
        return false;
    const JSONValue::Array elements = value.arrayValue();
    return std::all_of(elements.begin(), elements.end(),
                       [](const JSONValue &element) { return element.isObject(); });
}

// Missing and non-text members give no value, while an empty text counts as present. A numeric id
// is not converted here; convertedMember() does that.
std::optional<QString> textMember(const JSONValue &object, const char *key)
{
    const JSONValue value = object[key];
    return value.isString() ? value.string() : std::nullopt;
}

// Numbers become their digits, texts stay; anything else is missing.
std::optional<QString> convertedMember(const JSONValue &object, const char *key)
{
    const JSONValue value = object[key];
    return value.isString() || value.isNumber() ? value.string() : std::nullopt;
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// ---- App Store Connect ------------------------------------------------------------------

QString vendorSuffix(const IntegrationFieldMap &values)
{
    return values.count(QStringLiteral("vendor_number"))
               ? QStringLiteral(" · vendor number format checked only")
               : QString();
}

// Without an expected app, the first page of apps proves access and supplies an example for the
// identity line. With one, only that app is requested, so a working key that cannot reach it is
// told apart from a bad key.
QCoro::Task<IntegrationCheckResult> appStoreConnect(IntegrationValidator::Request request,
                                                    IntegrationFieldMap values,
                                                    std::optional<qint64> expectedAppID,
                                                    CancellationToken cancel)
{
    const QString token = IntegrationToken::jwt(values, IntegrationProvider::asc, now());
    const QString defaultName = QStringLiteral("App Store Connect app");
    IntegrationCheckResult result;
    if (!expectedAppID) {
        const QUrl url =
            IntegrationEndpoints::url(IntegrationService::appStoreConnect, "v1/apps?limit=100");
        const JSONValue answer = co_await getJSON(request, url, token, cancel);
        const JSONValue data = answer["data"];
        // A valid answer with no apps fails here as well: the key works but reaches nothing. The
        // first entry is examined because the identity line quotes it.
        if (!answer.isObject() || !data.isArray() || data.count() == 0 || !data[0].isObject() ||
            !data[0]["attributes"].isObject())
            throw IntegrationError::project();
        const JSONValue attributes = data[0]["attributes"];
        const JSONValue total = answer["meta"]["paging"]["total"];
        // The number test comes first, so doubleValue() is dereferenced only when it holds a
        // value. A total of 250 is shown as 250 although one page holds at most 100; a missing or
        // fractional total falls back to the entries on this page.
        const bool integral = total.isNumber() && std::trunc(*total.doubleValue()) == *total.doubleValue();
        const qint64 count = integral ? qint64(*total.doubleValue()) : qint64(data.count());
        result.identity = QStringLiteral("App Store Connect API · ") + QString::number(count) +
                          QStringLiteral(" apps accessible · example: ") +
                          textMember(attributes, "name").value_or(defaultName);
        if (const std::optional<QString> bundle = textMember(attributes, "bundleId"))
            result.identity += QStringLiteral(" · ") + *bundle;
    } else {
        const QString id = QString::number(*expectedAppID);
        const QUrl url = IntegrationEndpoints::url(IntegrationService::appStoreConnect,
                                                   QStringLiteral("v1/apps/") + id);
        JSONValue answer;
        try {
            answer = co_await getJSON(request, url, token, cancel);
        } catch (const IntegrationError &error) {
            // Only a 404 is reworded, since it means the key was accepted but the app was not
            // found for it. Expired, unauthorized and role errors keep their own wording.
            if (error.kind() != Kind::project)
                throw;
            throw IntegrationError::accountMismatch(
                QStringLiteral("The App Store Connect key is valid, but it cannot access the "
                               "selected app (ID ") +
                id + QStringLiteral("). Check the team and app access for this API key."));
        }
        const JSONValue attributes = answer["data"]["attributes"];
        if (!answer.isObject() || !answer["data"].isObject() || !attributes.isObject())
            throw IntegrationError::project();
        result.identity = textMember(attributes, "name").value_or(defaultName);
        if (const std::optional<QString> bundle = textMember(attributes, "bundleId"))
            result.identity += QStringLiteral(" · ") + *bundle;
        result.identity += QStringLiteral(" · App Store Connect API");
    }
    result.identity += vendorSuffix(values);
    // No request carries the vendor number. It is returned as entered, and the identity line says
    // that only its format was checked.
    if (values.count(QStringLiteral("vendor_number")))
        result.resolvedValues[QStringLiteral("vendor_number")] = field(values, "vendor_number");
    co_return result;
}

// ---- Apple Ads --------------------------------------------------------------------------

struct AdAccount {
    QString id;
    QString name;
    // Empty when the account entry gives no orgId; the organization comparison is then skipped.
    QString org;
};

// Writes the pairs in the given order. A value "a&b=c" becomes "a%26b%3Dc", so it cannot start
// another pair.
QByteArray formBody(const std::vector<std::pair<QString, QString>> &items)
{
    QByteArrayList pairs;
    for (const auto &[name, value] : items)
        pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    // Everything outside the unreserved characters is encoded, "+" included: a form decoder
    // would read a bare "+" as a space.
    return pairs.join('&');
}

// The text in `open` goes between name and id, and the closing bracket is added here: "Main", "
// (ID " and "42" give "Main (ID 42)".
QString accountList(const std::vector<AdAccount> &accounts, const QString &open)
{
    QStringList written;
    for (const AdAccount &account : accounts)
        written << account.name + open + account.id + QLatin1Char(')');
    return written.join(QStringLiteral(", "));
}

// Trades the signed token for an access token, asks which organization that token belongs to, then
// lists the accounts it can use. Each step needs the one before, and the entered ids are compared
// with what the API reports.
QCoro::Task<IntegrationCheckResult> appleAds(IntegrationValidator::Request request,
                                             IntegrationFieldMap values, CancellationToken cancel)
{
    const QString secret = IntegrationToken::jwt(values, IntegrationProvider::apple_ads, now());
    IntegrationHTTPRequest tokenRequest;
    tokenRequest.url = IntegrationEndpoints::url(IntegrationService::appleIDAuth, "auth/oauth2/token");
    tokenRequest.method = "POST";
    tokenRequest.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    tokenRequest.timeoutSeconds = requestTimeoutSeconds;
    tokenRequest.body = formBody({{"grant_type", "client_credentials"},
                                  {"client_id", field(values, "client_id")},
                                  {"client_secret", secret},
                                  {"scope", "searchadsorg"}});
    const QByteArray tokenBody = co_await checked(request, tokenRequest, cancel);
    const JSONValue tokenAnswer = JSONValue::parse(tokenBody);
    const std::optional<QString> accessToken =
        tokenAnswer.isObject() ? textMember(tokenAnswer, "access_token") : std::nullopt;
    // A 2xx answer without a usable access token counts as refused credentials, because the later
    // requests could not be authorized.
    if (!accessToken || accessToken->isEmpty())
        throw IntegrationError::unauthorized();

    const QUrl meURL = IntegrationEndpoints::url(IntegrationService::appleAds, "v1/me");
    const JSONValue me = co_await getJSON(request, meURL, *accessToken, cancel);
    // Whether the API sends orgId as a number or as text, it becomes text here so that it can be
    // compared with the entered field.
    const std::optional<QString> org =
        me.isObject() && me["result"].isObject() ? convertedMember(me["result"], "orgId") : std::nullopt;
    if (!org)
        throw IntegrationError::unavailable();
    const QString enteredOrg = field(values, "org_id");
    // A blank organization field accepts the authenticated one; a filled one must match it
    // exactly.
    if (!enteredOrg.isEmpty() && enteredOrg != *org)
        throw IntegrationError::accountMismatch(
            QStringLiteral("Apple Ads organization ID does not match the authenticated account "
                           "(expected ") +
            enteredOrg + QStringLiteral(", authenticated ") + *org + QStringLiteral(")."));

    const QUrl aclsURL = IntegrationEndpoints::url(IntegrationService::appleAds, "v1/acls");
    const JSONValue acls = co_await getJSON(request, aclsURL, *accessToken, cancel);
    if (!acls.isObject() || !acls["result"].isObject() || !isArrayOfObjects(acls["result"]["acls"]))
        throw IntegrationError::unavailable();
    std::vector<AdAccount> accounts;
    for (const JSONValue &element : acls["result"]["acls"].arrayValue()) {
        const JSONValue account = element["adAccount"];
        const std::optional<QString> id = account.isObject() ? convertedMember(account, "id")
                                                             : std::nullopt;
        // Entries without an id are skipped rather than failing the check. If none is left, the
        // credentials reach no account and the check ends below.
        if (!id)
            continue;
        accounts.push_back({*id, textMember(account, "name").value_or(QStringLiteral("Apple Ads account")),
                            convertedMember(account, "orgId").value_or(QString())});
    }
    if (accounts.empty())
        throw IntegrationError::project();

    const QString entered = field(values, "ad_account_id");
    AdAccount chosen;
    // An entered id must be in the list. With the field blank, a single account is taken as it is,
    // while two or more stop the check with a message listing them, so the choice stays with the
    // user.
    if (!entered.isEmpty()) {
        const auto found = std::find_if(accounts.begin(), accounts.end(),
                                        [&](const AdAccount &account) { return account.id == entered; });
        if (found == accounts.end())
            throw IntegrationError::accountMismatch(
                QStringLiteral("Apple Ads account ") + entered +
                QStringLiteral(" is not accessible to the authenticated credentials. Accessible "
                               "accounts: ") +
                accountList(accounts, QStringLiteral(" (")) + QLatin1Char('.'));
        chosen = *found;
    } else if (accounts.size() > 1) {
        throw IntegrationError::accountSelection(
            QStringLiteral("Choose the Apple Ads account to use. These credentials can access: ") +
            accountList(accounts, QStringLiteral(" (ID ")) +
            QStringLiteral(". Enter the exact account ID and check again."));
    } else {
        chosen = accounts.front();
    }
    // The account list can include accounts of another organization, so the chosen one is compared
    // with the organization the access token belongs to.
    if (!chosen.org.isEmpty() && chosen.org != *org)
        throw IntegrationError::accountMismatch(
            QStringLiteral("The selected Apple Ads account belongs to organization ") + chosen.org +
            QStringLiteral(", but the authenticated API user belongs to organization ") + *org +
            QLatin1Char('.'));

    IntegrationCheckResult result;
    result.identity = chosen.name + QStringLiteral(" · Apple Ads account ") + chosen.id +
                      QStringLiteral(" · organization ") + *org;
    // Filled from the API's answers, so both ids are returned even when the user left the fields
    // blank.
    result.resolvedValues = {{QStringLiteral("ad_account_id"), chosen.id},
                             {QStringLiteral("org_id"), *org}};
    co_return result;
}

// ---- RevenueCat -------------------------------------------------------------------------

struct ProjectPage {
    JSONValue::Array items;
    // No value when next_page is absent or not a text, which marks the last page.
    std::optional<QString> next;
};

ProjectPage projectPage(const JSONValue &answer)
{
    if (!answer.isObject() || !isArrayOfObjects(answer["items"]))
        throw IntegrationError::unavailable();
    return {answer["items"].arrayValue(), textMember(answer, "next_page")};
}

// The next page's address, only ever on the RevenueCat API's own origin: the key goes nowhere else.
QUrl nextPageURL(const QString &next)
{
    const QUrl base = IntegrationEndpoints::base(IntegrationService::revenueCat);
    const QUrl origin(IntegrationEndpoints::origin(IntegrationService::revenueCat));
    const QUrl relative(next, QUrl::StrictMode);
    // A path such as "/v2/projects?limit=100" lands on the API's origin, but a full address
    // replaces the origin altogether. That is why scheme, host and port are compared after
    // resolving.
    const QUrl resolved = origin.resolved(relative);
    if (!relative.isValid() || !resolved.isValid() || resolved.scheme() != base.scheme() ||
        resolved.host().compare(base.host(), Qt::CaseInsensitive) != 0 ||
        resolved.port(-1) != base.port(-1))
        throw IntegrationError::unavailable();
    return resolved;
}

// Both callers pass an item whose id is a text, so the empty fallback for the id is not reached.
IntegrationCheckResult revenueCatResult(const JSONValue &item)
{
    const QString id = textMember(item, "id").value_or(QString());
    IntegrationCheckResult result;
    result.identity = textMember(item, "name").value_or(QStringLiteral("RevenueCat project")) +
                      QStringLiteral(" · RevenueCat project ") + id;
    result.resolvedValues = {{QStringLiteral("project_id"), id}};
    return result;
}

// With a project id entered, pages are read until it turns up. Without one, the first page alone
// decides between taking the only project, reporting none and asking the user to choose.
QCoro::Task<IntegrationCheckResult> revenueCat(IntegrationValidator::Request request,
                                               IntegrationFieldMap values, CancellationToken cancel)
{
    const QString key = field(values, "secret_key");
    const QUrl first = IntegrationEndpoints::url(IntegrationService::revenueCat, "v2/projects?limit=100");
    const JSONValue firstAnswer = co_await getJSON(request, first, key, cancel);
    ProjectPage page = projectPage(firstAnswer);
    const QString wanted = field(values, "project_id");

    if (!wanted.isEmpty()) {
        JSONValue::Array items = page.items;
        // Captures the list by reference, so a later call also sees the pages appended since. An
        // item without a text id never equals the wanted id.
        const auto findWanted = [&items, &wanted]() -> std::optional<JSONValue> {
            for (const JSONValue &item : items) {
                if (textMember(item, "id") == wanted)
                    return item;
            }
            return std::nullopt;
        };
        std::optional<JSONValue> found = findWanted();
        // The first page is already read, so counting starts at 1 and at most nine more are
        // fetched. The loop also ends on a match or when no next page is given.
        for (int pages = 1; !found && page.next && pages < revenueCatPageLimit; ++pages) {
            const QUrl next = nextPageURL(*page.next);
            const JSONValue answer = co_await getJSON(request, next, key, cancel);
            page = projectPage(answer);
            items.insert(items.end(), page.items.begin(), page.items.end());
            found = findWanted();
        }
        if (found)
            co_return revenueCatResult(*found);
        // A next page still waiting means the search stopped at the limit, so the message says
        // access could not be verified. With the list read to its end, the project is reported as
        // not available to the key.
        if (page.next)
            throw IntegrationError::accountMismatch(
                QStringLiteral("RevenueCat project ID ") + wanted +
                QStringLiteral(" was not found in the first 1,000 accessible projects, so its "
                               "access could not be verified. Check the ID or contact support."));
        throw IntegrationError::accountMismatch(
            QStringLiteral("RevenueCat project ID ") + wanted +
            QStringLiteral(" is not available to this key. Check the project ID and key permissions."));
    }

    // A lone project is chosen only when no further page exists, as another page could hold more
    // to choose from.
    if (page.items.size() == 1 && !page.next && textMember(page.items.front(), "id"))
        co_return revenueCatResult(page.items.front());
    // Reached with no projects, or with a single one that has no usable id.
    if (page.items.size() < 2 && !page.next)
        throw IntegrationError::project();
    QStringList listed;
    for (size_t index = 0; index < page.items.size() && index < revenueCatChoiceLimit; ++index) {
        const JSONValue &item = page.items[index];
        if (const std::optional<QString> id = textMember(item, "id"))
            listed << textMember(item, "name").value_or(QStringLiteral("Project")) +
                          QStringLiteral(" (ID ") + *id + QLatin1Char(')');
    }
    // Twelve projects on the page list eight and add the closing hint; three projects with a next
    // page list three and add it too.
    const bool more = page.items.size() > revenueCatChoiceLimit || page.next.has_value();
    throw IntegrationError::accountSelection(
        QStringLiteral("Choose the RevenueCat project to use. This key can access: ") +
        listed.join(QStringLiteral(", ")) + (more ? QStringLiteral(", and possibly more") : QString()) +
        QStringLiteral(". Enter the exact project ID and check again."));
}

// ---- Superwall --------------------------------------------------------------------------

QCoro::Task<IntegrationCheckResult> superwall(IntegrationValidator::Request request,
                                              IntegrationFieldMap values, CancellationToken cancel)
{
    // Makes two requests: the schema request tests the pairing of organization and application,
    // and a small query then tests that the key may read data.
    const QString application = field(values, "application_id");
    // Ends before any request, since both requests need the application id.
    if (application.isEmpty())
        throw IntegrationError::superwallMapping();
    const QString organization = field(values, "organization_id");
    const QString key = field(values, "api_key");
    // Both ids passed the format check: decimal digits only, safe in a path and in the query.
    const QString query = QStringLiteral("v2/organizations/") + organization + QStringLiteral("/query");

    const QUrl schemaURL = IntegrationEndpoints::url(
        IntegrationService::superwall, query + QStringLiteral("/schema?application_id=") + application);
    JSONValue schema;
    try {
        schema = co_await getJSON(request, schemaURL, key, cancel);
    } catch (const IntegrationError &error) {
        rethrowSuperwall(error);
    }
    if (!schema.isObject() || !isArrayOfObjects(schema["standard_events"]))
        throw IntegrationError::unavailable();

    // The number this query returns is not read. An answer of the right shape is enough to show
    // that the key can query the application.
    IntegrationHTTPRequest dataRequest;
    dataRequest.url = IntegrationEndpoints::url(
        IntegrationService::superwall,
        query + QStringLiteral("?default_format=JSON&max_execution_time=10&max_result_rows=1"
                               "&max_result_bytes=900000&result_overflow_mode=throw"));
    dataRequest.method = "POST";
    dataRequest.headers = {{"Authorization", "Bearer " + key.toUtf8()},
                           {"Content-Type", "text/plain"}};
    dataRequest.timeoutSeconds = requestTimeoutSeconds;
    dataRequest.body =
        (QStringLiteral("SELECT uniqIfMergeIf(vendorIds, name = 'paywall_open') AS paywall_users "
                        "FROM open_revenue.sdk_events_agg WHERE applicationId = ") +
         application +
         QStringLiteral(" AND isSandbox = 0 AND tsType = 'event_time' AND ts >= now() - INTERVAL "
                        "1 DAY LIMIT 1 FORMAT JSON"))
            .toUtf8();
    QByteArray body;
    try {
        body = co_await checked(request, dataRequest, cancel);
    } catch (const IntegrationError &error) {
        rethrowSuperwall(error);
    }
    const JSONValue data = JSONValue::parse(body);
    // A query can fail after its 2xx status has been sent and report that in an "exception"
    // member, so the status alone does not prove success.
    if (!data.isObject() || !isArrayOfObjects(data["data"]) || data.contains(QStringLiteral("exception")))
        throw IntegrationError::unavailable();

    IntegrationCheckResult result;
    result.identity = QStringLiteral("Superwall organization ") + organization +
                      QStringLiteral(" · application ") + application;
    // Both ids come back as entered, now confirmed by the two requests. The app_id is only carried
    // along; neither request uses it.
    result.resolvedValues = {{QStringLiteral("organization_id"), organization},
                             {QStringLiteral("application_id"), application},
                             {QStringLiteral("app_id"), field(values, "app_id")}};
    co_return result;
}

// Whatever goes wrong in a flow leaves here as an IntegrationError, so callers have one error type
// to handle. The expected app id matters only to the App Store Connect flow.
QCoro::Task<IntegrationCheckResult> run(IntegrationValidator::Request request,
                                        IntegrationFieldMap values, IntegrationProvider provider,
                                        std::optional<qint64> expectedAppID, CancellationToken cancel)
{
    try {
        // Has to come before the flows: superwall() puts its ids into a path and into query text
        // unquoted, relying on this check having limited them to digits.
        IntegrationCredentialStore::check(values, provider);
        switch (provider.value()) {
        case IntegrationProvider::asc:
            co_return co_await appStoreConnect(request, values, expectedAppID, cancel);
        case IntegrationProvider::apple_ads: co_return co_await appleAds(request, values, cancel);
        case IntegrationProvider::revenuecat: co_return co_await revenueCat(request, values, cancel);
        case IntegrationProvider::superwall: co_return co_await superwall(request, values, cancel);
        }
    } catch (const IntegrationError &) {
        // Caught ahead of the catch-all so that a specific error, such as a wrong account, keeps
        // its kind and text.
        throw;
    } catch (...) {
        // Transport failures, cancellation and unreadable answers all read as unreachable.
    }
    // Also reached when the provider matches none of the cases above.
    throw IntegrationError::unavailable();
}

} // namespace

// The first header with that name wins, whatever its case: "content-type" finds "Content-Type". An
// absent header and an empty value both come back empty.
QByteArray IntegrationHTTPRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// An empty function selects the built-in transfer, so m_request can be called without a further
// test.
IntegrationValidator::IntegrationValidator(Request request)
    : m_request(request ? std::move(request) : defaultRequest())
{
}

IntegrationValidator::Request IntegrationValidator::defaultRequest()
{
    // Captures nothing, so the returned function does not depend on a validator. The request and
    // the token are moved into send(), whose coroutine then owns them.
    return [](IntegrationHTTPRequest request, CancellationToken cancel) {
        return send(std::move(request), std::move(cancel));
    };
}

QCoro::Task<IntegrationCheckResult> IntegrationValidator::validate(IntegrationFieldMap values,
                                                                   IntegrationProvider provider,
                                                                   std::optional<qint64> expectedAppID,
                                                                   CancellationToken cancel) const
{
    // Not a coroutine itself: the task holds its own copy of the request function, so the
    // validator may go away while a check runs.
    return run(m_request, std::move(values), provider, expectedAppID, std::move(cancel));
}

} // namespace Orvane
