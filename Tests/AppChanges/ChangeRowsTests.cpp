// The pieces a change card is built from: a row's before and after, the counts against the
// limits, and the pills for when a value goes public and where a change stands.
#include "ChangesTestSupport.h"

#include "Changes/ChangeRowView.h"
#include "Changes/CharCount.h"
#include "Changes/StatusPill.h"
#include "Kit/HButton.h"
#include "Kit/ThemedLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The members of Row are filled by position, so a change to their order has to be matched here. A
// std::nullopt side is an empty one, and a std::nullopt max means no limit. The label stays
// "Subtitle" even when another field is passed; tests that draw such a row set the label
// themselves.
StagedChange::Row row(std::optional<QString> before, std::optional<QString> after,
                      std::optional<std::int64_t> max = std::nullopt, QString field = "subtitle")
{
    return {field, "Subtitle", before, after, max, "after_review", "App Information"};
}

// Leaves checked, edit and isEditing at the defaults Inputs gives them. Tests that need another
// state change the returned copy before handing it on.
ChangeRowView::Inputs inputs(StagedChange::Row row, bool pending = true, bool multi = false)
{
    ChangeRowView::Inputs in;
    in.row = std::move(row);
    in.pending = pending;
    in.multi = multi;
    return in;
}

TEST(ChangeRowContent, EmptySidesOfferNeitherCountNorEdit)
{
    // The second argument says whether the row is expanded. content() needs no widget, which is
    // why these cases run as plain tests without the fixture further down.
    const auto noBefore = ChangeRowView::content(inputs(row(std::nullopt, "Run more", 30)), false);
    EXPECT_TRUE(noBefore.beforeEmpty);
    EXPECT_FALSE(noBefore.afterEmpty);
    EXPECT_TRUE(noBefore.afterCount);
    EXPECT_TRUE(noBefore.editButton);

    // The limit of 30 is still there, yet no count appears: a count needs an after value as well
    // as a limit. Editing goes too, since there is no proposed text to start from.
    const auto noAfter = ChangeRowView::content(inputs(row("Walk", std::nullopt, 30)), false);
    EXPECT_TRUE(noAfter.afterEmpty);
    EXPECT_FALSE(noAfter.afterCount);
    EXPECT_FALSE(noAfter.editButton);
    EXPECT_FALSE(noAfter.resetButton);

    // Not pending: nothing to edit.
    EXPECT_FALSE(ChangeRowView::content(inputs(row("a", "b", 30), false), false).editButton);
}

TEST(ChangeRowContent, TheEditorGrowsWithTheLimit)
{
    // The editor's size steps up between 200 and 201. A limit of 200 keeps the small editor of 44
    // to 80, and 201 gives 120 to 260. No limit at all counts as small, not as unbounded, and is
    // the one case without a count.
    const struct {
        std::optional<std::int64_t> max;
        int minimum, maximum;
        bool count;
    } cases[] = {{std::nullopt, 44, 80, false}, {200, 44, 80, true}, {201, 120, 260, true}};
    for (const auto &c : cases) {
        const auto content = ChangeRowView::content(inputs(row("a", "b", c.max)), false);
        EXPECT_EQ(content.editorMinimum, c.minimum);
        EXPECT_EQ(content.editorMaximum, c.maximum);
        EXPECT_EQ(content.afterCount, c.count);
    }
}

TEST(ChangeRowContent, LongRowsFoldToFourLinesUnlessEditing)
{
    // One character past the fold: 261 is long and 260 is not. The after side is short throughout,
    // so a long before is enough to fold the row.
    const QString long261(261, u'x');
    const auto folded = ChangeRowView::content(inputs(row(long261, "short")), false);
    EXPECT_TRUE(folded.isLong);
    EXPECT_EQ(folded.expandTitle, QString("Show all"));
    EXPECT_EQ(ChangeRowView::content(inputs(row(long261, "short")), true).expandTitle, QString("Show less"));
    EXPECT_FALSE(ChangeRowView::content(inputs(row(QString(260, u'x'), "short")), false).isLong);
    // An edit counts as the shown value.
    auto edited = inputs(row("a", "b"));
    // Both stored sides are one character here, so only the edit of 261 characters can make the
    // row long.
    edited.edit = long261;
    EXPECT_TRUE(ChangeRowView::content(edited, false).isLong);
    // While editing, expandTitle holds no value at all, so even an edit past the threshold offers
    // no button to fold or unfold.
    edited.isEditing = true;
    EXPECT_FALSE(ChangeRowView::content(edited, false).expandTitle);
}

TEST(ChangeRowContent, UncheckedRowsOfSeveralAreDimmed)
{
    auto in = inputs(row("a", "b"), true, true);
    in.checked = false;
    EXPECT_TRUE(ChangeRowView::content(in, false).checkbox);
    EXPECT_DOUBLE_EQ(ChangeRowView::content(in, false).opacity, 0.55);
    in.checked = true;
    EXPECT_DOUBLE_EQ(ChangeRowView::content(in, false).opacity, 1.0);
    // With a single row the check state stops mattering. It has no checkbox to tick again, so
    // checked = false must not leave it dimmed at 0.55.
    in.multi = false;
    in.checked = false;
    EXPECT_FALSE(ChangeRowView::content(in, false).checkbox);
    EXPECT_DOUBLE_EQ(ChangeRowView::content(in, false).opacity, 1.0);
}

