#pragma once

#include "AppState/StateTestSupport.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// The recorded store the competitors tests run the real engine against: one own app, twelve
// rivals (four categories), a name search, the own app's page with its similar apps, and an
// answer for every other search (the demand check's).
struct FixtureApp {
    std::int64_t id;
    const char *name;
    const char *category;
    double rating;
    int ratings;
    double price;
    int languages;
    int sizeMB;
};

inline const FixtureApp ownApp{500000001, "Dozy: Sleep Sounds", "Health & Fitness", 4.46, 1200, 0, 5, 104};

inline const std::vector<FixtureApp> &rivals()
{
    static const std::vector<FixtureApp> apps{
        {500000011, "Lumen - Sleep Tracker", "Health & Fitness", 4.31, 52000, 0, 12, 100},
        {500000012, "Hush Sleep", "Health & Fitness", 4.0, 880, 2.99, 3, 250},
        {500000013, "Calm Waves", "Health & Fitness", 4.6, 30000, 0, 20, 180},
        {500000014, "Snore Lab: Record", "Medical", 4.2, 9000, 0, 8, 60},
        {500000015, "Night Owl Radio", "Music", 3.9, 400, 0.99, 2, 40},
        {500000016, "Dream Journal", "Lifestyle", 4.4, 15000, 0, 6, 30},
        {500000017, "Sleep Stories Kids", "Health & Fitness", 4.7, 7000, 0, 4, 320},
        {500000018, "White Noise Deep", "Health & Fitness", 4.5, 64000, 0, 15, 90},
        {500000019, "Rain Sleep Sounds", "Health & Fitness", 4.1, 2100, 0, 9, 75},
        {500000020, "Pillow Sleep Tracker", "Health & Fitness", 4.6, 88000, 0, 30, 140},
        {500000021, "Slumber Stories", "Health & Fitness", 4.8, 41000, 0, 11, 210},
        {500000022, "Sleep Cycle Alarm", "Health & Fitness", 4.3, 120000, 0, 25, 160},
    };
    return apps;
}

// On the watch list, but no longer in the store: its lookup answers as the live one does for
// an id it does not know.
inline constexpr std::int64_t delistedApp = 500000030;

inline const FixtureApp &rival(std::int64_t id)
{
    for (const FixtureApp &app : rivals()) {
        if (app.id == id)
            return app;
    }
    return ownApp;
}

inline QJsonObject lookupEntry(const FixtureApp &app)
{
    QJsonObject entry{{"wrapperType", "software"}, {"kind", "software"},
                      {"trackId", qint64(app.id)}, {"trackName", app.name},
                      {"artistName", "Orvane Test Labs"}, {"sellerName", "Orvane Test Labs"},
                      {"bundleId", QString("com.example.%1").arg(app.id)},
                      {"primaryGenreName", app.category}, {"genres", QJsonArray{app.category}},
                      {"averageUserRating", app.rating}, {"userRatingCount", app.ratings},
                      {"price", app.price}, {"formattedPrice", app.price == 0 ? "Free" : "$"},
                      {"currency", "USD"}, {"version", "2.1"},
                      {"currentVersionReleaseDate", "2024-05-01T10:00:00Z"},
                      {"releaseDate", "2020-01-15T08:00:00Z"},
                      {"fileSizeBytes", QString::number(qint64(app.sizeMB) * 1024 * 1024)},
                      {"description", QString(app.name) + " helps you sleep."},
                      {"trackViewUrl", QString("https://apps.apple.com/us/app/id%1").arg(app.id)}};
    QJsonArray languages;
    for (int i = 0; i < app.languages; ++i)
        languages.append(QString("L%1").arg(i));
    entry["languageCodesISO2A"] = languages;
    return entry;
}

inline QByteArray results(const std::vector<FixtureApp> &apps)
{
    QJsonArray list;
    for (const FixtureApp &app : apps)
        list.append(lookupEntry(app));
    return QJsonDocument(QJsonObject{{"resultCount", int(list.size())}, {"results", list}}).toJson();
}

// Written once per test program, and removed with it.
inline QString fixtureStore()
{
    static const std::unique_ptr<TempDir> dir = [] {
        auto made = std::make_unique<TempDir>();
        made->write("lookup/" + QString::number(ownApp.id) + ".json", results({ownApp}));
        for (const FixtureApp &app : rivals())
            made->write("lookup/" + QString::number(app.id) + ".json", results({app}));
        made->write("lookup/" + QString::number(delistedApp) + ".json", R"({"resultCount": 0, "results": []})");
        made->write("search/US/sleep.json",
                    results({ownApp, rival(500000011), rival(500000012), rival(500000013), rival(500000015),
                             rival(500000016), rival(500000017)}));
        made->write("search/_any.json", results({rival(500000013), rival(500000014), rival(500000018)}));
        made->write("pages/" + QString::number(ownApp.id) + ".html",
                    R"(<!DOCTYPE html><html><body><script type="application/json" id="serialized-server-data">)"
                    R"({"data": [{"data": {"shelfMapping": {"header": {"id": "header", "items": [{"id": "500000001", )"
                    R"("title": "Dozy: Sleep Sounds", "subtitle": "Sleep sounds and bedtime stories"}]}, "similar": )"
                    R"({"id": "customersAlsoBoughtApps", "title": "You Might Also Like", "items": [{"id": "500000013"}, )"
                    R"({"id": "500000016"}, {"id": "500000017"}]}}}}]}</script></body></html>)");
        return made;
    }();
    return dir->path();
}

// How many moods the watch mascot has shown: a load sets one when it starts and one when it
// ends, so a test waits for a load by counting them.
inline std::int64_t watchMoods(const AppState &state)
{
    const auto found = state.moods().moods().find(Bot::Watch);
    return found == state.moods().moods().end() ? 0 : found->second.seq;
}

inline std::optional<BotMood> watchMood(const AppState &state)
{
    const auto found = state.moods().moods().find(Bot::Watch);
    return found == state.moods().moods().end() ? std::nullopt : std::optional(found->second.mood);
}

// Runs `begin` and waits until one more load has ended (its end mood is in) and `done` holds.
template <typename Begin, typename Done>
bool loadEnds(AppState &state, Begin begin, Done done)
{
    const std::int64_t before = watchMoods(state);
    begin();
    return waitUntil([&] { return watchMoods(state) >= before + 2 && done(); });
}

// A state test whose engine reads the fixture store above.
class CompetitorsTest : public StateTest {
protected:
    AppState::Host competitorHost(int delayMs = 0)
    {
        AppState::Host chosen = host();
        chosen.engineExtras["ASO_STORE_FIXTURES"] = fixtureStore();
        if (delayMs > 0)
            chosen.engineExtras["ASO_STORE_FIXTURE_DELAY_MS"] = QString::number(delayMs);
        return chosen;
    }

    // The own app's state, with `tracked` on its watch list for the storefront.
    AppState *ownAppState(std::initializer_list<std::int64_t> tracked, int delayMs = 0)
    {
        storeApps({ownApp.id});
        m_root = makeRoot(true, competitorHost(delayMs));
        AppState *app = m_root->appContext();
        for (std::int64_t id : tracked)
            await(app->requests().addCompetitor(id));
        return app;
    }

    // The root without an own app.
    AppState *rootState(std::initializer_list<std::int64_t> tracked, int delayMs = 0)
    {
        m_root = makeRoot(true, competitorHost(delayMs));
        for (std::int64_t id : tracked)
            await(m_root->requests().addCompetitor(id));
        return m_root.get();
    }

    std::unique_ptr<AppState> m_root;
};

} // namespace Orvane::Testing
