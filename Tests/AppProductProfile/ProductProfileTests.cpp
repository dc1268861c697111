// The product profile card's state: reading, saving through the editor's rules, and a read
// that ends after the storefront changed.
#include "AppCompetitors/CompetitorsFixture.h"
#include "EngineAPI/TextLimit.h"
#include "Kit/AsyncButton.h"
#include "ProductProfile/ProductProfileEditor.h"
#include "ProductProfile/ProductProfileStore.h"
#include "Support/OrvaneError.h"

#include <QPlainTextEdit>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(ProductProfileLines, TrimmedCutAndCounted)
{
    QString terms;
    for (int i = 0; i < 10; ++i)
        terms += QString("term %1\n  \n").arg(i);
    terms.prepend(QString(75, QChar('x')) + "\r\n\u2028");
    const QStringList lines = ProductProfileStore::lines(terms, 8, 60);
    ASSERT_EQ(lines.size(), 8) << "blank lines do not count";
    EXPECT_EQ(lines.first(), QString(60, QChar('x')));
    EXPECT_EQ(lines.last(), "term 6");

    ProductProfileStore::Draft draft{QString(700, QChar('s')), "m", "a\nb", QString(130, QChar('n')), " notes "};
    const JSONValue arguments(CompetitorsAPI::arguments(ProductProfileStore::saveRequest(7, "GB", draft)));
    EXPECT_EQ(arguments["summary"].string()->size(), 600);
    EXPECT_EQ(arguments["search_terms"].arrayValue().size(), 2);
    EXPECT_EQ(arguments["not_competitors"][0].string()->size(), 120);
    EXPECT_EQ(arguments["owner_notes"].string(), " notes ") << "not trimmed";
    EXPECT_EQ(arguments["app_id"].intValue(), 7);
}

class ProductProfile : public CompetitorsTest {};

TEST_F(ProductProfile, SavedAndReadBackForItsKey)
{
    AppState *app = ownAppState({});
    int changes = 0;
    ProductProfileStore store(*app, [&changes] { ++changes; });
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.key() == QString("%1|US").arg(ownApp.id); }));
    EXPECT_EQ(store.current(), std::nullopt);
    EXPECT_EQ(changes, 0) << "the first read never reloads the host";

    await(store.save({"Sleep sounds for kids", "Stories that fade out", "sleep sounds\nbedtime stories", "", ""}, ownApp.id));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(store.current().has_value());
    EXPECT_TRUE(store.confirmed());
    EXPECT_EQ(store.draft().terms, "sleep sounds\nbedtime stories");

    // Another storefront: the US profile is not shown under GB until GB's read is applied.
    app->navigation().setStorefront("GB");
    EXPECT_EQ(store.current(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.current().has_value(); }));
    EXPECT_EQ(store.current()->summary, "Sleep sounds for kids")
        << "the engine keeps one profile per app";
}

// "Read Listing Again" has the user's AI write the profile from the listing; without an AI the
// saved profile stays and the card says how to get one written.
TEST_F(ProductProfile, ReadingTheListingAgainAsksTheUsersAI)
{
    AppState *app = ownAppState({});
    ProductProfileStore store(*app, [] {});
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    await(store.save({"Mine", "", "", "", ""}, ownApp.id));
    await(store.load(true));
    ASSERT_TRUE(store.current().has_value());
    EXPECT_EQ(store.current()->summary, "Mine");
    EXPECT_TRUE(store.confirmed());
    ASSERT_TRUE(store.note().has_value()) << (store.error() ? store.error()->text.toStdString() : "no error");
    EXPECT_TRUE(store.note()->startsWith("Connect an AI in Settings")) << store.note()->toStdString();

    // A stand-in for the helper program: a chosen connection, and the AI's answer.
    TempDir helper;
    writeExecutable(helper.file("OrvaneAgent"), R"sh(#!/bin/sh
cat > /dev/null
if [ "$1" = ai-selection ]; then
  echo '{"selection": {"choice": "claude", "model": "test"}}'
else
  echo '{"json": "{\"summary\": \"Sleep sounds that fade out\", \"core_mechanic\": \"Timers\", \"search_terms\": [\"sleep sounds\"]}"}'
fi
)sh");
    AppState::Host withAI = competitorHost();
    withAI.engineExtras["ORVANE_AGENT"] = helper.file("OrvaneAgent");
    storeApps({ownApp.id});
    m_root = makeRoot(true, withAI);
    ProductProfileStore written(*m_root->appContext(), [] {});
    written.start();
    ASSERT_TRUE(waitUntil([&] { return !written.loading(); }));
    await(written.load(true));
    ASSERT_TRUE(written.current().has_value());
    EXPECT_EQ(written.current()->summary, "Sleep sounds that fade out");
    EXPECT_EQ(written.current()->searchTerms, QStringList{"sleep sounds"});
    EXPECT_FALSE(written.confirmed()) << "the AI's words until the owner saves them";
    EXPECT_EQ(written.note(), std::nullopt);
}

// Clearing the selection while the profile is read drops the read and ends the loading, so the
// card never stays on its placeholder.
TEST_F(ProductProfile, ClearingTheSelectionMidReadEndsTheLoading)
{
    ownAppState({});
    AppState &root = *m_root;
    ProductProfileStore store(root, {});
    store.start();
    ASSERT_TRUE(store.loading());
    root.setSelectedAppID(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(store.current(), std::nullopt);
}

// The engine counts code points, the editor what the user sees: 400 emoji of two and three
// code points each are cut to what the engine takes, whole, and saved.
TEST_F(ProductProfile, AnEmojiSummaryIsCutToTheEnginesCountAndSaved)
{
    AppState *app = ownAppState({});
    ProductProfileStore store(*app, {});
    QString summary;
    for (int i = 0; i < 400; ++i)
        summary += i % 2 ? QStringLiteral("\U0001F44D\U0001F3FD") : QStringLiteral("\U0001F469\u200D\U0001F4BB");
    await(store.save({summary, "", "sleep \U0001F319", "", ""}, ownApp.id));
    ASSERT_TRUE(store.current().has_value());
    const QString saved = store.current()->summary;
    EXPECT_TRUE(summary.startsWith(saved));
    EXPECT_EQ(TextLimit::codePoints(saved), 600) << "240 emoji of 2.5 code points on average";
    EXPECT_EQ(store.current()->searchTerms, QStringList{"sleep \U0001F319"});
}

// The editor saves for the app it was opened for: choosing another app, or none, while it is
// open never sends the draft to another app (or to no app at all).
TEST_F(ProductProfile, TheEditorSavesForTheAppItWasOpenedFor)
{
    ownAppState({});
    AppState &root = *m_root;
    ProductProfileStore store(root, {});
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    ProductProfileEditor editor(store);
    editor.show();
    editor.findChildren<QPlainTextEdit *>().front()->setPlainText("Bedtime stories that fade out");
    root.setSelectedAppID(std::nullopt);
    editor.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return editor.result() == QDialog::Accepted; }));

    root.setSelectedAppID(ownApp.id);
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.current().has_value(); }));
    EXPECT_EQ(store.current()->summary, "Bedtime stories that fade out");
    EXPECT_THROW(store.save({"Mine", "", "", "", ""}, std::nullopt), OrvaneError) << "no app, no save";
}

} // namespace