TEST(ChangeRowContent, AnEditIsMarkedAndCanBeReset)
{
    // The edit takes the place of the proposed value in after, and the title says so. Reset
    // appears only with an edit: the empty-side test above has none and expects no reset button.
    auto in = inputs(row("Walk more", "Run more", 30));
    in.edit = "Run a lot more";
    const auto content = ChangeRowView::content(in, false);
    EXPECT_EQ(content.afterTitle, "After (edited)");
    EXPECT_EQ(content.after, "Run a lot more");
    EXPECT_TRUE(content.resetButton);
    EXPECT_TRUE(content.editButton);
}

TEST(CharCount, CountsBytesForKeywordsAndScalarsElsewhere)
{
    // The limit itself is allowed: 100 of 100 is not over, 101 is. The second member of Content is
    // that over flag.
    EXPECT_EQ(CharCount::content("keywords", QString(101, u'a'), 100),
              (CharCount::Content{"101/100 B", true}));
    EXPECT_EQ(CharCount::content("keywords", QString(100, u'a'), 100),
              (CharCount::Content{"100/100 B", false}));
    // The letter é takes two bytes in UTF-8, so it reads 2/100 B as a keyword and 1/30 in a
    // subtitle. Counting both the same way would break one of these two lines.
    EXPECT_EQ(CharCount::content("keywords", QString::fromUtf8("é"), 100).text, "2/100 B");
    EXPECT_EQ(CharCount::content("subtitle", QString::fromUtf8("é"), 30).text, "1/30");
    EXPECT_EQ(CharCount::content("subtitle", QString(30, u'a'), 30), (CharCount::Content{"30/30", false}));
}

