/*
 * Runs the whole analysis from a list of reviews to a merged record, first against a scripted
 * provider and at the end through a fake command-line tool. The analyzer splits the reviews into
 * chunks, announces each one, sends its prompt, validates the reply, asks once more if it was
 * unreadable, and merges the chunk results. The scripted provider records what it is sent and
 * takes its replies from a queue, so a test can check both how many calls were made and which
 * answers were left over. Cancellation, redaction of error texts and reuse through the cache are
 * checked on the same path.
 */
#include "AI/AIError.h"
#include "AI/CommandLineReviewProviders.h"
#include "AI/ReviewAnalysisError.h"
#include "ReviewAnalysis/ReviewAnalysisCache.h"
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "ReviewAnalysis/ReviewAnalyzer.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/ChildProcess.h"
#include "Support/Completion.h"
#include "Support/FakeTools.h"
#include "Support/NetworkError.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Orvane;
using Testing::json;

namespace {

// One scripted reply of the fake provider: an answer text, or an error; `during` runs while the
// "model" is working.
struct Step {
    // Ignored when `error` is set.
    QString json;
    std::optional<QString> model;
    std::exception_ptr error;
    std::function<void()> during;
};

// A one-shot provider that answers from a script, resuming from the event loop like a real one,
// and keeps every user message it was sent.
class ScriptedProvider final : public ReviewAIProvider {
public:
    explicit ScriptedProvider(int contextTokens = 200000) : m_context(contextTokens) {}

    // The queue and the records are mutable because completeJSON is const in the interface.
    mutable std::deque<Step> steps;
    bool noticesCancellation = true; // false: answers even when cancelled, as a slow tool may
    mutable QStringList users;
    mutable QStringList systems;
    mutable std::vector<JSONValue> schemas;

    QString label() const override { return QString::fromUtf8("Scripted · s-1"); }
    int contextTokens() const override { return m_context; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel) const override
    {
        // Recorded before anything can fail, so the size of `users` is the number of calls,
        // including those that end in an error.
        users.append(user);
        systems.append(system);
        schemas.push_back(schema);
        // An unplanned extra call ends in an error of a type no test expects, instead of repeating
        // an old answer.
        if (steps.empty())
            throw std::logic_error("the script has no more answers");
        const Step step = steps.front();
        steps.pop_front();
        // Runs before the suspension, so a token cancelled here is already cancelled when the
        // answer arrives.
        if (step.during)
            step.during();
        Completion<> answered;
        // The lambda holds a copy that resolves the same completion on a later turn of the event
        // loop, so the caller really is suspended in between.
        Async::post([answered]() mutable { answered.resolve(); });
        const bool notices = noticesCancellation; // read before the suspension
        // After this point just locals and by-value parameters are used, so resuming needs neither
        // the provider's members nor the caller's arguments.
        co_await answered;
        // Cancellation comes before the scripted error, so a cancelled call reports the
        // cancellation and not the failure.
        if (notices)
            cancel.throwIfCancelled();
        if (step.error)
            std::rethrow_exception(step.error);
        co_return ReviewAICompletion{step.json, step.model};
    }

private:
    int m_context;
};

// Every review says "crashes on start", so one answer fits every chunk.
std::vector<ReviewInput> reviews(int count)
{
    // Ids start at 1000, ratings cycle from 1 to 5 and versions alternate between 1.0 and 1.1.
    // Index 250 thus has id 1250, rating 1 and version 1.0, which the chunk tests count on.
    std::vector<ReviewInput> list;
    for (int i = 0; i < count; ++i)
        list.push_back({QString::number(1000 + i), 1 + i % 5, QStringLiteral("Review %1").arg(i),
                        QStringLiteral("It crashes on start, every time (%1).").arg(i),
                        QStringLiteral("1.%1").arg(i % 2), std::nullopt});
    return list;
}

QString answer(const QString &refs = R"(["r1","r2"])", double score = -0.6)
{
    // arg() fills the lowest marker first, so refs goes into both %1 places and score into %2,
    // although %2 comes first in the text. The second finding quotes something no review says, so
    // each validated answer yields one dropped item.
    return QStringLiteral(R"({"sentiment":{"label":"negative","score":%2,"summary":"Crashes."},
        "topics":[{"name":"Stability","sentiment":"negative","review_refs":%1}],
        "findings":[{"title":"Crashes on start","type":"bug","topic":"Stability","count":2,
                     "severity":3,"review_refs":%1,"quote":"crashes on start"},
                    {"title":"Invented","type":"bug","topic":"x","count":1,"severity":1,
                     "review_refs":["r1"],"quote":"never said this"}],
        "version_changes":[]})")
        .arg(refs)
        .arg(score);
}

