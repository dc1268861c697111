// The search-metadata card: its checks, its keyword field with and without App Store Connect,
// the clean-up, and a save that stages a change.
#include "ChangesTestSupport.h"

#include "Changes/ChangeCard.h"
#include "Changes/MetadataBudgetCard.h"
#include "Changes/MetadataBudgetStore.h"
#include "Engine/EngineError.h"
#include "Kit/AppearancePreference.h"
#include "Kit/AsyncButton.h"
#include "Kit/DotMatrixBar.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Listing/MetadataBudgetChecks.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using namespace std::chrono_literals;
using MetadataBudgetChecks::Check;

// Keeps the order in which the checks were found, so comparing the result with a QStringList also
// tests which finding comes first.
QStringList ids(const std::vector<Check> &checks)
{
    QStringList out;
    for (const Check &check : checks)
        out.append(check.id);
    return out;
}

// Titles of 27 or 30 letters without a subtitle leave three spare characters at most. That is too
// few for the "free" finding, so those rows show the keyword checks alone.
TEST(MetadataBudgetChecks, FindingsAsTheUserReadsThem)
{
    const struct {
        const char *name;
        QString title;
        // No value and an empty text give different results. With a title of 27 characters,
        // nullopt leaves 30 - 27 = 3 to spare, while an empty subtitle adds its own 30 and makes
        // 33.
        std::optional<QString> subtitle;
        QString keywords;
        // Ids in the order findings() returns them. The last one also decides the ok flag that the
        // loop below expects.
        QStringList expected;
        // Text of the first finding; left empty, the row compares ids and the ok flag but no
        // wording.
        QString firstText;
    } cases[] = {
        {"one shared word, one-letter words never count", "Photo Editor Pro", QString("Pro tools for photos a"), "",
         {"shared", "free"}, "\u201Cpro\u201D is in both title and subtitle. The second copy adds nothing to search."},
        {"two shared words take are", "Run Walk Tracker Plus", QString("Run and walk"), "", {"shared", "free"},
         "\u201Crun\u201D, \u201Cwalk\u201D are in both title and subtitle. The second copy adds nothing to search."},
        {"the keyword field repeats itself, one space", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, "photo, filter,photo",
         {"rep", "sp", "waste"}, "Keyword field lists \u201Cphoto\u201D more than once."},
        {"two spaces", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, "a b c", {"sp"}, "2 spaces in the keyword field. Separate words with commas only."},
        {"a title word in the keyword field is inmeta, never rep", "Pulse Fitness Trackerxxxxxxxxx", std::nullopt,
         "fitness,steps", {"inmeta", "waste"}, "Keyword field repeats \u201Cfitness\u201D from the title or subtitle."},
        {"27 characters, no subtitle: spare 3", "Aaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, "", {"ok"},
         "No repeated words in the title and subtitle."},
        {"27 characters, an empty subtitle: spare 33", "Aaaaaaaaaaaaaaaaaaaaaaaaaaa", QString(""), "", {"free"},
         "33 characters unused in the title and subtitle. These weigh more in search than the keyword field."},
        {"all clear with keywords", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, "steps,run", {"ok"},
         "No repeated words or spaces. Every character counts."},
        {"exactly 100 characters: not over", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, QString(100, u'k'), {"ok"}, {}},
        {"101 characters", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt, QString(101, u'k'), {"over"},
         "Keyword field is 101 characters. App Store Connect allows 100."},
    };
    for (const auto &c : cases) {
        const std::vector<Check> found = MetadataBudgetChecks::findings(c.title, c.subtitle, c.keywords);
        EXPECT_EQ(ids(found), c.expected) << c.name;
        if (!c.firstText.isEmpty() && !found.empty()) {
            EXPECT_EQ(found.front().text, c.firstText) << c.name;
        }
        // An "ok" finding stands at the end in these rows. A list such as rep, sp, waste must
        // therefore end in a finding whose flag is false.
        EXPECT_EQ(found.back().ok, c.expected.back() == "ok") << c.name;
    }
    // Four words are named and the rest are counted: six words give a to d and then 6 - 4 = 2
    // more.
    EXPECT_EQ(MetadataBudgetChecks::quoted({"a", "b", "c", "d", "e", "f"}),
              "\u201Ca\u201D, \u201Cb\u201D, \u201Cc\u201D, \u201Cd\u201D and 2 more");
    // The four sizes are title, subtitle, useful keywords and waste. The field has 19 characters,
    // of which "filter" uses 6. Both copies of "photo" (10) and the three separators (3) make up
    // the 13 wasted.
    EXPECT_EQ(MetadataBudgetChecks::target(MetadataBudget("Photo", std::nullopt, "photo photo,,filter")),
              (std::array<double, 4>{5, 0, 6, 13}))
        << "the title's word and the repeat are wasted";
}

