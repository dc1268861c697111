// The Scheduled Tasks page over the real engine, as a user meets it: the built-in tasks of an
// app, a new task made from the template, run now until it ends, and the engine's refusals.
#include "AppState/StateTestSupport.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Engine/EngineError.h"
#include "Tasks/ScheduledTasksStore.h"
#include "Tasks/ScheduledTasksView.h"
#include "Tasks/WorkflowEditor.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/ToastHost.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/ScheduledTaskRunSummary.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/WorkflowRecord.h"

#include "Listing/ListingHistoryStore.h"
#include "Support/Storefronts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::int64_t ownApp = 100000001;

// The page's store with no desktop notifications and the real clock.
std::unique_ptr<ScheduledTasksStore> tasksStore(AppState &app)
{
    ScheduledTasksStore::Platform platform;
    platform.deliverNotifications = []() -> QCoro::Task<> { co_return; };
    platform.now = [] { return QDateTime::currentDateTime(); };
    return std::make_unique<ScheduledTasksStore>(app, platform);
}

class ScheduledTasksOverTheEngine : public StateTest {
protected:
    ScheduledTasksOverTheEngine()
    {
        storeApps({ownApp});
        m_root = makeRoot(true);
        m_app = m_root->appContext();
    }

    std::unique_ptr<ScheduledTasksStore> makeStore() { return tasksStore(*m_app); }

    std::unique_ptr<AppState> m_root;
    AppState *m_app = nullptr;
};

TEST_F(ScheduledTasksOverTheEngine, AnAppStartsWithItsBuiltInTasksPaused)
{
    ASSERT_TRUE(m_app);
    auto store = makeStore();
    await(store->refresh());
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();

    QStringList ids;
    for (const JSONValue &task : store->workflows()) {
        ids.append(WorkflowRecord::id(task));
        EXPECT_FALSE(WorkflowRecord::isEnabled(task)) << "nothing runs before the user switches it on";
    }
    ids.sort();
    EXPECT_EQ(ids, QStringList({"competitor_watch", "keyword_refresh", "listing_improvement", "weekly_report"}));
    for (const QString &id : ids)
        EXPECT_TRUE(ScheduledTaskCatalog::isBuiltIn(id));
    EXPECT_EQ(store->nextRunStatusText(), "All tasks paused");
    EXPECT_TRUE(store->selected()) << "the first of the list is selected";
    EXPECT_TRUE(store->history().empty());
    EXPECT_EQ(store->scheduleLabel(*store->current()), ScheduledTaskSchedule::label(*store->current()));

    // Built-in tasks can be paused but not deleted; the page tells why and keeps them.
    const JSONValue weekly = *std::find_if(store->workflows().begin(), store->workflows().end(),
                                           [](const JSONValue &t) { return WorkflowRecord::id(t) == "weekly_report"; });
    await(store->deleteTask(weekly));
    ASSERT_TRUE(store->error());
    EXPECT_TRUE(store->error()->text.contains("Built-in tasks can be paused but not deleted."))
        << store->error()->text.toStdString();
    await(store->refresh());
    EXPECT_EQ(store->workflows().size(), 4u);
}

TEST_F(ScheduledTasksOverTheEngine, ANewTaskIsSavedRunAndEnds)
{
    ASSERT_TRUE(m_app);
    auto store = makeStore();
    await(store->refresh());

    // A bad interval is refused by the engine and comes back to the editor.
    const JSONValue blank = store->firstTaskTemplate();
    JSONValue::Object broken = blank["definition"].objectValue();
    broken.insert_or_assign("trigger", json(R"({"kind": "schedule", "every_minutes": 0})"));
    try {
        await(store->save(blank, JSONValue(broken), false));
        ADD_FAILURE() << "an interval of 0 was saved";
    } catch (const EngineError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("at least 1 minute")) << error.what();
    }
    EXPECT_FALSE(store->busy());

    await(store->save(blank, blank["definition"], false));
    const QString id = WorkflowRecord::id(blank);
    const auto saved = std::find_if(store->workflows().begin(), store->workflows().end(),
                                    [&](const JSONValue &t) { return WorkflowRecord::id(t) == id; });
    ASSERT_NE(saved, store->workflows().end());
    EXPECT_EQ(store->scheduleLine(*saved), "Every week · paused");

    await(store->runNow(id));
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();
    EXPECT_EQ(store->selected(), id);
    ASSERT_FALSE(store->history().empty());

    // The page follows the run as it polls, until it has ended.
    const auto ended = [&] {
        const std::optional<JSONValue> latest = store->current() ? store->latestRun(*store->current()) : std::nullopt;
        if (!latest)
            return false;
        const ScheduledTaskStatus status = scheduledTaskStatusOfRun(*latest);
        // The runs are read just before the latest one: both must have seen the end.
        return status != ScheduledTaskStatus::Running && status != ScheduledTaskStatus::NotRun &&
               !store->history().empty() &&
               scheduledTaskStatusOfRun(store->history().front()) != ScheduledTaskStatus::Running;
    };
    QElapsedTimer polling;
    polling.start();
    while (!ended() && polling.elapsed() < 120000)
        await(store->refresh());
    ASSERT_TRUE(ended()) << "the run did not end";
    const JSONValue latest = *store->latestRun(*store->current());
    EXPECT_EQ(scheduledTaskStatusOfRun(latest), ScheduledTaskStatus::Succeeded) << latest.serialize().toStdString();
    EXPECT_TRUE(ScheduledTaskRunSummary::summary(latest)) << "a finished run says what it did";
    EXPECT_FALSE(store->activeRunID(*store->current()));

    // The copy starts paused and is selected; the original can be deleted.
    await(store->duplicate(*store->current()));
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();
    EXPECT_TRUE(store->selected()->startsWith(id + "_copy_"));
    EXPECT_FALSE(WorkflowRecord::isEnabled(store->current().value_or(JSONValue())));
    const JSONValue original = *std::find_if(store->workflows().begin(), store->workflows().end(),
                                             [&](const JSONValue &t) { return WorkflowRecord::id(t) == id; });
    await(store->deleteTask(original));
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();
    EXPECT_TRUE(std::none_of(store->workflows().begin(), store->workflows().end(),
                             [&](const JSONValue &t) { return WorkflowRecord::id(t) == id; }));
}