Step reply(QString text, std::optional<QString> model = std::nullopt)
{
    return Step{std::move(text), std::move(model), nullptr, nullptr};
}

template <typename Error> Step failing(Error error)
{
    // The template keeps the concrete error type in the exception pointer; taking a base class by
    // value would slice it.
    return Step{QString(), std::nullopt, std::make_exception_ptr(std::move(error)), nullptr};
}

const QDateTime fixedTime = QDateTime::fromString("2025-03-09T10:00:00Z", Qt::ISODate);

// One run with its provider, progress and token, which stay readable after the analysis has ended
// or failed. The provider is shared with the analyzer, so the test sees its records.
struct Analysis {
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::vector<ReviewAnalysisProgress> progress;
    CancellationToken cancel;

    ReviewAnalyzer analyzer(int perChunk = 250) const
    {
        // perChunk limits the number of reviews in a chunk, apart from the token budget.
        ReviewAnalyzer made(provider, perChunk);
        // A fixed clock lets createdAt be compared exactly.
        made.setClock([] { return fixedTime; });
        return made;
    }
    ReviewAnalysisProgressHandler handler()
    {
        // The handler keeps a pointer to this object, so the object must stay in place until the
        // analysis ends; analyze() below makes sure of that by waiting for the result.
        return [this](ReviewAnalysisProgress report) -> QCoro::Task<> {
            progress.push_back(report);
            co_return;
        };
    }
    ReviewAnalysis analyze(const std::vector<ReviewInput> &input, int perChunk = 250)
    {
        return Testing::await(
            analyzer(perChunk).analyze(input, 42, "gb", QString("Pulse"), handler(), cancel));
    }
    // Returns the exception with its type intact, or a null pointer when the analysis succeeds.
    std::exception_ptr failure(const std::vector<ReviewInput> &input, int perChunk = 250)
    {
        try {
            analyze(input, perChunk);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

QString description(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception pointer is undefined, so success is sorted out first.
        if (error)
            std::rethrow_exception(error);
    } catch (const OrvaneError &e) {
        return e.description();
    } catch (...) {
        return "<other error>";
    }
    return "<no error>";
}

} // namespace

TEST(ReviewAnalyzer, SizesChunksFromTheProvidersContext)
{
    // The budget is half of the context with a ceiling of 120000: 128000 gives 64000, while the
    // 500000 from a million is cut down.
    const std::pair<int, int> cases[] = {{128000, 64000}, {200000, 100000}, {1000000, 120000}};
    for (const auto &[context, budget] : cases)
        EXPECT_EQ(ReviewAnalyzer(std::make_shared<ScriptedProvider>(context)).chunkTokenBudget(),
                  budget);
}

TEST(ReviewAnalyzer, NoReviewsAsksNothing)
{
    Analysis run;
    const std::exception_ptr error = run.failure({});
    // The check comes before the first progress report and the first call, as the empty lists
    // below show.
    EXPECT_EQ(Testing::errorAs<ReviewAnalysisError>(error),
              ReviewAnalysisError::schema("no reviews to analyse"));
    EXPECT_TRUE(run.progress.empty());
    EXPECT_TRUE(run.provider->users.empty());
}

TEST(ReviewAnalyzer, OneChunkEndToEnd)
{
    Analysis run;
    run.provider->steps = {reply(answer(), QString("s-1-2025"))};
    const std::vector<ReviewInput> input = reviews(10);
    const ReviewAnalysis analysis = run.analyze(input);

    // A single chunk is announced without a batch number, and its last step speaks of checking
    // quotes, not of merging.
    EXPECT_EQ(run.progress, (std::vector<ReviewAnalysisProgress>{
                                {0.05, QString::fromUtf8("Analysing 10 reviews…")},
                                {0.95, QString::fromUtf8("Checking quotes…")}}));
    ASSERT_EQ(run.provider->users.size(), 1);
    QStringList refs;
    for (int i = 1; i <= 10; ++i)
        refs.append(QStringLiteral("r%1").arg(i));
    // Refs follow the position in the chunk, from r1 for the first review.
    EXPECT_EQ(run.provider->users[0],
              ReviewAnalysisPrompt::userMessage(input, refs, QString("Pulse"), "gb", 1, 1));
    EXPECT_EQ(run.provider->systems[0], ReviewAnalysisPrompt::system());
    EXPECT_EQ(run.provider->schemas[0], ReviewAnalysisPrompt::schema());

    EXPECT_EQ(analysis.appID, 42);
    // The record stores the country in upper case, while the prompt above keeps "gb" as it was
    // passed.
    EXPECT_EQ(analysis.country, "GB");
    EXPECT_EQ(analysis.appName, QString("Pulse"));
    EXPECT_EQ(analysis.createdAt, fixedTime);
    EXPECT_EQ(analysis.provider, QString::fromUtf8("Scripted · s-1"));
    EXPECT_EQ(analysis.model, QString("s-1-2025"));
    EXPECT_EQ(analysis.promptVersion, 2);
    EXPECT_EQ(analysis.fingerprint, ReviewAnalysisPrompt::fingerprint(input));
    EXPECT_EQ(analysis.reviewCount, 10);
    EXPECT_EQ(analysis.chunkCount, 1);
    EXPECT_EQ(analysis.sentiment.label, SentimentLabel::Negative);
    ASSERT_EQ(analysis.findings.size(), 1u);
    // r1 and r2 are resolved to the ids of the first two reviews.
    EXPECT_EQ(analysis.findings[0].reviewIDs, (QStringList{"1000", "1001"}));
    EXPECT_EQ(analysis.dropped, (std::vector<DroppedItem>{
                                    {"finding", "Invented", "quote not found in its reviews"}}));
}

TEST(ReviewAnalyzer, SeveralChunksReportProgressAndMerge)
{
    Analysis run;
    // Each reply cites another ref and only the first has a negative score, so the merged ids and
    // the average show what came from which chunk.
    run.provider->steps = {reply(answer(R"(["r1"])", -1)), reply(answer(R"(["r2"])", 0)),
                           reply(answer(R"(["r3"])", 0))};
    const ReviewAnalysis analysis = run.analyze(reviews(600));

    ASSERT_EQ(run.progress.size(), 4u);
    // 600 reviews at 250 each make chunks of 250, 250 and 100. Batch k of n starts at 0.05 + 0.85
    // * (k - 1) / n, so the second of three is at about 0.333 and the third at 0.617.
    const std::pair<double, const char *> expected[] = {
        {0.05, "Analysing batch 1 of 3 (250 reviews)…"},
        {0.05 + 0.85 / 3, "Analysing batch 2 of 3 (250 reviews)…"},
        {0.05 + 1.7 / 3, "Analysing batch 3 of 3 (100 reviews)…"},
        {0.95, "Merging 3 batches…"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(run.progress[i].fraction, expected[i].first, 1e-9);
        EXPECT_EQ(run.progress[i].message, QString::fromUtf8(expected[i].second));
    }
    EXPECT_NEAR(run.progress[1].fraction, 0.3333, 1e-4);
    EXPECT_NEAR(run.progress[2].fraction, 0.6167, 1e-4);

    // Every chunk numbers its reviews from r1 again.
    ASSERT_EQ(run.provider->users.size(), 3);
    EXPECT_TRUE(run.provider->users[1].contains(
        "Reviews in this batch: 250 (batch 2 of 3; report only what this batch shows)"));
    EXPECT_TRUE(run.provider->users[1].contains("<review ref=\"r1\" rating=\"1\" version=\"1.0\">\n"
                                                "<title>Review 250</title>"));
    // The last chunk has 100 reviews, so its refs end at r100.
    EXPECT_FALSE(run.provider->users[2].contains("ref=\"r101\""));

    EXPECT_EQ(analysis.chunkCount, 3);
    EXPECT_EQ(analysis.reviewCount, 600);
    EXPECT_EQ(analysis.model, std::nullopt);
    // The mean is weighted by chunk size: (-1 * 250 + 0 + 0) / 600 is about -0.417, where a plain
    // mean of the three scores would be -0.333.
    EXPECT_NEAR(analysis.sentiment.score, -250.0 / 600, 1e-9);
    ASSERT_EQ(analysis.findings.size(), 1u);
    // The same finding from three chunks becomes one with all its reviews: r1 of the first is
    // 1000, r2 of the second is index 251, and r3 of the third is index 502.
    EXPECT_EQ(analysis.findings[0].reviewIDs, (QStringList{"1000", "1251", "1502"}));
    // Dropped items are not merged; the invented finding is listed once per chunk.
    EXPECT_EQ(analysis.dropped.size(), 3u);
}

TEST(ReviewAnalyzer, RetriesAChunkOnceWhenItsAnswerIsUnreadable)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
        int calls;
        // Empty means the analysis must succeed.
        std::optional<ReviewAnalysisError> error;
    };
    const Case cases[] = {
        {"prose, then an answer",
         {reply("Sorry, no JSON", QString("first")), reply(answer())},
         2,
         {}},
        {"off the schema twice: the second error",
         {reply(R"({"sentiment":1})"), reply("[]")},
         2,
         ReviewAnalysisError::notJSON("could not parse")},
        {"cut off, then off the schema",
         {failing(ReviewAnalysisError::truncated()), reply(R"({"a":1})")},
         2,
         ReviewAnalysisError::schema("unexpected or missing fields")},
        {"refused: not asked again",
         {failing(ReviewAnalysisError::refused())},
         1,
         ReviewAnalysisError::refused()},
        {"the tool failed: not asked again",
         {failing(ReviewAnalysisError::provider("Codex isn't installed."))},
         1,
         ReviewAnalysisError::provider("Codex isn't installed.")},
    };
    for (const Case &c : cases) {
        Analysis run;
        run.provider->steps = {c.steps.begin(), c.steps.end()};
        const std::exception_ptr error = run.failure(reviews(5));
        EXPECT_EQ(run.provider->users.size(), c.calls) << c.name;
        // A success gives no exception and so an empty optional, which matches an empty
        // expectation. When both attempts fail, the error of the second is the one that reaches
        // the caller.
        EXPECT_EQ(Testing::errorAs<ReviewAnalysisError>(error), c.error) << c.name;
        // A failed run has announced its chunk and nothing more; a successful one adds the final
        // step.
        EXPECT_EQ(run.progress.size(), c.error ? 1u : 2u) << c.name << ": a retry reports nothing";
        if (c.calls == 2) {
            // The second request repeats the first word for word and says nothing about the failed
            // answer.
            EXPECT_EQ(run.provider->users[0], run.provider->users[1]) << c.name;
        }
    }

