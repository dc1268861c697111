/*
 * Checks how the engine's localization answers are decoded, how a draft row judges and prints
 * itself, and which arguments are sent. No engine takes part: JSON text goes through json()
 * straight into the decoders, and the argument tests compare the built JSON with the expected one.
 * One test fills a draft row by hand, because issues(), canCopy() and copyText() work from the
 * fields, status and issues already stored in it.
 */
#include "EngineAPI/LocalizationAPI.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::LocalizationAPI;
using Field = LocalizationRules::Field;

namespace {

JSONValue json(const char *text) { return JSONValue::parse(QByteArray(text)); }

TEST(LocalizationAPI, draftsDecodeWithTheirDefaultsAndSkipElementsWithoutALocale)
{
    // The first draft has no locale and is dropped whole, so its status "staged" must not appear
    // in the row that remains.
    const Drafts drafts = decodeDrafts(json(R"({"drafts":[
        {"status":"staged","fields":{"name":"x"}},
        {"locale":"de-DE","fields":{"name":"Pixel","keywords":7},"live":null,"notes":["a",3],
         "check":{"fields":{"subtitle":{"issues":[{"message":"Needs a translate pass"},{"level":"x"}]}}},
         "research":{"keywords":[{"keyword":"foto","difficulty":41,"volume":{"band":"high_demand","score":80}},
                                 {"keyword":"bild","volume":{"band":"unknown","score":1}},{"keyword":"ohne"},{"difficulty":2}]}}],
        "glossary":{"do_not_translate":["Pixel",1],"terms":[{"translations":{"de-DE":"x"}},{"source":"editor"}]}})"));
    ASSERT_EQ(drafts.rows.size(), 1u);
    const LocDraftRow &row = drafts.rows[0];
    // The remaining draft has no status of its own, so this is the default.
    EXPECT_EQ(row.status, "draft");
    // The row has an entry for all six fields although only two were sent. The keywords value 7 is
    // not text and reads as empty.
    EXPECT_EQ(row.fields.size(), 6u);
    EXPECT_EQ(row.value(Field::Keywords), "");
    EXPECT_FALSE(row.live);
    EXPECT_EQ(row.notes, QStringList({"a"}));
    EXPECT_EQ(row.engineIssues.size(), 6u);
    // The second issue has a level but no message, so it leaves nothing to show.
    EXPECT_EQ(row.engineIssues.at(Field::Subtitle), QStringList({"Needs a translate pass"}));
    // Four elements were sent; the one with only a difficulty has no keyword and is skipped.
    ASSERT_EQ(row.keywords.size(), 3u);
    EXPECT_EQ(row.keywords[0], (DraftKeyword{"foto", 41, QStringLiteral("High demand")}));
    // An unknown band is shown as a dash, while a keyword without any volume has no text at all.
    EXPECT_EQ(row.keywords[1].volume, std::optional<QString>("—"));
    EXPECT_EQ(row.keywords[2].volume, std::nullopt);
    EXPECT_FALSE(drafts.aiProvider);
    EXPECT_EQ(drafts.glossary.doNotTranslate, QStringList({"Pixel"}));
    // A term needs a source: the first has only translations and is dropped, the second has only a
    // source and is kept.
    ASSERT_EQ(drafts.glossary.terms.size(), 1u);
    EXPECT_TRUE(drafts.glossary.terms[0].translations.empty());
}

TEST(LocalizationAPI, onlyTranslationAndGlossaryMessagesOfTheEngineAreIssues)
{
    LocDraftRow row;
    row.locale = "de-DE";
    row.fields[Field::Name] = "Pixel";
    row.fields[Field::Subtitle] = "Bilder";
    row.fields[Field::Description] = "Fotos.";
    // Of the four messages the first two are let through. "Translate this" is held back although
    // it mentions translating, so the wording matters.
    row.engineIssues[Field::Subtitle] = {"Left untranslated: translate it", "Glossary: keep Pixel",
                                         "Translate this", "Could be longer"};
    row.engineIssues[Field::WhatsNew] = {"What's New can't be empty"};
    EXPECT_EQ(row.issues(Field::Subtitle),
              QStringList({"Left untranslated: translate it", "Glossary: keep Pixel"}));
    EXPECT_TRUE(row.issues(Field::WhatsNew).contains("What's New can't be empty"));
    // The stored message has not changed; filling the field is enough to make issues() leave it
    // out.
    row.fields[Field::WhatsNew] = "Neu";
    EXPECT_FALSE(row.issues(Field::WhatsNew).contains("What's New can't be empty"));

    // Clears the subtitle's messages first, so that the status is the only thing that differs
    // between the four cases.
    row.engineIssues[Field::Subtitle] = {};
    for (const auto &[status, copyable] : std::vector<std::pair<QString, bool>>{
             {"draft", true}, {"staged", true}, {"rejected", false}, {"failed", false}}) {
        row.status = status;
        EXPECT_EQ(row.canCopy(), copyable) << status.toStdString();
    }
    const QString text = row.copyText();
    // The empty keywords field keeps its heading. Its blank value plus the usual gap gives three
    // line breaks in a row.
    EXPECT_TRUE(text.startsWith("App Name\nPixel\n\nSubtitle\nBilder\n\nKeywords\n\n\n"));
    EXPECT_TRUE(text.endsWith("What's New\nNeu"));
}