TEST(MetadataBudgetChecks, SavingCountsBytesAsAppStoreConnectDoes)
{
    // Both limits are 100, but bytes are counted in UTF-8. An accented letter here takes two, so
    // 50 fit and 60 do not; an emoji takes four, so 25 fit and 26 make 104.
    const struct {
        const char *name;
        QString keywords;
        bool blocked;
    } cases[] = {
        {"100 plain letters", QString(100, u'k'), false},
        {"101 characters", QString(101, u'k'), true},
        {"60 accented letters: 120 bytes", QString(60, QChar(0xE9)), true},
        {"50 accented letters: 100 bytes", QString(50, QChar(0xE9)), false},
        {"25 emoji of four bytes", QString::fromUcs4(U"😀").repeated(25), false},
        {"26 emoji", QString::fromUcs4(U"😀").repeated(26), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MetadataBudgetChecks::saveBlocked(c.keywords).has_value(), c.blocked) << c.name;
    // Sixty characters are within the character limit, so the reason has to give the byte count,
    // 60 x 2 = 120, or the user could not tell why saving is off.
    EXPECT_TRUE(MetadataBudgetChecks::saveBlocked(QString(60, QChar(0xE9)))->contains("120 of 100"));
}

// Runs `each` in the light and then the dark appearance.
void inBothLooks(const std::function<void(const QString &suffix)> &each)
{
    Theme::shared().setPreference(AppearancePreference::Light);
    each("-light");
    Theme::shared().setPreference(AppearancePreference::Dark);
    each("-dark");
    // The theme is shared by the whole program. Without this line the tests that run later would
    // draw in the dark look.
    Theme::shared().setPreference(AppearancePreference::Light);
}

// An engine whose answers the test gives, one held call at a time.
struct HeldEngine {
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        // Copies of a Completion stand for the same pending answer: resolving the one kept here
        // resumes the coroutine that waits on its own copy.
        Completion<JSONValue> answer;
    };
    // Shared with the lambda that caller() returns, so calls made through the root show up here,
    // and the list lives as long as either side holds it.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    EngineCaller caller() const
    {
        // The captured list is used before the first co_await and not after it. A coroutine lambda
        // reaches its captures through the lambda object, which may be gone by the time the answer
        // resumes it.
        return [calls = calls](EngineCall call) -> QCoro::Task<JSONValue> {
            Completion<JSONValue> answer;
            // Recorded before the wait starts, because the test needs the entry to answer the call
            // at all.
            calls->push_back({call.tool, call.arguments, answer});
            const JSONValue value = co_await answer;
            co_return value;
        };
    }
    // Needs at least one recorded call. The reference points into the vector, so a further call
    // can invalidate it; a test that answers an older call later keeps a copy of the entry
    // instead.
    Call &last() { return calls->back(); }
};