TEST_F(ScheduledTasksOverTheEngine, ThePageCreatesATaskFromTheEditorAndRunsIt)
{
    ASSERT_TRUE(m_app);
    ScheduledTasksView view(*m_app, makeStore().release());
    view.resize(1100, 800);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.store().loaded(); }, 120000));
    EXPECT_EQ(view.store().workflows().size(), 4u);

    view.store().createFirstTask();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<WorkflowEditor *>(view.openSheet()); }));
    auto *editor = qobject_cast<WorkflowEditor *>(view.openSheet());
    WorkflowEditor::Form form = editor->form();
    // The engine refuses what the editor sends as typed, in words that name the field: each
    // refusal is the sheet's toast as it stands, and the sheet stays open.
    const struct {
        std::function<void(WorkflowEditor::Form &)> change;
        const char *refusal;
    } refused[] = {
        {[](auto &f) { f.country = "usa"; }, "Choose a storefront: a two-letter country code such as US."},
        {[](auto &f) { f.country = ""; }, "Choose a storefront: a two-letter country code such as US."},
        {[](auto &f) { f.country = "ZZ"; },
         "\"ZZ\" isn't an App Store storefront. Use a two-letter country code such as US, GB or DE."},
        {[](auto &f) { f.locale = QString::fromUtf8("עברית"); },
         "\"עברית\" isn't a listing language the App Store offers. Use a locale code such as en-US, de-DE or ja."},
        {[](auto &f) { f.locale = ""; }, "Choose the listing language, for example en-US."},
        {[](auto &f) { f.minutes = 0; }, "Repeat every must be at least 1 minute."},
        {[](auto &f) { f.appID = "12ab"; }, "The app id must be digits only, as in the app's App Store link."},
        {[](auto &f) { f.competitors = "42, x1"; }, "Competitor ids must be digits only."},
        {[](auto &f) { f.keywords = QString(101, u'k'); }, "A keyword can be at most 100 characters."},
    };
    ToastHost *sheetToasts = editor->findChild<ToastHost *>();
    ASSERT_TRUE(sheetToasts);
    for (const auto &c : refused) {
        ErrorToastCenter::shared().dismiss();
        WorkflowEditor::Form bad = form;
        c.change(bad);
        editor->setForm(bad);
        await(editor->commit());
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(editor->error(), std::optional<QString>(refusal));
        ASSERT_TRUE(waitUntil([&] { return sheetToasts->card() && !sheetToasts->isAnimating(); })) << c.refusal;
        EXPECT_EQ(sheetToasts->card()->message(), refusal);
        EXPECT_TRUE(view.openSheet()) << c.refusal;
        if (QString::fromUtf8(c.refusal).startsWith(QStringLiteral("\"ZZ\"")))
            renderToPNG(*editor, "tasks-editor-unknown-storefront", editor->size());
    }
    EXPECT_EQ(view.store().workflows().size(), 4u) << "nothing refused is saved";

    form.country = " gb";
    form.enabled = false;
    editor->setForm(form);
    await(editor->commit());
    ASSERT_TRUE(waitUntil([&] { return !view.openSheet(); })) << editor->error().value_or("").toStdString();
    ASSERT_EQ(view.store().workflows().size(), 5u);
    const auto created = std::find_if(view.store().workflows().begin(), view.store().workflows().end(), [](const JSONValue &t) {
        return !ScheduledTaskCatalog::isBuiltIn(WorkflowRecord::id(t));
    });
    ASSERT_NE(created, view.store().workflows().end());
    EXPECT_EQ(created->find("definition")->find("inputs")->find("country")->stringOr(""), "GB");
    const QString createdID = WorkflowRecord::id(*created);
    view.store().select(createdID, true);
    // The detail is drawn for the new selection first: the button found is that task's, not the
    // one the page showed before.
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] {
        auto *runNow = view.findChild<HButton *>("runNow");
        return view.store().selected() == createdID && runNow && runNow->isEnabled();
    }));
    view.findChild<HButton *>("runNow")->click();
    ASSERT_TRUE(waitUntil([&] { return !view.store().history().empty(); }, 120000)) << "the page polls the run in";
    EXPECT_EQ(view.store().history().front()["workflow_id"].stringOr(""), createdID);
}

