/*
 * Checks the path of an AI listing suggestion: a prompt and schema go to a provider, its answer
 * comes back as text, and validate either returns a decoded Review or throws a Failure with a
 * fixed message. Most cases feed validate hand-made answers, each meant to fail at one step. The
 * later ones run the whole coroutine against FakeProvider, which records the request and can throw
 * or cancel in the middle. The listing and the read-only set below are shared by nearly all of
 * them, so changing a value there shifts many expectations.
 */
#include "Support/Printers.h"
#include "AI/ReviewAIProvider.h"
#include "Rules/ListingReview.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The provider a review holds for its whole run; the test keeps the object itself.
template <typename Provider>
std::shared_ptr<const Orvane::ReviewAIProvider> shared(const Provider &provider)
{
    // The aliasing constructor with an empty owner gives a pointer that refers to the object but
    // never deletes it. The provider must therefore outlive the run, which holds here because
    // Testing::await returns only once the task has ended.
    return std::shared_ptr<const Orvane::ReviewAIProvider>(std::shared_ptr<void>(), &provider);
}

using namespace Orvane;
using namespace Orvane::ListingOptimization;

const QString unreadable = "The response could not be read.";
const QString conflicting = "The response contains conflicting decisions.";
// One message covers every cause in step 3, so the test name is what tells those cases apart.
const QString unavailable =
    "A field was unavailable, repeated, unchanged or based on different text.";
const QString breaksRule = "A proposed field breaks a listing rule.";
const QString keywordBytes = "The keyword field exceeds 100 UTF-8 bytes.";
const QString keywordIssue = "The proposal introduces a keyword-field issue.";

// The fields this locale has. The keywords take 20 of 100 bytes and contain no repeats, so each
// keyword problem in the tests comes from the proposal. support_url is present to show that having
// a value does not make a field changeable.
const BulkEdit::Values listing = {{"name", "Aqua Log"},
                                  {"subtitle", "Water reminder"},
                                  {"keywords", "hydrate,drink,health"},
                                  {"description", "Track every glass."},
                                  {"support_url", "https://example.com/help"}};
const std::set<QString> readOnly = {"description"};

// Builds one change as JSON text. The serializer does the quoting, so values may hold quotes or
// line breaks, as the case with a trailing newline does.
QString change(const QString &field, const QString &before, const QString &after,
               const QString &reason = "Uses unused room.")
{
    return QString::fromUtf8(JSONValue::object({{"field", field},
                                                {"before", before},
                                                {"after", after},
                                                {"reason", reason}})
                                 .serialize());
}

QString answer(const QStringList &changes, bool needsChanges = true,
               const QString &summary = "The keyword field has room.")
{
    // The changes arrive as finished JSON text and are spliced into the empty array after
    // serializing. That lets a test pass in a change with a missing key. The splice relies on
    // compact output without spaces; the leading quote in the pattern keeps it from matching
    // needs_changes.
    return QString::fromUtf8(JSONValue::object({{"needs_changes", needsChanges},
                                                {"summary", summary},
                                                {"changes", JSONValue::array({})},
                                                {"unresolved", JSONValue::array({})}})
                                 .serialize())
        .replace("\"changes\":[]", "\"changes\":[" + changes.join(',') + "]");
}

QString keywordChange(const QString &after)
{
    // Starting from the listing's own text means the change passes the check on "before", and the
    // test reaches whatever step it is after.
    return change("keywords", listing.at("keywords"), after);
}

QString rejection(const QString &json, const BulkEdit::Values &current = listing)
{
    // Only Failure is caught. Any other exception escapes and fails the test, so it can't pass for
    // a rejection.
    try {
        validate(json, current, readOnly);
    } catch (const Failure &failure) {
        // This is the bare reason, without the sentences that errorDescription puts around it.
        return failure.message();
    }
    return "(accepted)";
}

struct ValidationCase {
    const char *name;
    QString json;
    QString outcome;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ValidationCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ValidationCase &c, std::ostream *out)
{
    *out << c.name;
}

class ListingReviewValidation : public testing::TestWithParam<ValidationCase> {};

// The steps run in a fixed order and the first that fails gives the message. 101 keyword letters
// break both the field rule and the byte limit, yet the outcome is the message of step 4, not of
// step 5.
TEST_P(ListingReviewValidation, FirstFailingCheckWins)
{
    EXPECT_EQ(rejection(GetParam().json), GetParam().outcome) << GetParam().json.toStdString();
}