    // The model of the failed answer is the one remembered.
    Analysis run;
    run.provider->steps = {reply("nope", QString("first")), reply(answer(), QString("second"))};
    EXPECT_EQ(run.analyze(reviews(3)).model, QString("first"));
}

TEST(ReviewAnalyzer, AFailingChunkFailsTheWholeAnalysis)
{
    Analysis run;
    // Six reviews at two per chunk need three calls, and the error comes on the second. An
    // overloaded service is not asked again by the analyzer, so the third answer stays in the
    // queue.
    run.provider->steps = {reply(answer()), failing(AIError::overloaded(AIProviderID::Anthropic)),
                           reply(answer())};
    const std::exception_ptr error = run.failure(reviews(6), 2);
    // The next line reads the optional, so an empty one has to stop the test here.
    ASSERT_TRUE(Testing::errorAs<AIError>(error).has_value());
    EXPECT_EQ(Testing::errorAs<AIError>(error)->kind(), AIError::Kind::Overloaded);
    EXPECT_EQ(run.provider->users.size(), 2) << "the third chunk is never sent";
    EXPECT_EQ(run.provider->steps.size(), 1u);
    EXPECT_EQ(run.progress.size(), 2u);
}

TEST(ReviewAnalyzer, CancellationStopsBetweenChunksAndBeforeARetry)
{
    // Cancelled while the second chunk's progress is shown: its call is never made.
    Analysis between;
    between.provider->steps = {reply(answer()), reply(answer()), reply(answer())};
    const ReviewAnalysisProgressHandler recordAndCancel =
        [&between](ReviewAnalysisProgress report) -> QCoro::Task<> {
        between.progress.push_back(report);
        // The second report announces the second chunk. The token has to be checked after the
        // handler returns and before the provider is called, or a second message would be
        // recorded.
        if (between.progress.size() == 2)
            between.cancel.cancel();
        co_return;
    };
    const std::vector<ReviewInput> input = reviews(6);
    // The temporary analyzer lives until the end of this full expression, and await finishes
    // within it.
    EXPECT_THROW(Testing::await(between.analyzer(2).analyze(input, 42, "gb", std::nullopt,
                                                            recordAndCancel, between.cancel)),
                 CancellationError);
    EXPECT_EQ(between.provider->users.size(), 1);

    // Cancelled while an unreadable answer is on its way: no second attempt.
    Analysis retry;
    Step unreadable = reply("garbage");
    unreadable.during = [&retry] { retry.cancel.cancel(); };
    retry.provider->steps = {unreadable, reply(answer())};
    // With this off the provider delivers the garbage despite the cancelled token, so the
    // cancellation has to come from the analyzer's own check before the retry. Left on, the
    // provider would throw it first.
    retry.provider->noticesCancellation = false;
    EXPECT_TRUE(Testing::errorAs<CancellationError>(retry.failure(reviews(3))).has_value());
    EXPECT_EQ(retry.provider->users.size(), 1);
}