// Runs the store against held answers and a clock moved by hand, so a test can stop between the
// listing read, the analysis and each step of an animation.
class BudgetStoreTest : public StateTest {
protected:
    void SetUp() override
    {
        m_root = makeStandInRoot(m_engine.caller());
        m_store = std::make_unique<MetadataBudgetStore>(m_root.get(), 123, m_clock);
    }
    void TearDown() override
    {
        // The store was given a plain pointer to the root, so it has to go first.
        m_store.reset();
        m_root.reset();
    }
    // A load whose listing read fails with `failure` and whose analysis gives the title.
    void loadWith(EngineError failure, const char *analysis = R"({"title": "Snap", "subtitle": "Filters"})")
    {
        // The two engine calls come one after the other: the analysis is asked for once the
        // listing read has ended, even when it failed. Each settle() lets the store go on to its
        // next call before last() is read.
        m_store->refresh();
        settle();
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // loadWith() still run and may fail as well.
        ASSERT_EQ(m_engine.last().tool, "get_my_listing");
        m_engine.last().answer.fail(failure);
        settle();
        ASSERT_EQ(m_engine.last().tool, "analyze_metadata");
        EXPECT_EQ(m_engine.last().arguments.at("app_id"), JSONValue("123"));
        m_engine.last().answer.resolve(json(analysis));
        settle();
        // Three steps are enough to end the reveal; until then shown() may differ from target().
        for (int step = 0; step < 3; ++step)
            m_clock->advance(MetadataBudgetStore::revealStep);
        settle();
    }
    QString setting() const
    {
        // Gives "(none)" both when nothing is stored and when the stored value is not a text,
        // which keeps a missing setting apart from an empty keyword field.
        return m_root->defaults()->value("keywordField.123").value_or(JSONValue()).stringOr("(none)");
    }
    HeldEngine m_engine;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppState> m_root;
    std::unique_ptr<MetadataBudgetStore> m_store;
};

TEST_F(BudgetStoreTest, WithoutAppStoreConnectTheCleanUpIsKeptAtOnce)
{
    // Set before the load, since a load that finds no connection takes the keyword field from this
    // setting.
    m_root->defaults()->set("keywordField.123", JSONValue("photo photo,,filter,cam"));
    loadWith(EngineError::toolFailure("AUTHENTICATION_REQUIRED", "No key.", std::nullopt));
    // The failure's code leads here, and the same answer also turns off the connection state that
    // the root shares with other screens.
    EXPECT_TRUE(std::holds_alternative<MetadataBudgetStore::NotConnected>(m_store->source()));
    EXPECT_EQ(m_root->connections().ascConnected(), false);
    EXPECT_FALSE(m_store->scanning());
    EXPECT_EQ(m_store->keywordField(), "photo photo,,filter,cam") << "the setting's text";
    EXPECT_EQ(m_store->shown(), m_store->target()) << "the reveal ended";

    // Detached rather than awaited: the clean-up waits on the manual clock, which moves further
    // down, and the checks in between look at its middle state.
    Async::detach(m_store->clearWaste());
    // Index 3 is the wasted part, the last of the four sizes.
    EXPECT_EQ(m_store->spill(), 3) << "the wasted segment spills away";
    EXPECT_EQ(m_store->shown()[3], 0);
    m_clock->advance(MetadataBudgetStore::spillTime);
    settle();
    EXPECT_EQ(m_store->spill(), -1);
    // The second "photo" and the empty entry go. "filter" stays although the subtitle has
    // "Filters", because the two words are not equal.
    EXPECT_EQ(m_store->keywordField(), "photo,filter,cam");
    // 23 characters before and 16 after the clean-up.
    EXPECT_EQ(m_store->freed(), 7);
    EXPECT_EQ(setting(), "photo,filter,cam") << "stored as it ends, with nothing more to press";

    // Typing is kept at once, and the next load shows it again.
    m_store->edit("run,walk");
    // Read without a settle() or a clock step, so the setting must be written inside edit()
    // itself.
    EXPECT_EQ(setting(), "run,walk");
    EXPECT_FALSE(m_store->hasUnsavedEdit()) << "nothing to save without App Store Connect";
    EXPECT_FALSE(m_store->canSave());
}

TEST_F(BudgetStoreTest, FailuresAreToldByTheirCodeInTheUsersWords)
{
    // Words that once meant "not connected" mean nothing now; the code decides.
    m_root->connections().setAscConnected(true);
    // The message carries a line break on purpose; the line shown to the user must come out as one
    // line, without raw JSON.
    loadWith(EngineError::toolFailure("SERVICE_UNAVAILABLE", "app_store_connect answered 500.\nmore", std::nullopt));
    const auto *failed = std::get_if<MetadataBudgetStore::Failed>(&m_store->source());
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->line.contains(u'{')) << failed->line.toStdString();
    EXPECT_FALSE(failed->line.contains(u'\n'));
    EXPECT_EQ(m_root->connections().ascConnected(), true) << "left as it was";

    // The analysis failing: its text in place of the checks, the bar at zero.
    m_store->load();
    settle();
    m_engine.last().answer.fail(EngineError::toolFailure("AUTHENTICATION_REQUIRED", "No key.", std::nullopt));
    settle();
    // After the settle() above, last() is the analysis call and no longer the listing read that
    // has just failed. Dropping that settle() would answer the same call twice.
    m_engine.last().answer.fail(EngineError::toolFailure("APP_NOT_FOUND", "Not in this storefront.", std::nullopt));
    settle();
    ASSERT_TRUE(m_store->error());
    EXPECT_FALSE(m_store->scanning());
    // The first load had already shown sizes for "Snap", so zeros here prove that the bar was
    // cleared and not merely left unfilled.
    EXPECT_EQ(m_store->shown(), (std::array<double, 4>{0, 0, 0, 0}));
}

