/*
 * Pins down ReviewAnalysisError as a value: the sentence each factory function yields, equality by
 * case and text, and the retry flag. Some cases wrap a detail or pass a provider's message
 * through, others have a fixed sentence. The flag matters beyond this class, since the analyzer
 * tests expect a second request after an unreadable or cut-off answer and none after a refusal or
 * a provider failure.
 */
#include "AI/ReviewAnalysisError.h"

#include <gtest/gtest.h>

using Orvane::ReviewAnalysisError;

TEST(ReviewAnalysisError, DescriptionsInsertTheDetailAsItIs)
{
    struct Case {
        ReviewAnalysisError error;
        QString text;
    };
    // An empty detail still leaves its brackets, and " padded " keeps both spaces, which gives two
    // after the colon. A caller that wants a tidy sentence has to trim the detail first.
    const Case cases[] = {
        {ReviewAnalysisError::notJSON("could not parse"),
         "The AI didn't return valid JSON (could not parse)."},
        {ReviewAnalysisError::notJSON(""), "The AI didn't return valid JSON ()."},
        {ReviewAnalysisError::schema("no reviews to analyse"),
         "The AI's answer didn't match the expected format: no reviews to analyse."},
        {ReviewAnalysisError::schema(" padded "),
         "The AI's answer didn't match the expected format:  padded ."},
        {ReviewAnalysisError::provider("Codex isn't installed."), "Codex isn't installed."},
        {ReviewAnalysisError::noProvider(),
         QString::fromUtf8("No AI provider is connected. Connect one in Settings → AI provider.")},
        {ReviewAnalysisError::refused(), "The AI declined to analyse these reviews."},
        {ReviewAnalysisError::truncated(), "The AI's answer was cut off. Try again."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.description(), c.text);
        // what() has to carry the same text as UTF-8 bytes; the arrow in the noProvider sentence
        // would expose a narrower encoding.
        EXPECT_STREQ(c.error.what(), c.text.toUtf8().constData());
    }
}

TEST(ReviewAnalysisError, EqualityFollowsCaseAndText)
{
    EXPECT_EQ(ReviewAnalysisError::schema("a"), ReviewAnalysisError::schema("a"));
    EXPECT_NE(ReviewAnalysisError::schema("a"), ReviewAnalysisError::notJSON("a"));
    EXPECT_NE(ReviewAnalysisError::schema("a"), ReviewAnalysisError::schema("b"));
    EXPECT_EQ(ReviewAnalysisError::refused(), ReviewAnalysisError::refused());
    EXPECT_NE(ReviewAnalysisError::refused(), ReviewAnalysisError::truncated());
    // A provider message equal to another case's text is still a different error.
    EXPECT_NE(ReviewAnalysisError::provider(ReviewAnalysisError::refused().description()),
              ReviewAnalysisError::refused());
}

TEST(ReviewAnalysisError, OnlyAnswerShapeFailuresAreRetried)
{
    EXPECT_TRUE(ReviewAnalysisError::notJSON("x").isRetryable());
    EXPECT_TRUE(ReviewAnalysisError::schema("x").isRetryable());
    EXPECT_TRUE(ReviewAnalysisError::truncated().isRetryable());
    EXPECT_FALSE(ReviewAnalysisError::provider("x").isRetryable());
    EXPECT_FALSE(ReviewAnalysisError::noProvider().isRetryable());
    EXPECT_FALSE(ReviewAnalysisError::refused().isRetryable());
}
