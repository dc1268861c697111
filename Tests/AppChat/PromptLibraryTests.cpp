// The prompt library: its categories, the table's shape and the search over it.
#include "Chat/PromptLibrary.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Keeps the order of the items, so comparing two such lists checks the order as well as the
// content.
QStringList ids(const std::vector<PromptLibraryItem> &items)
{
    QStringList out;
    for (const PromptLibraryItem &item : items)
        out << item.id;
    return out;
}

} // namespace

TEST(PromptLibrary, CategoriesReadOnlyTheirExactRawValues)
{
    // The order matters as well as the number: the table test below expects the prompts to follow
    // it.
    ASSERT_EQ(PromptCategory::allCases().size(), 12u);
    EXPECT_EQ(PromptCategory::allCases().front(), PromptCategory::Start);
    EXPECT_EQ(PromptCategory::allCases().back(), PromptCategory::Thinking);
    // Neither capitals nor surrounding spaces are forgiven. An unknown text gives nullopt, not a
    // default category.
    EXPECT_EQ(PromptCategory::fromRawValue(QStringLiteral("start")), PromptCategory::Start);
    EXPECT_EQ(PromptCategory::fromRawValue(QStringLiteral("Start")), std::nullopt);
    EXPECT_EQ(PromptCategory::fromRawValue(QStringLiteral("start ")), std::nullopt);
    // The long title is also searched by the library; the chip has a shorter form of its own.
    EXPECT_EQ(PromptCategory(PromptCategory::Keywords).title(), QStringLiteral("Keywords & metadata"));
    EXPECT_EQ(PromptCategory(PromptCategory::Keywords).chipTitle(), QStringLiteral("Keywords"));

    // Start and growth share the accent; every other category has a colour of its own.
    QSet<QRgb> others;
    for (const PromptCategory category : PromptCategory::allCases()) {
        if (category == PromptCategory::Start || category == PromptCategory::Growth)
            continue;
        others.insert(category.tint().light);
    }
    // Twelve categories less the two skipped ones. A set drops duplicates, so two categories with
    // the same light colour would leave 9.
    EXPECT_EQ(others.size(), 10);
    EXPECT_FALSE(others.contains(Theme::accent.light));
    EXPECT_EQ(PromptCategory(PromptCategory::Growth).tint(), Theme::accent);
}

TEST(PromptLibrary, TheTableIsGroupedByCategoryWithUniqueIds)
{
    const std::vector<PromptLibraryItem> &items = PromptLibrary::all();
    // The sizes below add up to this number. Adding a prompt means changing both, and possibly the
    // placeholder and bracket totals and the counts in the search test.
    ASSERT_EQ(items.size(), 72u);
    const std::map<PromptCategory::Value, size_t> sizes{
        {PromptCategory::Start, 6},        {PromptCategory::Research, 7},
        {PromptCategory::Keywords, 10},    {PromptCategory::Competitors, 6},
        {PromptCategory::Reviews, 7},      {PromptCategory::Opportunities, 6},
        {PromptCategory::Localization, 5}, {PromptCategory::Pricing, 6},
        {PromptCategory::Growth, 6},       {PromptCategory::Listing, 5},
        {PromptCategory::Automation, 4},   {PromptCategory::Thinking, 4},
    };
    QSet<QString> seen;
    // Starts below the first category so that the first item passes. Equal values are allowed
    // within a group, but going back to an earlier category fails.
    int previous = -1;
    int withApp = 0;
    int withBrackets = 0;
    for (const PromptLibraryItem &item : items) {
        SCOPED_TRACE(item.id.toStdString());
        EXPECT_GE(int(item.category), previous) << "categories are contiguous, in case order";
        previous = int(item.category);
        // An id starts with the raw value of its category and a hyphen, as in "thinking-matrix",
        // so moving a prompt to another category also changes its id.
        EXPECT_TRUE(item.id.startsWith(item.category.rawValue() + QLatin1Char('-')));
        EXPECT_FALSE(seen.contains(item.id));
        seen.insert(item.id);
        EXPECT_FALSE(item.title.isEmpty() || item.detail.isEmpty() || item.prompt.isEmpty());
        // Brackets and the placeholder belong in the prompt only, and brackets come in pairs.
        EXPECT_FALSE(item.detail.contains(QLatin1Char('[')) || item.detail.contains(QLatin1Char('{')));
        EXPECT_EQ(item.prompt.count(QLatin1Char('[')), item.prompt.count(QLatin1Char(']')));
        // The result of contains() adds 0 or 1, so a prompt that uses the placeholder twice still
        // counts once.
        withApp += item.prompt.contains(QLatin1String("{app}"));
        withBrackets += item.prompt.contains(QLatin1Char('['));
    }
    // An empty query keeps a whole category, so this checks the table and the category filter of
    // the search together.
    for (const auto &[category, size] : sizes)
        EXPECT_EQ(PromptLibrary::search({}, PromptCategory(category)).size(), size)
            << PromptCategory(category).rawValue().toStdString();
    // The search test expects the same number for the query "{app}", so the two change together.
    EXPECT_EQ(withApp, 66);
    EXPECT_EQ(withBrackets, 16);
}