TEST_F(BudgetStoreTest, ASupersededLoadWritesNothing)
{
    m_store->refresh();
    settle();
    // A copy, because last() will mean the new storefront's call as soon as that one is recorded.
    HeldEngine::Call first = m_engine.last();
    m_root->navigation().setStorefront("DE");
    settle();
    ASSERT_EQ(m_engine.calls->size(), 2u) << "another storefront: a new load";
    m_engine.last().answer.fail(EngineError::toolFailure("AUTHENTICATION_REQUIRED", "No key.", std::nullopt));
    settle();
    EXPECT_EQ(m_engine.last().arguments.at("country"), JSONValue("DE"));
    // The newer analysis is answered before the old listing read, and both before the loop runs
    // again, so a store that let the latest arrival win would fail here.
    m_engine.last().answer.resolve(json(R"({"title": "Neu"})"));
    first.answer.resolve(json(R"({"locale": "en-US", "versions": []})"));
    settle();
    for (int step = 0; step < 3; ++step)
        m_clock->advance(MetadataBudgetStore::revealStep);
    settle();
    EXPECT_EQ(m_store->title(), "Neu");
    // The three are the old listing read, the new listing read and the new analysis. A fourth
    // would be an analysis asked for by the superseded load.
    EXPECT_EQ(m_engine.calls->size(), 3u) << "the old load asked nothing more";
}

TEST_F(BudgetStoreTest, AnOlderLoadsKeywordFieldLandsNowhere)
{
    m_root->defaults()->set("keywordField.123", JSONValue("typed,here"));
    m_store->refresh();
    settle();
    HeldEngine::Call first = m_engine.last();
    m_root->navigation().setStorefront("DE");
    settle();
    ASSERT_EQ(m_engine.calls->size(), 2u);
    // This puts the newer load on the stored setting, so the old load's answer below has something
    // to overwrite if it is not dropped.
    m_engine.last().answer.fail(EngineError::toolFailure("AUTHENTICATION_REQUIRED", "No key.", std::nullopt));
    settle();
    // The first load's field answers after the newer load was told it is not connected.
    first.answer.resolve(
        json(R"({"locale": "en-US", "versions": [{"version": "2.0", "fields": {"keywords": {"value": "old,field"}}}]})"));
    settle();
    EXPECT_TRUE(std::holds_alternative<MetadataBudgetStore::NotConnected>(m_store->source()));
    EXPECT_EQ(m_store->keywordField(), "typed,here");
    EXPECT_FALSE(m_store->ascKeywords());
    // A listing that was read would normally mean a connection, so the late success must not undo
    // what the newer load found out.
    EXPECT_EQ(m_root->connections().ascConnected(), false);
    EXPECT_TRUE(m_store->scanning()) << "the newer load's analysis still runs";
    // The newer load ends, with what it read.
    m_engine.last().answer.resolve(json(R"({"title": "Neu"})"));
    settle();
    for (int step = 0; step < 3; ++step)
        m_clock->advance(MetadataBudgetStore::revealStep);
    settle();
    EXPECT_FALSE(m_store->scanning());
    EXPECT_EQ(m_store->keywordField(), "typed,here");
}

