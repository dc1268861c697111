// How the screens are reached: the chat's app controls and the File menu open them as sheets
// that load the data sources first.
#include "AnalyticsFixture.h"

#include "Analytics/ConversionStore.h"
#include "Analytics/ConversionView.h"
#include "Analytics/PaywallsView.h"
#include "Shell/ChatControlsSheet.h"
#include "Shell/CommandPalette.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using Sheets = AnalyticsTest;

TEST_F(Sheets, TheChatControlsOpenTheScreensOverTheStatesEngine)
{
    storeApps({123});
    standard()->set("selectedAppID", JSONValue(123));
    QStringList tools;
    // Answers the tools in place of an engine and records their names in call order, which the
    // checks on order and count below depend on. Other tools get an empty object.
    AppState::Demo demo = [&](const QString &tool, const JSONValue::Object &) -> JSONValue {
        tools.append(tool);
        // asc is configured and superwall is not, so one reply serves both halves of the test.
        if (tool == "get_data_capabilities")
            return JSONValue::parse(QByteArray(R"({"connections": [{"id": "asc", "name": "App Store Connect", "configured": true},
                                                        {"id": "superwall", "name": "Superwall", "configured": false}]})"));
        if (tool == "get_conversion_analytics")
            return JSONValue(Answers::conversion());
        return JSONValue(JSONValue::Object{});
    };
    m_root = makeRoot(false, host(), demo);
    AppState &app = *m_root;

    std::unique_ptr<QDialog> sheet(new ChatControlsSheet(ChatControlFeature::Conversion, app, nullptr));
    // The sheet builds its view in the constructor, so it can be found before the sheet is shown.
    auto *view = sheet->findChild<ConversionView *>();
    ASSERT_TRUE(view);
    sheet->show();
    // Data alone is not enough: the second period may still be loading, and the count below would
    // then be too low.
    ASSERT_TRUE(waitUntil([&] { return view->store()->data() && !view->store()->loading(); }));
    EXPECT_EQ(tools.first(), "get_data_capabilities") << "the sources come first";
    EXPECT_EQ(tools.count("get_conversion_analytics"), 2) << "this period and the one before";
    sheet->close();
    // Destroys the first sheet, so it is gone before the second one is opened over the same state.
    sheet.reset();

    std::unique_ptr<QDialog> paywalls(new ChatControlsSheet(ChatControlFeature::Paywalls, app, nullptr));
    auto *paywallView = paywalls->findChild<PaywallsView *>();
    ASSERT_TRUE(paywallView);
    paywalls->show();
    // One pass of the event loop lets work queued by show() run, so a paywall call made there
    // would be in the list by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(paywallView->placeholder(), PaywallsView::Placeholder::ComingSoon);
    EXPECT_FALSE(tools.contains("get_paywall_analytics"));
}

// The bare state has no app stored by the test, and both commands must still be listed.
TEST_F(Sheets, ThePaletteOffersBothWithOrWithoutAnApp)
{
    const auto titles = [](const QList<CommandPalette::Command> &commands) {
        QStringList list;
        for (const CommandPalette::Command &command : commands)
            list.append(command.title);
        return list;
    };
    std::unique_ptr<AppState> bare = makeRoot();
    EXPECT_TRUE(titles(CommandPalette::commands({}, *bare)).contains("Conversion Analytics…"));
    EXPECT_TRUE(titles(CommandPalette::commands({}, *bare)).contains("Paywall Analytics…"));
    const QList<CommandPalette::Command> found = CommandPalette::commands("paywall", *bare);
    ASSERT_FALSE(found.isEmpty());
    // A search may match several commands, so only the last is compared. last() needs a list that
    // is not empty, hence the assertion before it.
    EXPECT_EQ(found.last().action, CommandPalette::Command::Action::PaywallAnalytics);
}

} // namespace
} // namespace Orvane::Testing