TEST(LocalizationAPI, theMatrixReadsAccountListingsFromStatusesAndFieldsPerLocale)
{
    const Matrix m = decodeMatrix(json(R"({"locales":[{"locale":"de-DE","status":"in_next_version","fields":{"name":"P"}},
        {"locale":"fr-FR","fields":null},{"name":"no code"},{"locale":"ja"}]})"));
    EXPECT_EQ(m.source, "");
    EXPECT_TRUE(m.accountListingAvailable);
    EXPECT_EQ(m.primaryLocale, "en-US");
    // One of the locales has usable fields; null and missing ones add no entry.
    EXPECT_EQ(m.listingFields.size(), 1u);
    ASSERT_EQ(m.locales.size(), 3u);
    // With only a code given, the code also serves as the name and the status becomes "missing".
    EXPECT_EQ(m.locales[2], (LocaleInfo{"ja", "ja", "", "missing", 0, {}, {}}));
    EXPECT_FALSE(decodeMatrix(json(R"({"source":"public"})")).accountListingAvailable);
}

TEST(LocalizationAPI, outcomesOfADraftingCall)
{
    // The fallback whenever the answer offers no text of its own: an unknown status, an empty list
    // or no list.
    const QString tryAgain = "Couldn't create this translation. Try again.";
    // In the first case one finished draft is enough for Done despite the error beside it. For
    // "brief" the engine's own text "x" is replaced by a fixed message.
    const std::vector<std::pair<const char *, Outcome>> cases{
        {R"({"outcomes":[{"status":"draft"},{"status":"error"}]})", {Outcome::Kind::Done, ""}},
        {R"({"outcomes":[{"status":"cancelled"}]})", {Outcome::Kind::Cancelled, ""}},
        {R"({"outcomes":[{"status":"brief","error":"x"}]})",
         {Outcome::Kind::Failed, "Selected AI connection unavailable. Open Settings → AI to fix it."}},
        {R"({"outcomes":[{"status":"error","error":"Over the limit"}]})", {Outcome::Kind::Failed, "Over the limit"}},
        {R"({"outcomes":[{"draft":{"error":"Bad JSON"}}]})", {Outcome::Kind::Failed, "Bad JSON"}},
        {R"({"outcomes":[{"status":"odd"}]})", {Outcome::Kind::Failed, tryAgain}},
        {R"({"outcomes":[]})", {Outcome::Kind::Failed, tryAgain}},
        {R"({})", {Outcome::Kind::Failed, tryAgain}},
    };
    for (const auto &[answer, expected] : cases)
        EXPECT_EQ(decodeOutcome(json(answer)), expected) << answer;
}

TEST(LocalizationAPI, argumentsOnTheWire)
{
    // The single locale is wrapped in a list, and an empty storefront map adds no key.
    const JSONValue localize(arguments(LocalizeRequest{42, "de-DE", "DE", {}}));
    EXPECT_EQ(localize, json(R"({"app_id":"42","locales":["de-DE"],"country":"DE"})"));
    const JSONValue withStorefronts(arguments(LocalizeRequest{42, "de-DE", "DE", {{"de-DE", "AT"}}}));
    EXPECT_EQ(withStorefronts["storefronts"], json(R"({"de-DE":"AT"})"));
    const JSONValue field(arguments(UpdateRequest{42, "de-DE", std::pair(Field::PromotionalText, QString("x")), {}}));
    EXPECT_EQ(field, json(R"({"app_id":"42","locale":"de-DE","fields":{"promotional_text":"x"}})"));
    // Field and status are independent: whichever is not set is left out, so a status change sends
    // no fields.
    const JSONValue status(arguments(UpdateRequest{42, "de-DE", std::nullopt, QString("rejected")}));
    EXPECT_EQ(status, json(R"({"app_id":"42","locale":"de-DE","status":"rejected"})"));
    // The term with an empty source is left out, but the one holding a single space is kept, so
    // sources are not trimmed.
    Glossary glossary{{"Pixel"}, {{"", {}}, {" ", {{"de-DE", "x"}}}}};
    EXPECT_EQ(glossary.toJSON(),
              json(R"({"do_not_translate":["Pixel"],"terms":[{"source":" ","translations":{"de-DE":"x"}}]})"));
}

} // namespace