TEST_F(BudgetStoreTest, TheCardWithoutAppStoreConnectOffersOnlyCopyAfterACleanUp)
{
    m_store.reset(); // only the card's own store reads
    m_root->defaults()->set("keywordField.123", JSONValue("photo photo,,filter,cam"));
    MetadataBudgetCard card(m_root.get(), 123, m_clock);
    double now = 1;
    // The bar runs on its own time source and not on m_clock, so the card needs two clocks:
    // m_clock for reveal and spill, this one for the frames.
    card.bar()->setTimeSource([&now] { return now; });
    card.resize(620, 700);
    card.show();
    settle();
    m_engine.last().answer.fail(EngineError::toolFailure("AUTHENTICATION_REQUIRED", "No key.", std::nullopt));
    settle();
    m_engine.last().answer.resolve(json(R"({"title": "Snap Camera", "subtitle": "Filters and film looks"})"));
    settle();
    for (int step = 0; step < 3; ++step)
        m_clock->advance(MetadataBudgetStore::revealStep);
    settle();
    EXPECT_EQ(card.sourceText(), "Connect App Store Connect to load and save it here.");
    // A render whose checks read the same keeps their rows.
    const auto checkRows = [&] {
        // A QPointer turns null when its widget is deleted, so a row that was destroyed and built
        // again can be told from one that was kept.
        QList<QPointer<QWidget>> rows;
        for (QWidget *child : card.findChildren<QWidget *>())
            if (child->property("checkText").isValid())
                rows.append(child);
        return rows;
    };
    const QList<QPointer<QWidget>> rows = checkRows();
    ASSERT_FALSE(rows.isEmpty());
    // Sent by hand to force a render while nothing in the store has changed.
    emit card.store()->changed();
    EXPECT_EQ(checkRows(), rows);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const QPointer<QWidget> &row) { return row.isNull(); }));
    ASSERT_TRUE(card.cleanupButton()->isVisibleTo(&card));
    card.cleanupButton()->click();
    m_clock->advance(MetadataBudgetStore::spillTime);
    settle();
    EXPECT_EQ(setting(), "photo,filter,cam") << "kept as the clean-up ends";
    EXPECT_TRUE(card.copyButton()->isVisibleTo(&card));
    QStringList shownButtons;
    for (HButton *button : card.findChildren<HButton *>())
        if (button->isVisibleTo(&card))
            shownButtons.append(button->text());
    EXPECT_FALSE(shownButtons.contains("Keep")) << shownButtons.join("|").toStdString();
    EXPECT_FALSE(shownButtons.contains("Revert")) << shownButtons.join("|").toStdString();
    inBothLooks([&](const QString &suffix) {
        // The cap of 600 frames, ten seconds at 60 a second, keeps a bar that does not settle from
        // hanging the test.
        for (int frame = 0; frame < 600 && card.bar()->isRunning(); ++frame) {
            now += 1.0 / 60.0;
            card.bar()->tick();
        }
        renderToPNG(card, "metadata-budget-card-cleaned" + suffix, QSize(620, 700));
    });
}