// Proposals are the user's to approve in the change cards: a ready-made prompt never tells the
// chat to write to the store, send a version for review or reverse a write.
TEST(PromptLibrary, NoPromptAsksTheChatToApplySubmitOrUndo)
{
    // Matches whole words in any case: "applied", "submission" and "undone" are caught, while
    // "application" passes because the word must end right after one of the listed endings.
    const QRegularExpression forbidden(
        QStringLiteral("\\b(appl(y|ies|ying|ied)|submi(t|ts|tting|tted|ssion)|undo(es|ing|ne)?)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const PromptLibraryItem &item : PromptLibrary::all()) {
        // The title and the detail are held to the same rule as the prompt text.
        for (const QString &text : {item.title, item.detail, item.prompt})
            EXPECT_FALSE(forbidden.match(text).hasMatch()) << item.id.toStdString() << ": "
                                                           << text.toStdString();
    }
}

TEST(PromptLibrary, SearchMatchesEveryWordIgnoringCaseAndAccents)
{
    // An unset count and an empty list mean "not checked", so a search that must find nothing
    // states a count of 0. "includes" may name a part of the result, while "exactly" is the full
    // result in order. Worked example: "audit" finds 3 prompts but "start-audit" finds none, since
    // ids are not searched. "KEY field" and "field KEY" both find 8, because each word has to
    // occur somewhere and their order does not matter.
    const struct {
        const char *name;
        QString query;
        std::optional<PromptCategory> category;
        std::optional<int> count;
        QStringList includes;
        QStringList exactly;
    } cases[] = {
        {"blank keeps every prompt", QStringLiteral(" \t\n "), std::nullopt, 72, {}, {}},
        {"blank in a category", QString(), PromptCategory::Automation, 4, {}, {}},
        {"the category title is searched", QStringLiteral("tools"), std::nullopt, 4, {},
         {"thinking-challenge", "thinking-explain", "thinking-matrix", "thinking-brief"}},
        {"category title and other texts", QStringLiteral("reviews"), std::nullopt, 14,
         {"reviews-themes", "reviews-quotes", "start-audit", "automation-weekly"}, {}},
        {"every word, any case, inside longer words", QStringLiteral("KEY field"), std::nullopt, 8,
         {"keywords-field"}, {}},
        {"words in either order", QStringLiteral("field KEY"), std::nullopt, 8, {"keywords-field"}, {}},
        {"titles and prompts", QStringLiteral("audit"), std::nullopt, 3, {},
         {"start-audit", "keywords-field", "localization-audit"}},
        {"ids are not searched", QStringLiteral("start-audit"), std::nullopt, 0, {}, {}},
        {"the placeholder", QStringLiteral("{app}"), std::nullopt, 66, {}, {}},
        {"an accent in the query", QStringLiteral("m\u00e9tadata lint"), std::nullopt, 1, {},
         {"keywords-lint"}},
        {"a category that holds none of the matches", QStringLiteral("paywall"),
         PromptCategory::Thinking, 0, {}, {}},
        {"a category narrows the matches", QStringLiteral("competitors"), PromptCategory::Keywords,
         std::nullopt, {"keywords-gaps"}, {}},
        {"no match at all", QStringLiteral("zzzz"), std::nullopt, 0, {}, {}},
    };
    for (const auto &test : cases) {
        // Names the case in a failure message, as all of them share the same checks.
        SCOPED_TRACE(test.name);
        const std::vector<PromptLibraryItem> found = PromptLibrary::search(test.query, test.category);
        if (test.count) {
            EXPECT_EQ(int(found.size()), *test.count) << ids(found).join(u' ').toStdString();
        }
        for (const QString &id : test.includes)
            EXPECT_TRUE(ids(found).contains(id)) << id.toStdString();
        if (!test.exactly.isEmpty()) {
            EXPECT_EQ(ids(found), test.exactly);
        }
        // Passes for any item when the case sets no category.
        for (const PromptLibraryItem &item : found)
            EXPECT_TRUE(!test.category || item.category == *test.category);
        // Results keep the library's order.
        QStringList inOrder;
        // Walks the whole library and keeps what was found, which gives the expected order. Since
        // ids are unique, a prompt returned twice by the search would also make the lists differ.
        for (const PromptLibraryItem &item : PromptLibrary::all())
            if (ids(found).contains(item.id))
                inOrder << item.id;
        EXPECT_EQ(ids(found), inOrder);
    }
}

TEST(PromptLibrary, AnAccentInThePromptMatchesTheBareLetter)
{
    // Folding lowers the case and drops the accents, so a bare "metadata" and an accented one end
    // up as the same text.
    EXPECT_EQ(PromptLibrary::folded(QStringLiteral("M\u00c9TADATA Caf\u00e9")), QStringLiteral("metadata cafe"));
    // Here the accent is a separate combining character after the "e". It must fold to the same
    // result as the single accented letter above.
    EXPECT_EQ(PromptLibrary::folded(QStringLiteral("Cafe\u0301")), QStringLiteral("cafe"));
}