// A user's tasks saved by an earlier version, which took any two letters as a storefront and any
// short text as a language: each still pauses and resumes from its switch, takes a new name and
// is copied as it stands; one on a real storefront runs, and run now on a storefront the store
// doesn't have is refused in words that name it.
class EarlierTasksOverTheEngine : public StateTest {
protected:
    EarlierTasksOverTheEngine()
    {
        const QString folder = m_data.file(QStringLiteral("apps/%1").arg(ownApp));
        QDir().mkpath(folder);
        QFile::copy(sourceRoot() + "/engine/test/fixtures/earlier-tasks/aso.db", folder + "/aso.db");
        storeApps({ownApp});
        m_root = makeRoot(true);
        m_app = m_root->appContext();
    }

    std::unique_ptr<ScheduledTasksStore> makeStore() { return tasksStore(*m_app); }

    static std::optional<JSONValue> taskOf(const ScheduledTasksStore &store, const QString &id)
    {
        for (const JSONValue &task : store.workflows())
            if (WorkflowRecord::id(task) == id)
                return task;
        return std::nullopt;
    }

    static QStringList inputsOf(const JSONValue &task)
    {
        const JSONValue inputs = task["definition"]["inputs"];
        return {inputs["country"].stringOr(""), inputs["locale"].stringOr("")};
    }

    std::unique_ptr<AppState> m_root;
    AppState *m_app = nullptr;
};

