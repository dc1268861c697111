// The limits the typed calls keep to are the engine's own: each entry of the table is checked
// against the argument schema the project's engine lists.
#include "Engine/EngineClient.h"
#include "EngineAPI/ToolLimits.h"

#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Only entries listed in the table are checked, so a limit the engine has but the table lacks goes
// unnoticed here.
TEST(ToolLimits, EveryLimitIsTheEnginesSchema)
{
    const std::optional<EngineLocator> locator = projectEngine();
    ASSERT_TRUE(locator) << "the project's engine was not found";
    TempDir data;
    // The fixtures stand in for the store, and the temporary directory keeps whatever the engine
    // writes out of the real data directory.
    EngineLocator::Environment extra{{"ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store"},
                                     {"ORVANE_DATA_DIR", data.path()}};
    EngineClient client(*locator, 60, [extra] { return extra; });
    const JSONValue::Array definitions = await(client.toolDefinitions());

    for (const ToolLimits::Limit &limit : ToolLimits::all()) {
        const auto tool = std::find_if(definitions.begin(), definitions.end(), [&](const JSONValue &definition) {
            return definition["name"] == JSONValue(limit.tool);
        });
        // This has to stop the test, because the iterator is dereferenced below and must not be
        // the end of the list.
        ASSERT_NE(tool, definitions.end()) << limit.tool.toStdString();
        // "name[]" is the limit on each element of the array argument "name".
        const bool perElement = limit.argument.endsWith("[]");
        const QString name = perElement ? limit.argument.chopped(2) : limit.argument;
        JSONValue schema = (*tool)["inputSchema"]["properties"][name];
        ASSERT_TRUE(schema.isObject()) << (limit.tool + "." + name).toStdString();
        if (perElement)
            schema = schema["items"];
        // The schema's type picks the bound: an array is limited by its number of items, anything
        // else by its length. For "name[]" the schema is already that of one element, so a list of
        // strings gives the length allowed for each string.
        const JSONValue most = schema["type"] == JSONValue("array") ? schema["maxItems"] : schema["maxLength"];
        EXPECT_EQ(most.intValue(), limit.most) << (limit.tool + "." + limit.argument).toStdString();
    }
}

TEST(ToolLimits, ChunksKeepOrderAndSize)
{
    const QList<int> items{1, 2, 3, 4, 5};
    EXPECT_EQ(ToolLimits::chunks(items, 2), (QList<QList<int>>{{1, 2}, {3, 4}, {5}}));
    EXPECT_EQ(ToolLimits::chunks(items, 5), (QList<QList<int>>{{1, 2, 3, 4, 5}}));
    // An empty list gives no chunks at all, not one empty chunk, so a caller looping over the
    // chunks sends nothing.
    EXPECT_EQ(ToolLimits::chunks(QList<int>{}, 3), QList<QList<int>>{});
    EXPECT_EQ(ToolLimits::chunks(items, 0).size(), 5) << "a size below one is one";
}

} // namespace