TEST(Pills, LiveAndStatusTexts)
{
    EXPECT_EQ(LivePill::content("now"), (LivePill::Content{"Live right away", Theme::success}));
    EXPECT_EQ(LivePill::content("after_processing"),
              (LivePill::Content{"Public after Apple processes it", Theme::cyan}));
    // An unknown or empty value falls back to the App Review wording, so the pill never promises
    // an earlier date than it knows of.
    for (const char *value : {"after_review", "someday", ""})
        EXPECT_EQ(LivePill::content(value), (LivePill::Content{"Live after App Review", Theme::warning}));

    // The last two rows take the fallback for a status without its own entry: a plain circle,
    // muted, with the status itself as text. Words are capitalised after a space and after an
    // underscore, and the underscore stays, so "on_hold now" becomes "On_Hold Now".
    const struct {
        const char *status;
        StatusPill::Content content;
    } cases[] = {
        {"pending", {"Awaiting approval", Icon::HandRaised, Theme::accent}},
        {"applying", {"Applying", Icon::ArrowUpCircle, Theme::accent}},
        {"applied", {"Applied", Icon::CheckmarkCircleFill, Theme::success}},
        {"partial", {"Partly applied", Icon::ExclamationmarkCircleFill, Theme::warning}},
        {"failed", {"Not applied", Icon::XmarkCircleFill, Theme::danger}},
        {"conflict", {"Needs refresh", Icon::ArrowTriangle2Circlepath, Theme::warning}},
        {"reverting", {"Undoing", Icon::ArrowUturnBackwardCircle, Theme::accent}},
        {"reverted", {"Undone", Icon::ArrowUturnBackwardCircle, Theme::muted}},
        {"discarded", {"Discarded", Icon::MinusCircle, Theme::muted}},
        {"expired", {"Expired", Icon::Clock, Theme::muted}},
        {"queued", {"Queued", Icon::Circle, Theme::muted}},
        {"on_hold now", {"On_Hold Now", Icon::Circle, Theme::muted}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusPill::content(c.status), c.content) << c.status;
}

// Every view built with actions() reports into the same counters, so a count covers all rows on
// the stage. GoogleTest builds a new fixture for each test, which starts them at zero.
class ChangeRowWidget : public testing::Test {
protected:
    void SetUp() override { installLook(); }
    int toggles = 0, starts = 0, ends = 0, resets = 0;
    QStringList typed;
    // The callbacks are matched by position: toggle, start editing, end editing, reset, text
    // typed. They capture the fixture, so the views must be gone before it is; the tests ensure
    // this by keeping the stage local to the body.
    ChangeRowView::Actions actions()
    {
        return {[this] { ++toggles; }, [this] { ++starts; }, [this] { ++ends; }, [this] { ++resets; },
                [this](const QString &text) { typed.append(text); }};
    }
};

TEST_F(ChangeRowWidget, CallsBackAndDrawsEachState)
{
    QWidget stage;
    auto *column = new QVBoxLayout(&stage);
    column->setSpacing(10);
    auto *plain = new ChangeRowView(actions(), &stage);
    plain->setInputs(inputs(row("Steps, runs and heart rate", "Walk, run and sleep better", 30), true, true));
    auto *unchecked = new ChangeRowView(actions(), &stage);
    auto off = inputs(row("fitness,tracker,steps", "fitness,pedometer,walking,running,steps,heart", 100, "keywords"), true, true);
    off.row.label = "Keywords";
    off.row.where = "Version 2.4 (Prepare for Submission)";
    off.checked = false;
    unchecked->setInputs(off);
    auto *edited = new ChangeRowView(actions(), &stage);
    // The edit has 52 characters against a limit of 30, which the over flag checked below relies
    // on.
    auto over = inputs(row("Walk", "Run", 30));
    over.edit = "A subtitle that runs well past its thirty characters";
    edited->setInputs(over);
    auto *editing = new ChangeRowView(actions(), &stage);
    auto open = inputs(row("Walk", "Run", 30));
    open.edit = "Run far";
    open.isEditing = true;
    editing->setInputs(open);
    auto *empty = new ChangeRowView(actions(), &stage);
    auto promo = inputs(row(std::nullopt, std::nullopt), false);
    promo.row.goesLive = "now";
    promo.row.label = "Promotional Text";
    empty->setInputs(promo);
    auto *longRow = new ChangeRowView(actions(), &stage);
    // Each sentence has 25 characters with its trailing space, so 14 copies make 350, well past
    // the 260 at which a row folds.
    longRow->setInputs(inputs(row(QString("Pulse tracks your steps. ").repeated(14), QString("Pulse counts your steps. ").repeated(14), 4000, "description")));
    for (auto *view : {plain, unchecked, edited, editing, empty, longRow})
        column->addWidget(view);
    column->addStretch(1);
    // The shot comes before the visibility checks because Qt reports isVisible() as false for a
    // child whose window has not been shown.
    const QImage image = shoot(stage, "change-rows", 760);
    EXPECT_FALSE(image.isNull());

    EXPECT_TRUE(plain->checkbox()->isVisible());
    plain->checkbox()->click();
    EXPECT_EQ(toggles, 1);
    plain->editButton()->click();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(plain->resetButton()->isVisible());

    EXPECT_EQ(edited->afterTitle()->text(), "After (edited)");
    EXPECT_TRUE(edited->afterCount()->shown().over);
    edited->resetButton()->click();
    EXPECT_EQ(resets, 1);

    EXPECT_TRUE(editing->editor()->isVisible());
    EXPECT_FALSE(editing->afterText()->isVisible());
    EXPECT_EQ(editing->editor()->toPlainText(), "Run far");
    // The list must hold this one entry and no "Run far", so filling the editor through setInputs
    // may not report as typing. The count follows the text without new inputs: "Run farther" is 11
    // characters.
    editing->editor()->setPlainText("Run farther");
    EXPECT_EQ(typed, QStringList{"Run farther"});
    EXPECT_EQ(editing->editorCount()->text(), "11/30");
    editing->doneButton()->click();
    EXPECT_EQ(ends, 1);

    EXPECT_EQ(empty->beforeText()->text(), "(empty)");
    EXPECT_EQ(empty->afterText()->text(), "(empty)");
    EXPECT_FALSE(empty->editButton()->isVisible());
    EXPECT_FALSE(empty->checkbox()->isVisible());

    ASSERT_TRUE(longRow->expandButton()->isVisible());
    EXPECT_EQ(longRow->expandButton()->text(), "Show all");
    // Expanding has no callback in Actions; the view keeps that state itself. The folded height is
    // read before the click so that the growth can be compared without fixing a pixel value.
    const int folded = longRow->beforeText()->maximumHeight();
    longRow->expandButton()->click();
    EXPECT_TRUE(longRow->isExpanded());
    EXPECT_EQ(longRow->expandButton()->text(), "Show less");
    EXPECT_GT(longRow->beforeText()->maximumHeight(), folded);
    shoot(stage, "change-rows-expanded", 760);
}

TEST_F(ChangeRowWidget, StatusPillsDimWhileWorking)
{
    QWidget stage;
    auto *column = new QVBoxLayout(&stage);
    // Each line puts the idle pill beside the busy one for the same status, so the two can be
    // compared in the picture. "queued" brings in the fallback look.
    for (const char *status : {"pending", "applying", "applied", "partial", "failed", "conflict",
                               "reverting", "reverted", "discarded", "expired", "queued"}) {
        auto *line = new QHBoxLayout;
        auto *pill = new StatusPill(&stage);
        pill->setStatus(status, false);
        auto *busy = new StatusPill(&stage);
        busy->setStatus(status, true);
        line->addWidget(pill);
        line->addWidget(busy);
        line->addStretch(1);
        column->addLayout(line);
    }
    for (const char *live : {"now", "after_processing", "after_review"}) {
        auto *pill = new LivePill(&stage);
        pill->setGoesLive(live);
        column->addWidget(pill);
    }
    const QImage image = shoot(stage, "status-pills", 360);
    EXPECT_FALSE(image.isNull());
}

} // namespace