// Globals of one file are initialized from top to bottom, so this must stay below listing, which
// keywordChange reads.
const QString valid = answer({keywordChange("hydrate,drink,health,intake,sip")});

// The replacements on valid count on the serializer's sorted, compact output: "changes" is the
// first key and "unresolved" the last. A pattern that no longer matched would leave the answer
// valid. Some numbers: the name in NameOverLimit has 31 characters against 30. In
// KeywordsOverLimitWithBlanks 99 letters and two blanks make 101 bytes, but trimmed they are 99,
// so step 4 passes and step 5 refuses. In SubtitleCoversAKeyword "Drink" repeats the keyword
// "drink", although the keywords themselves are untouched.
INSTANTIATE_TEST_SUITE_P(
    Answers, ListingReviewValidation,
    testing::Values(
        ValidationCase{"Valid", valid, "(accepted)"},
        ValidationCase{"NothingToChange", answer({}, false, "Already strong."), "(accepted)"},
        ValidationCase{"ExtraKeysIgnored",
                       QString(valid).replace("{\"changes\"", "{\"confidence\":0.9,\"changes\""),
                       "(accepted)"},
        // Step 1: the document itself.
        ValidationCase{"MalformedJSON", "{\"needs_changes\": true,", unreadable},
        ValidationCase{"MarkdownFences", "```json\n" + valid + "\n```", unreadable},
        ValidationCase{"Prose", "Here is my review: " + valid, unreadable},
        ValidationCase{"MissingUnresolved", QString(valid).replace(",\"unresolved\":[]", ""),
                       unreadable},
        ValidationCase{"NeedsChangesAsText",
                       QString(valid).replace("\"needs_changes\":true", "\"needs_changes\":\"true\""),
                       unreadable},
        ValidationCase{"ChangeWithoutReason",
                       answer({"{\"field\":\"keywords\",\"before\":\"a\",\"after\":\"b\"}"}),
                       unreadable},
        ValidationCase{"TopLevelArray", "[" + valid + "]", unreadable},
        // Step 2: the decision agrees with the changes.
        ValidationCase{"BlankSummary", answer({}, false, " \n\t"), conflicting},
        ValidationCase{"NeedsChangesWithoutChanges", answer({}, true), conflicting},
        ValidationCase{"ChangesWithoutNeed",
                       answer({keywordChange("hydrate,drink,health,intake")}, false),
                       conflicting},
        // Step 3: each change names a field it may change and starts from its exact text.
        ValidationCase{"InventedField", answer({change("icon", "", "A new icon")}), unavailable},
        ValidationCase{"URLField",
                       answer({change("support_url", "https://example.com/help",
                                      "https://example.com/support")}),
                       unavailable},
        ValidationCase{"ReadOnlyField",
                       answer({change("description", "Track every glass.", "Track each sip.")}),
                       unavailable},
        ValidationCase{"FieldTheLocaleLacks",
                       answer({change("promotional_text", "", "Now with reminders.")}),
                       unavailable},
        ValidationCase{"SameFieldTwice",
                       answer({keywordChange("hydrate,drink,health,intake"),
                               keywordChange("hydrate,drink,health,log")}),
                       unavailable},
        ValidationCase{"BeforeWithTrailingSpace",
                       answer({change("keywords", "hydrate,drink,health ", "hydrate,intake")}),
                       unavailable},
        ValidationCase{"OnlyBlanksChange", answer({keywordChange("  hydrate,drink,health\n")}),
                       unavailable},
        ValidationCase{"BlankReason",
                       answer({change("keywords", "hydrate,drink,health", "hydrate,intake", " ")}),
                       unavailable},
        // Step 4: the field rules.
        ValidationCase{"NameOverLimit",
                       answer({change("name", "Aqua Log", "Aqua Log: Daily Hydration Coach")}),
                       breaksRule},
        ValidationCase{"KeywordsOverLimit", answer({keywordChange(QString(101, u'k'))}),
                       breaksRule},
        // Step 5: surrounding blanks alone push the untrimmed text past 100 bytes.
        ValidationCase{"KeywordsOverLimitWithBlanks",
                       answer({keywordChange(QString(99, u'k') + "  ")}), keywordBytes},
        // Step 6: no keyword-field problem the listing did not already have.
        ValidationCase{"AddsARepeat", answer({keywordChange("hydrate,drink,health,drink")}),
                       keywordIssue},
        ValidationCase{"SubtitleCoversAKeyword",
                       answer({change("subtitle", "Water reminder", "Drink reminder")}),
                       keywordIssue}));

