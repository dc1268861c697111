/*
 * Runs the localization store and the competitor language lookup against the real engine, with the
 * outside world replaced at its edges. A shell script answers for the AI, and recorded JSON files
 * answer for the store. Both are read at the time of each call, so a test changes later behaviour
 * by writing or removing files while the engine runs. The paths reach the engine through its host
 * settings, which therefore have to be filled in before the root is made.
 */
#include "AppCompetitors/CompetitorsFixture.h"
#include "Localize/LocalizationStore.h"
#include "Localize/LocalizeFlow.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Kind = LocRunState::Kind;

namespace {

// The real engine drafting with a stand-in for the user's AI: "ai-selection" names a connection
// unless the test removed it, "ai-complete" answers a German listing, or hangs for the cancel.
class LocalizeEngine : public CompetitorsTest {
protected:
    // Call it first in a test: until then m_store has no state to work with.
    AppState &withAgent()
    {
        // Both %1 become the agent's folder, so the files no-selection and hang act as switches
        // looked up on each start of the script. Input is drained first so that the writer does
        // not meet a closed pipe. With exec, sleep takes over the shell's process, so ending that
        // process ends the wait as well.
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

    // start() does not hand back the result, so this waits for runFinished(); the outcome is then
    // in run() under the locale.
    void runOnce(const QString &locale)
    {
        m_store.start(ownApp.id, QStringList{locale});
        await(m_store.runFinished());
    }

    TempDir m_agent;
    LocalizationStore m_store;
};

// Three phases on one store, steered by the switch files: a good draft, a missing AI selection,
// and a hang that is cancelled.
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
    // A failed language leaves no row behind.
    EXPECT_EQ(m_store.row("fr-FR"), nullptr);

    // Removed before the next phase, or the run would fail for want of a connection instead of
    // hanging.
    QFile::remove(m_agent.file("no-selection"));
    m_agent.write("hang", "");
    m_store.start(ownApp.id, QStringList{"ja", "it"});
    // Waits until "ja" is in flight, so that cancel() meets one working language and one queued.
    ASSERT_TRUE(waitUntil([&] { return m_store.run().at("ja").kind == Kind::Working; }));
    m_store.cancel();
    EXPECT_EQ(m_store.run().at("it").kind, Kind::Cancelled);
    await(m_store.runFinished());
    EXPECT_EQ(m_store.run().at("ja").kind, Kind::Cancelled);
    EXPECT_FALSE(m_store.running());
    EXPECT_EQ(m_store.row("ja"), nullptr);
}

// Recorded store answers for the competitors' languages: two rivals listing different languages
// (one in lower case, one without a name), one listing none and one the store no longer has.
class CompetitorLanguages : public CompetitorsTest {
protected:
    // Starts from the usual lookup entry and replaces the languages and the icon, the icon address
    // holding the id so that it can be told apart.
    static QJsonObject entry(const FixtureApp &app, QJsonArray languages)
    {
        QJsonObject out = lookupEntry(app);
        out["languageCodesISO2A"] = languages;
        out["artworkUrl100"] = QString("https://is1.example/%1/100.png").arg(app.id);
        return out;
    }
    // One file per app id; writing the same id again replaces what later lookups find.
    void write(std::int64_t id, const QJsonObject &found)
    {
        m_store.write("lookup/" + QString::number(id) + ".json",
                      QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{found}}}).toJson());
    }

    TempDir m_store;
};

// Four rivals are watched and two come back: 500000013 lists no languages and 500000014 is no
// longer found, so both are left out.
TEST_F(CompetitorLanguages, eachWatchedRivalIsLookedUpOnceAndListedByName)
{
    write(ownApp.id, entry(ownApp, {"EN"}));
    // "DE" and "de" are the same language: codes are put in upper case and merged, giving EN and
    // DE.
    write(500000011, entry(rival(500000011), {"EN", "DE", "de"}));
    QJsonObject unnamed = entry(rival(500000012), {"ja", "pt"});
    write(500000012, unnamed);
    write(500000013, entry(rival(500000013), {}));
    write(500000014, entry(rival(500000014), {"FR"}));

    AppState::Host chosen = host();
    chosen.engineExtras["ASO_STORE_FIXTURES"] = m_store.path();
    storeApps({ownApp.id});
    m_root = makeRoot(true, chosen);
    AppState *app = m_root->appContext();
    for (std::int64_t id : {std::int64_t(500000012), std::int64_t(500000011), std::int64_t(500000013),
                            std::int64_t(500000014)})
        await(app->requests().addCompetitor(id));

    // Now they are watched: the unnamed one's answer loses its name, and the store no longer
    // has the last one.
    unnamed.remove("trackName");
    write(500000012, unnamed);
    m_store.write("lookup/500000014.json", R"({"resultCount": 0, "results": []})");

    // Taken after the rivals were added, so the difference counts the calls of this lookup alone.
    const std::int64_t before = app->gateway().engineCalls();
    const std::optional<std::vector<CompetitorLanguage>> found = await(loadCompetitorLanguages(app, ownApp.id));
    ASSERT_TRUE(found);
    // The watch list, then one lookup per competitor.
    EXPECT_EQ(app->gateway().engineCalls() - before, 1 + 4);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].id, 500000012);
    // Without a name the entry falls back to "App" and its id.
    EXPECT_EQ((*found)[0].name, "App 500000012");
    EXPECT_EQ((*found)[0].languages, (QSet<QString>{"JA", "PT"}));
    EXPECT_EQ((*found)[1].name, "Lumen - Sleep Tracker");
    EXPECT_EQ((*found)[1].languages, (QSet<QString>{"EN", "DE"}));
    EXPECT_EQ((*found)[1].icon, QString("https://is1.example/500000011/100.png"));
    // A locale is matched by its language part: pt-BR finds the rival listing PT, and de-DE the
    // one listing DE.
    EXPECT_EQ(LocalizeFlowRules::supporters(*found, "pt-BR").size(), 1u);
    EXPECT_EQ(LocalizeFlowRules::supporters(*found, "de-DE")[0].id, 500000011);

    // Opening the screen's store looks them up too, once its load has ended.
    LocalizationStore store;
    store.setState(app);
    store.open(ownApp.id);
    // open() is not awaited here, so the list is polled until it equals the one loaded directly.
    EXPECT_TRUE(waitUntil([&] { return store.competitorLanguages() == *found; }));
}

// The result is nullopt, not an empty list, so a caller can tell "could not ask" from "no rival
// lists a language".
TEST_F(CompetitorLanguages, withoutAnEngineTheListStaysAsItWas)
{
    storeApps({ownApp.id});
    m_root = makeRoot(false);
    EXPECT_EQ(await(loadCompetitorLanguages(m_root->appContext(), ownApp.id)), std::nullopt);
}

} // namespace
