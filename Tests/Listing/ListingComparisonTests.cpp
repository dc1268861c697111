// The live texts of one locale out of a comparison of the app's localisations.
#include "Rules/ListingComparison.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The first entry whose locale equals the wanted one, case included, decides alone. If it is a
// draft the result is empty, even when a public entry for the same locale follows. From a public
// entry just the name, subtitle and description are taken; numbers become text (3 gives "3"),
// while a boolean is left out.
TEST(ListingComparison, OnlyTheFirstEntryOfTheLocaleCountsAndOnlyWhenPublic)
{
    // An empty map is the answer to each kind of unusable reply here: no list, a list of the wrong
    // type, or an entry without fields. No row expects an error.
    const struct {
        const char *name;
        const char *reply;
        const char *locale;
        std::map<QString, QString> expected;
    } cases[] = {
        {"no locales", R"({})", "en-US", {}},
        {"locales not a list", R"({"locales": {"locale": "en-US"}})", "en-US", {}},
        {"public: the three texts, numbers written out, others dropped",
         R"({"locales": [{"locale": "en-US", "status": "public_localized",
             "fields": {"name": "A", "subtitle": 3, "keywords": "x", "description": true}}]})",
         "en-US", {{"name", "A"}, {"subtitle", "3"}}},
        {"first entry not public, second public: nothing",
         R"({"locales": [{"locale": "de-DE", "status": "draft", "fields": {"name": "Alt"}},
             {"locale": "de-DE", "status": "public_localized", "fields": {"name": "Neu"}}]})",
         "de-DE", {}},
        {"entries without a text locale are passed over",
         R"({"locales": [{"status": "public_localized", "fields": {"name": "X"}},
             {"locale": "ja", "status": "public_localized", "fields": {"name": "Y", "description": 1.5}}]})",
         "ja", {{"name", "Y"}, {"description", "1.5"}}},
        {"the locale differs only in case", R"({"locales": [{"locale": "en-us", "status": "public_localized",
             "fields": {"name": "A"}}]})", "en-US", {}},
        {"fields missing", R"({"locales": [{"locale": "fr-FR", "status": "public_localized"}]})", "fr-FR", {}},
    };
    // The row's name is printed on failure, since the replies are hard to tell apart.
    for (const auto &c : cases)
        EXPECT_EQ(ListingComparison::publicValues(json(c.reply), QString::fromUtf8(c.locale)), c.expected) << c.name;
}

} // namespace
