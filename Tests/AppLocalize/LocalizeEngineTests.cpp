#include "AppCompetitors/CompetitorsFixture.h"
#include "Localize/LocalizationStore.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Kind = LocRunState::Kind;

namespace {

// The real engine drafting with a stand-in for the user's AI: "ai-selection" names a connection
// unless the test removed it, "ai-complete" answers a German listing, or hangs for the cancel.
class LocalizeEngine : public CompetitorsTest {
protected:
    AppState &withAgent()
    {
        writeExecutable(m_agent.file("OrvaneAgent"), QString(R"sh(#!/bin/sh
cat > /dev/null
if [ "$1" = ai-selection ]; then
  if [ -f "%1/no-selection" ]; then echo '{}'; else echo '{"selection": {"choice": "claude", "model": "test"}}'; fi
  exit 0
fi
if [ -f "%1/hang" ]; then exec sleep 600; fi
echo '{"json": "{\"fields\": {\"name\": \"Dozy: Schlafgeräusche\", \"subtitle\": \"Einschlafen mit Regen\", \"keywords\": \"schlaf,regen,ruhe\", \"description\": \"Sanfte Geräusche zum Einschlafen.\"}, \"notes\": [\"Kept Dozy as the name\"]}"}'
)sh").arg(m_agent.path()).toUtf8());
        AppState::Host chosen = competitorHost();
        chosen.engineExtras["ORVANE_AGENT"] = m_agent.file("OrvaneAgent");
        storeApps({ownApp.id});
        m_root = makeRoot(true, chosen);
        m_store.setState(m_root->appContext());
        return *m_root->appContext();
    }

    void runOnce(const QString &locale)
    {
        m_store.start(ownApp.id, QStringList{locale});
        await(m_store.runFinished());
    }

    TempDir m_agent;
    LocalizationStore m_store;
};

TEST_F(LocalizeEngine, aDraftAFailureThatNeedsAConnectionAndACancel)
{
    withAgent();
    await(m_store.load(ownApp.id));
    ASSERT_FALSE(m_store.error()) << m_store.error()->toStdString();
    ASSERT_FALSE(m_store.locales().empty());

    runOnce("de-DE");
    ASSERT_EQ(m_store.run().at("de-DE").kind, Kind::Done) << m_store.run().at("de-DE").text.toStdString();
    const LocalizationAPI::LocDraftRow *row = m_store.row("de-DE");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status, "draft");
    EXPECT_EQ(row->value(LocalizationRules::Field::Subtitle), "Einschlafen mit Regen");

    m_agent.write("no-selection", "");
    runOnce("fr-FR");
    const LocRunState failed = m_store.run().at("fr-FR");
    EXPECT_EQ(failed.kind, Kind::Failed);
    EXPECT_TRUE(needsConnection(failed.text)) << failed.text.toStdString();
    EXPECT_EQ(m_store.row("fr-FR"), nullptr);

    QFile::remove(m_agent.file("no-selection"));
    m_agent.write("hang", "");
    m_store.start(ownApp.id, QStringList{"ja", "it"});
    ASSERT_TRUE(waitUntil([&] { return m_store.run().at("ja").kind == Kind::Working; }));
    m_store.cancel();
    EXPECT_EQ(m_store.run().at("it").kind, Kind::Cancelled);
    await(m_store.runFinished());
    EXPECT_EQ(m_store.run().at("ja").kind, Kind::Cancelled);
    EXPECT_FALSE(m_store.running());
    EXPECT_EQ(m_store.row("ja"), nullptr);
}

} // namespace