// Unresolved notes are passed through as they are and do not affect whether the answer is
// accepted.
TEST(ListingReview, ReturnsTheDecodedReviewUnchanged)
{
    const QString json =
        answer({keywordChange("hydrate,drink,health,intake")}, true, "Room left.")
            .replace("\"unresolved\":[]", "\"unresolved\":[\"The support URL is not reachable.\"]");
    const Review review = validate(json, listing, readOnly);
    EXPECT_EQ(review, (Review{true,
                              "Room left.",
                              {Change{"keywords", "hydrate,drink,health",
                                      "hydrate,drink,health,intake", "Uses unused room."}},
                              {"The support URL is not reachable."}}));
    // A stored answer validates again, until the user edits a field it changes.
    const QString stored = QString::fromUtf8(review.toJSON().serialize());
    EXPECT_EQ(validate(stored, listing, readOnly), review);
    BulkEdit::Values edited = listing;
    edited["keywords"] = "hydrate,drink";
    // The stored change starts from "hydrate,drink,health", which is no longer the current text,
    // so step 3 refuses it.
    EXPECT_EQ(rejection(stored, edited), unavailable);
}

TEST(ListingReview, ToleratesKeywordProblemsTheListingAlreadyHad)
{
    BulkEdit::Values repeated = listing;
    repeated["keywords"] = "drink,drink,health";
    // Changes only the name, so the repeated "drink" is reported both before and after. Only a
    // message that is new after the change leads to a rejection.
    const QString json = answer({change("name", "Aqua Log", "Aqua Log Daily")});
    EXPECT_EQ(rejection(json, repeated), "(accepted)");
    // The same repeat written again gives the same message: still nothing new.
    EXPECT_EQ(rejection(answer({change("keywords", "drink,drink,health", "drink,drink,health,sip")}),
                        repeated),
              "(accepted)");
}

// errorDescription wraps the reason between two fixed sentences for the user, while message, used
// by rejection above, gives the reason alone.
TEST(ListingReview, FailureTextTellsTheDraftIsUnchanged)
{
    const Failure failure = Failure::invalid(unreadable);
    EXPECT_EQ(failure.errorDescription(), "The AI returned an unsafe or invalid listing "
                                          "suggestion. The response could not be read. Your "
                                          "draft has not changed.");
}

TEST(ListingReview, PromptAndSchema)
{
    // Pins the length in UTF-16 units and, below, five lines. An edit to the prompt that changes
    // its length has to update this number on purpose.
    EXPECT_EQ(systemPrompt().size(), 1755);
    EXPECT_EQ(systemPrompt().count(u'\n'), 4);
    EXPECT_TRUE(systemPrompt().startsWith("Carefully review an App Store listing"));
    EXPECT_TRUE(systemPrompt().endsWith("Changes are drafts for user approval."));

    const JSONValue &s = schema();
    EXPECT_EQ(s["type"], JSONValue("object"));
    // The schema forbids extra keys, yet validate ignores them, as ExtraKeysIgnored shows: the
    // request is stricter than the reading of the answer.
    EXPECT_EQ(s["additionalProperties"], JSONValue(false));
    EXPECT_EQ(s["required"],
              JSONValue::array({"needs_changes", "summary", "changes", "unresolved"}));
    EXPECT_EQ(s["properties"]["needs_changes"], JSONValue::object({{"type", "boolean"}}));
    EXPECT_EQ(s["properties"]["unresolved"]["items"], JSONValue::object({{"type", "string"}}));
    const JSONValue item = s["properties"]["changes"]["items"];
    EXPECT_EQ(item["additionalProperties"], JSONValue(false));
    EXPECT_EQ(item["required"], JSONValue::array({"field", "before", "after", "reason"}));
    // The six text fields a change may name. The URL fields are absent, in line with step 3, which
    // refuses a change to support_url.
    EXPECT_EQ(item["properties"]["field"]["enum"],
              JSONValue::array({"name", "subtitle", "keywords", "promotional_text", "description",
                                "whats_new"}));
    EXPECT_EQ(item["properties"]["reason"], JSONValue::object({{"type", "string"}}));
}