// Over the engine and the stand-in: without a saved key App Store Connect is not connected; a
// saved key it refuses is a failure to read, which leaves the connection as it was.
TEST_F(ChangesTest, BudgetCardTellsNoKeyFromARefusedKey)
{
    const struct {
        const char *name;
        SavedKey saved;
        bool notConnected;
    } cases[] = {{"no key", SavedKey::None, true}, {"a refused key", SavedKey::Stranger, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(std::nullopt, c.saved);
        // Starting from true makes the outcomes differ: a missing key has to switch it off, and a
        // refused key has to leave it alone.
        m_root->connections().setAscConnected(true); // as an earlier read found it
        auto clock = std::make_shared<ManualClock>();
        // Lives inside the loop body, so the card is gone before the next start() replaces the
        // root it points to.
        MetadataBudgetCard card(m_root.get(), 100000001, clock);
        card.resize(620, 700);
        card.show();
        MetadataBudgetStore &store = *card.store();
        // Waits for both reads: the source leaves Unknown when the listing read ends, and the
        // title or an error shows that the analysis has ended.
        ASSERT_TRUE(waitUntil([&] {
            return !std::holds_alternative<MetadataBudgetStore::Unknown>(store.source()) &&
                   (!store.title().isEmpty() || store.error());
        }));
        for (int step = 0; step < 3; ++step) {
            clock->advance(MetadataBudgetStore::revealStep);
            settle();
        }
        EXPECT_FALSE(store.scanning());
        if (c.notConnected) {
            EXPECT_TRUE(std::holds_alternative<MetadataBudgetStore::NotConnected>(store.source()));
            EXPECT_EQ(card.sourceText(), "Connect App Store Connect to load and save it here.");
            EXPECT_EQ(m_root->connections().ascConnected(), false);
        } else {
            EXPECT_TRUE(std::holds_alternative<MetadataBudgetStore::Failed>(store.source()));
            EXPECT_TRUE(card.sourceText().startsWith("Couldn't read App Store Connect: ")) << card.sourceText().toStdString();
            EXPECT_EQ(m_root->connections().ascConnected(), true) << "left as it was";
            renderToPNG(card, "metadata-budget-card-key-refused", QSize(620, 700));
        }
    }
}

// Over the engine and the stand-in: the editable version's keyword field, edited and saved.
TEST_F(ChangesTest, BudgetCardSavesAnEditAsAStagedChange)
{
    auto clock = std::make_shared<ManualClock>();
    MetadataBudgetCard card(m_root.get(), 100000001, clock);
    card.resize(620, 900);
    card.show();
    MetadataBudgetStore &store = *card.store();
    // An error also ends the wait, so a failed load is reported by the next line with its text
    // instead of as a timeout.
    ASSERT_TRUE(waitUntil([&] { return (store.connected() && !store.title().isEmpty()) || store.error(); }))
        << store.sourceLine().toStdString();
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    for (int step = 0; step < 3; ++step) {
        clock->advance(MetadataBudgetStore::revealStep);
        settle();
    }
    EXPECT_FALSE(store.scanning());
    EXPECT_EQ(store.keywordField(), "fitness,tracker,steps") << "the version being prepared";
    EXPECT_EQ(card.sourceText(), "From App Store Connect · en-US · v2.4");
    EXPECT_EQ(m_root->connections().ascConnected(), true);
    double now = 1;
    card.bar()->setTimeSource([&now] { return now; });
    inBothLooks([&](const QString &suffix) {
        // The bar eases to its sizes and settles; a settled bar asks for no frame.
        for (int frame = 0; frame < 600 && card.bar()->isRunning(); ++frame) {
            now += 1.0 / 60.0;
            card.bar()->tick();
        }
        EXPECT_FALSE(card.bar()->isRunning());
        // "Pulse Fitness Tracker" has 21 characters and the subtitle 26. The field
        // "fitness,tracker,steps" has 21, all of them waste, as each word already stands in the
        // title or subtitle.
        EXPECT_EQ(card.bar()->shownSizes(), (std::vector<double>{21, 26, 0, 21}))
            << "every keyword repeats the title or subtitle";
        renderToPNG(card, "metadata-budget-card" + suffix, QSize(620, 700));
    });

    store.setEditing(true);
    // Sixty characters but 120 bytes, so the note has to speak of bytes.
    store.edit(QString(60, QChar(0xE9)));
    settle();
    EXPECT_TRUE(store.hasUnsavedEdit());
    EXPECT_FALSE(card.saveButton()->isEnabled()) << "120 bytes do not fit";
    EXPECT_TRUE(card.saveNote().contains("bytes")) << card.saveNote().toStdString();
    store.edit("fitness,steps,cardio");
    settle();
    EXPECT_EQ(card.sourceText(), "Edited here. Not saved to App Store Connect yet.");
    ASSERT_TRUE(card.saveButton()->isEnabled());
    card.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card.changeCard() != nullptr || store.saveError(); }));
    ASSERT_FALSE(store.saveError()) << store.saveError()->text.toStdString();
    EXPECT_FALSE(store.editing());
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,tracker,steps") << "a save only proposes";

    // Applied in the change card: the card reads what is live again.
    await(store.changes().act(store.staged()->id, ChangeStore::Action::Apply));
    // Both parts are needed: the edit must no longer count as unsaved, and the field must have
    // been read again from App Store Connect.
    ASSERT_TRUE(waitUntil([&] { return !store.hasUnsavedEdit() && store.ascKeywords() == QString("fitness,steps,cardio"); }))
        << store.sourceLine().toStdString();
    settle();
    EXPECT_EQ(card.sourceText(), "From App Store Connect · en-US · v2.4");
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,steps,cardio");
}

} // namespace