TEST(ReviewAnalyzer, FailureTextsLeaveRedacted)
{
    // The value has to be known before an error text with it passes through the analyzer.
    IntegrationSecrets::registerValue("analyzer-secret-4711");
    struct Case {
        Step step;
        QString text;
    };
    // The first key is never registered and is recognised by its form, which gives "[key]"; the
    // registered value becomes "[REDACTED]". In the web address only the value of the token
    // parameter goes and the rest stays readable.
    const Case cases[] = {
        {failing(ReviewAnalysisError::provider("Tool said: key sk-proj-abcdefghijklmnopqrstuv")),
         "Tool said: key [key]"},
        {failing(ReviewAnalysisError::provider("Tool said: analyzer-secret-4711")),
         "Tool said: [REDACTED]"},
        {failing(NetworkError(NetworkFailure::HostNotFoundError,
                              "Host not found: https://x.test/v1?token=analyzer-secret-4711")),
         "Host not found: https://x.test/v1?token=[REDACTED]"},
        {failing(ProcessLaunchError("Couldn't start claude: analyzer-secret-4711")),
         "Couldn't start claude: [REDACTED]"},
    };
    for (const Case &c : cases) {
        Analysis run;
        // One step is enough because none of these errors is retried. A second call would find the
        // script empty, and the text would read "<other error>".
        run.provider->steps = {c.step};
        EXPECT_EQ(description(run.failure(reviews(2))), c.text);
    }
}