TEST_F(EarlierTasksOverTheEngine, ArePausedRenamedCopiedAndRun)
{
    ASSERT_TRUE(m_app);
    auto store = makeStore();
    await(store->refresh());
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();
    const QStringList earlier{"task_zz", "task_en", "task_es", "task_english", "task_en_us", "task_ar_sa", "task_li"};
    for (const QString &id : earlier) {
        const std::optional<JSONValue> stored = taskOf(*store, id);
        ASSERT_TRUE(stored) << id.toStdString();
        const bool wasOn = WorkflowRecord::isEnabled(*stored);
        // The row's switch, both ways.
        for (const bool on : {!wasOn, wasOn}) {
            await(store->switchTask(*taskOf(*store, id), on));
            ASSERT_FALSE(store->error()) << id.toStdString() << ": " << store->error()->text.toStdString();
            EXPECT_EQ(WorkflowRecord::isEnabled(*taskOf(*store, id)), on) << id.toStdString();
        }
        EXPECT_EQ(inputsOf(*taskOf(*store, id)), inputsOf(*stored)) << id.toStdString();

        // A new name, as the editor's save sends it.
        JSONValue::Object renamed = stored->objectValue();
        renamed.insert_or_assign("name", JSONValue(stored->find("name")->stringOr("") + " (renamed)"));
        await(store->save(JSONValue(renamed), (*stored)["definition"], wasOn));
        EXPECT_TRUE(taskOf(*store, id)->find("name")->stringOr("").endsWith(" (renamed)")) << id.toStdString();

        // A copy: paused, selected, with the same storefront and language.
        await(store->duplicate(*taskOf(*store, id)));
        ASSERT_FALSE(store->error()) << id.toStdString() << ": " << store->error()->text.toStdString();
        ASSERT_TRUE(store->selected() && store->selected()->startsWith(id + "_copy_")) << id.toStdString();
        EXPECT_FALSE(WorkflowRecord::isEnabled(*store->current()));
        EXPECT_EQ(inputsOf(*store->current()), inputsOf(*stored)) << id.toStdString();
    }

    // The editor saves a task as it shows it: its language, "English", as stored.
    {
        ScheduledTasksView view(*m_app, makeStore().release());
        view.resize(1100, 800);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.store().loaded(); }, 120000));
        view.store().setEditing(taskOf(view.store(), "task_english"), false);
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<WorkflowEditor *>(view.openSheet()); }));
        auto *editor = qobject_cast<WorkflowEditor *>(view.openSheet());
        EXPECT_EQ(editor->form().locale, "English");
        await(editor->commit());
        ASSERT_TRUE(waitUntil([&] { return !view.openSheet(); })) << editor->error().value_or("").toStdString();
    }

    // Run now on a storefront the store doesn't have: refused, in words that name it.
    ErrorToastCenter::shared().dismiss();
    {
        ScheduledTasksView view(*m_app, makeStore().release());
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.store().loaded(); }, 120000));
        await(view.store().runNow("task_zz"));
        ASSERT_TRUE(view.store().error());
        ASSERT_TRUE(waitUntil([&] { return ErrorToastCenter::shared().toast().has_value(); }));
        const ErrorToast toast = *ErrorToastCenter::shared().toast();
        EXPECT_EQ(toast.title, std::optional<QString>("Check your entries"));
        EXPECT_EQ(toast.message, "\"ZZ\" isn't an App Store storefront. Use a two-letter country code such as US, GB "
                                 "or DE. Edit the task and choose its storefront.");
        ErrorToastCenter::shared().dismiss();
    }

    // One on a real storefront, with a language an earlier version took as typed, runs to its end.
    await(store->runNow("task_en"));
    ASSERT_FALSE(store->error()) << store->error()->text.toStdString();
    const auto ended = [&] {
        const std::optional<JSONValue> latest = store->current() ? store->latestRun(*store->current()) : std::nullopt;
        const ScheduledTaskStatus status = latest ? scheduledTaskStatusOfRun(*latest) : ScheduledTaskStatus::NotRun;
        return status != ScheduledTaskStatus::Running && status != ScheduledTaskStatus::NotRun;
    };
    QElapsedTimer polling;
    polling.start();
    while (!ended() && polling.elapsed() < 120000)
        await(store->refresh());
    ASSERT_TRUE(ended()) << "the run did not end";
    const JSONValue latest = *store->latestRun(*store->current());
    EXPECT_EQ(scheduledTaskStatusOfRun(latest), ScheduledTaskStatus::Succeeded) << latest.serialize().toStdString();
}

// The storefronts the app offers, and the languages its storefront table gives, are ones a task
// can be saved with.
TEST_F(ScheduledTasksOverTheEngine, EveryStorefrontAndLanguageTheAppOffersCanBeSaved)
{
    ASSERT_TRUE(m_app);
    auto store = makeStore();
    await(store->refresh());
    // The table as the listing history uses it for its default language.
    const std::pair<const char *, const char *> table[] = {
        {"US", "en-US"}, {"GB", "en-GB"}, {"CA", "en-CA"}, {"AU", "en-AU"}, {"DE", "de-DE"}, {"FR", "fr-FR"},
        {"ES", "es-ES"}, {"IT", "it"},    {"NL", "nl-NL"}, {"SE", "sv"},    {"JP", "ja"},    {"KR", "ko"},
        {"CN", "zh-Hans"}, {"TW", "zh-Hant"}, {"BR", "pt-BR"}, {"MX", "es-MX"}, {"PT", "pt-PT"}, {"RU", "ru"},
        {"SA", "ar-SA"}, {"IN", "en-GB"}, {"ID", "id"},    {"TH", "th"},    {"TR", "tr"},    {"PL", "pl"},
        {"NO", "no"},    {"FI", "fi"},    {"NZ", "en-AU"}, {"IL", "he"},    {"VN", "vi"},
    };
    ASSERT_EQ(std::size(table), 29u);
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto &[storefront, locale] : table) {
        EXPECT_EQ(ListingHistoryStore::localeForStorefront(storefront), locale) << storefront;
        pairs.emplace_back(storefront, locale);
    }
    for (const Storefront &storefront : Storefronts::all())
        pairs.emplace_back(storefront.id, ListingHistoryStore::localeForStorefront(storefront.id));

    const JSONValue blank = store->firstTaskTemplate();
    for (const auto &[storefront, locale] : pairs) {
        JSONValue::Object definition = blank["definition"].objectValue();
        JSONValue::Object inputs = definition.at("inputs").objectValue();
        inputs.insert_or_assign("country", JSONValue(storefront));
        inputs.insert_or_assign("locale", JSONValue(locale));
        definition.insert_or_assign("inputs", JSONValue(inputs));
        try {
            await(store->save(blank, JSONValue(definition), false));
        } catch (const std::exception &error) {
            ADD_FAILURE() << storefront.toStdString() << " " << locale.toStdString() << ": " << error.what();
        }
    }
}

} // namespace