// Answers with a fixed text, and remembers what it was asked.
class FakeProvider final : public ReviewAIProvider {
public:
    QString reply;
    std::function<void(CancellationToken)> during; // runs while "waiting" for the model
    // Mutable because completeJSON is const and the review sees the provider only through a
    // pointer to const.
    mutable int calls = 0;
    mutable QString system;
    mutable QString user;
    mutable JSONValue schema;

    QString label() const override { return QStringLiteral("Fake · model"); }
    int contextTokens() const override { return 1000; }
    // The arguments are taken by value, so the coroutine's frame holds its own copies and does not
    // depend on the caller's strings.
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel) const override
    {
        ++calls;
        // The parameters hide the members of the same name, so this-> is needed to store them.
        this->system = system;
        this->user = user;
        this->schema = schema;
        // Runs after the request has been recorded, so calls is 1 even when the hook throws or
        // cancels. An exception thrown here is kept in the task and comes out where the task is
        // awaited.
        if (during)
            during(cancel);
        co_return ReviewAICompletion{reply, QStringLiteral("fake-1")};
    }
};

TEST(ListingReview, ReviewSendsTheListingAndValidatesTheAnswer)
{
    FakeProvider provider;
    provider.reply = valid;
    // The keys are given out of order, as are the read-only fields below, to show that the request
    // sorts both.
    const JSONValue context = JSONValue::object(
        {{"research", JSONValue::array({"water tracker"})}, {"link", "https://a/b"}});
    const Review review = Testing::await(
        ListingOptimization::review(shared(provider), listing, context, {"whats_new", "description"}));
    EXPECT_EQ(review.changes.size(), 1u);
    EXPECT_EQ(provider.calls, 1);
    EXPECT_EQ(provider.system, systemPrompt());
    EXPECT_EQ(provider.schema, schema());
    // The whole request is compared as text. The listing goes out complete, including support_url
    // and the read-only description, which the model may read but not change; slashes are escaped.
    EXPECT_EQ(provider.user,
              R"({"available_evidence":{"link":"https:\/\/a\/b","research":["water tracker"]},)"
              R"("current_listing":{"description":"Track every glass.","keywords":)"
              R"("hydrate,drink,health","name":"Aqua Log","subtitle":"Water reminder",)"
              R"("support_url":"https:\/\/example.com\/help"},)"
              R"("read_only_fields":["description","whats_new"]})");
    // Parsing turns the escaped slashes back, so the model is given the true address.
    EXPECT_EQ(JSONValue::parse(provider.user.toUtf8())["current_listing"]["support_url"],
              JSONValue("https://example.com/help"));
}

TEST(ListingReview, ReviewRejectsABadAnswerWithTheFixedMessage)
{
    FakeProvider provider;
    // 31 letters against the name's limit of 30, so the answer is readable and fails at the field
    // rules.
    provider.reply = answer({change("name", "Aqua Log", QString(31, u'n'))});
    EXPECT_THROW(
        Testing::await(ListingOptimization::review(shared(provider), listing, JSONValue(), readOnly)),
        Failure);
}

TEST(ListingReview, ReviewPassesProviderErrorsOnUnchanged)
{
    FakeProvider provider;
    provider.during = [](CancellationToken) { throw std::runtime_error("refused"); };
    try {
        Testing::await(ListingOptimization::review(shared(provider), listing, JSONValue(), readOnly));
        // Reached only if the error was swallowed. The exact text is compared below, so a message
        // with anything added would fail as well.
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "refused");
    }
}

TEST(ListingReview, ReviewObservesCancellationBeforeAndAfterTheRequest)
{
    FakeProvider provider;
    provider.reply = valid;
    CancellationToken cancelled;
    // Cancelled before the start, so the provider must not be asked at all; the count of 0 proves
    // it.
    cancelled.cancel();
    EXPECT_THROW(Testing::await(ListingOptimization::review(shared(provider), listing, JSONValue(),
                                                              readOnly, cancelled)),
                 CancellationError);
    EXPECT_EQ(provider.calls, 0);

    CancellationToken later;
    // The hook gets its own token object, but cancelling it is seen through "later", so copies
    // share one state. The reply would have been valid: the review is dropped because of the
    // cancellation alone, after one call.
    provider.during = [](CancellationToken cancel) { cancel.cancel(); };
    EXPECT_THROW(Testing::await(
                     ListingOptimization::review(shared(provider), listing, JSONValue(), readOnly, later)),
                 CancellationError);
    EXPECT_EQ(provider.calls, 1);
}

} // namespace