TEST(ReviewAnalyzer, AResultKeptInTheCacheIsFreshForTheSameReviews)
{
    Testing::TempDir base;
    Analysis run;
    run.provider->steps = {reply(answer(), QString("s-1-2025"))};
    std::vector<ReviewInput> input = reviews(4);
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "GB", input, base.path()), std::nullopt);
    const ReviewAnalysis analysis = run.analyze(input);
    // The test saves the record itself; the analyzer is not given the directory.
    ReviewAnalysisCache::save(analysis, base.path());

    // The reviews screen opens again: the stored analysis fits, and nothing is asked.
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "gb", input, base.path()), analysis);
    // The edited text changes the fingerprint, so fresh() finds no match, while load() still
    // returns the stored record because it doesn't look at the reviews.
    input[2].text += " Fixed now.";
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "GB", input, base.path()), std::nullopt);
    EXPECT_EQ(ReviewAnalysisCache::load(42, "GB", base.path()), analysis);
    EXPECT_EQ(run.provider->users.size(), 1);
}

TEST(ReviewAnalyzer, ThroughTheClaudeCodeTool)
{
    Testing::FakeTools tools;
    // Only r1 is cited because the second chunk has a single review; r2 would be unknown there and
    // its items dropped.
    const QString structured = answer(R"(["r1"])");
    // The script has one step, and it answers each start of the tool. The answer is passed as
    // structured_output, and the key under modelUsage is the model name the analysis reports.
    tools.setSteps(JSONValue::array({JSONValue::object(
        {{"lines", JSONValue::array({JSONValue::object(
                       {{"type", "result"},
                        {"subtype", "success"},
                        {"is_error", false},
                        {"result", ""},
                        {"structured_output", JSONValue::parse(structured)},
                        {"modelUsage", JSONValue::object({{"claude-sonnet-5-5",
                                                           JSONValue::object({})}})}})})}})}));
    auto provider = std::make_shared<ClaudeCodeReviewProvider>(tools.claude(), "sonnet");
    ReviewAnalyzer analyzer(provider, 2);
    const std::vector<ReviewInput> input = reviews(3);
    const ReviewAnalysis analysis =
        Testing::await(analyzer.analyze(input, 42, "us", std::nullopt, {}, {}));

    const std::vector<JSONValue> starts = tools.starts();
    ASSERT_EQ(starts.size(), 2u);
    // The third review is alone in the second batch and is numbered r1 again. The prompt reaches
    // the tool through standard input, while the schema and system prompt are arguments.
    EXPECT_EQ(starts[1]["stdin"].string(),
              ReviewAnalysisPrompt::userMessage({input[2]}, {"r1"}, std::nullopt, "us", 2, 2));
    const QStringList argv = Testing::FakeTools::argv(starts[0]);
    EXPECT_EQ(argv.at(argv.indexOf("--json-schema") + 1),
              ReviewAIProvider::sortedJSON(ReviewAnalysisPrompt::schema()));
    EXPECT_EQ(argv.at(argv.indexOf("--system-prompt") + 1), ReviewAnalysisPrompt::system());
    EXPECT_EQ(analysis.provider, QString::fromUtf8("Claude Code · sonnet"));
    EXPECT_EQ(analysis.model, QString("claude-sonnet-5-5"));
    EXPECT_EQ(analysis.chunkCount, 2);
    // Both chunks cite r1, which is review 1000 in the first and 1002 in the second.
    EXPECT_EQ(analysis.findings.at(0).reviewIDs, (QStringList{"1000", "1002"}));

    // Cancelled while the second batch is announced: the tool is not started again.
    CancellationToken cancel;
    int reports = 0;
    const ReviewAnalysisProgressHandler cancelSecond =
        [&](ReviewAnalysisProgress) -> QCoro::Task<> {
        if (++reports == 2)
            cancel.cancel();
        co_return;
    };
    EXPECT_THROW(
        Testing::await(analyzer.analyze(input, 42, "us", std::nullopt, cancelSecond, cancel)),
        CancellationError);
    // Two starts from the first run and one from this run, whose second batch was never sent.
    EXPECT_EQ(tools.starts().size(), 3u);

    // A tool failure carrying a secret reaches the caller redacted, and is not retried.
    IntegrationSecrets::registerValue("claude-analysis-secret-31");
    // Replaces the script but not the count of starts, which goes on from 3.
    tools.setSteps(json(R"([{"err":"boom claude-analysis-secret-31\n"},{"exit":1}])"));
    try {
        Testing::await(analyzer.analyze(input, 42, "us", std::nullopt, {}, {}));
        FAIL();
    } catch (const ReviewAnalysisError &error) {
        EXPECT_EQ(error.description(), "Claude Code error: boom [REDACTED]");
    }
    // One start more, though the run has two batches: the failure of the first ends it without a
    // retry.
    EXPECT_EQ(tools.starts().size(), 4u);
}
