// How typed text becomes an App Store app to look up.
#include "Onboarding/OnboardingModel.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(AppLookup, AnIdComesFromALinkOrSixDigits)
{
    const std::pair<const char *, std::optional<std::int64_t>> cases[] = {
        {"https://apps.apple.com/us/app/dozy/id500000001", 500000001},
        {"  https://itunes.apple.com/gb/app/id123456789?mt=8 \n", 123456789},
        {"123456", 123456},
        {"12345", std::nullopt},
        {"1234567a", std::nullopt},
        {"sleep id123456", std::nullopt},
        {"https://apps.apple.com/us/app/dozy", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, id] : cases)
        EXPECT_EQ(OnboardingModel::appID(text), id) << text;
}

TEST(AppLookup, OneCallByIdOrByName)
{
    QStringList calls;
    OnboardingModel::Call call = [&calls](QString tool, JSONValue::Object arguments) -> QCoro::Task<JSONValue> {
        calls.append(tool + u' ' + JSONValue(arguments).serialize());
        if (tool == "get_app_details")
            co_return json(R"({"app": {"app_id": 123456, "name": "A"}})");
        co_return json(R"({"results": [{"app_id": 1}, 7, {"app_id": 2}]})");
    };
    const QList<JSONValue> byID = await(OnboardingModel::matches("123456", "GB", call));
    ASSERT_EQ(byID.size(), 1);
    EXPECT_EQ(calls.takeFirst(), R"(get_app_details {"app":"123456","country":"GB","include_page_data":false})");
    const QList<JSONValue> byName = await(OnboardingModel::matches("sleep", "US", call));
    EXPECT_EQ(byName.size(), 2) << "only objects";
    EXPECT_EQ(calls.takeFirst(), R"(search_apps {"country":"US","keyword":"sleep","limit":6})");

    OnboardingModel::Call failing = [](QString, JSONValue::Object) -> QCoro::Task<JSONValue> {
        throw std::runtime_error("offline");
        co_return JSONValue();
    };
    EXPECT_THROW(await(OnboardingModel::matches("sleep", "US", failing)), std::runtime_error);
}

} // namespace
