// The change card: what it derives from a change and the user's choices, and the card itself
// on screen over the real engine and the App Store Connect stand-in, through every status.
#include "ChangesTestSupport.h"

#include "Changes/ChangeCard.h"
#include "Changes/ChangeRowView.h"
#include "EngineAPI/RecordingEngine.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Listing/DraftLintStrip.h"
#include "Listing/LintFindingRow.h"

#include "Kit/BotView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Builds one row by position: field, label, before, after, limit, timing and place, so the order
// here must match the struct. The field name doubles as the label, and the earlier value is "old".
// Passing no `max` means the row has no limit, and passing `std::nullopt` as `after` makes a row
// whose value is to be cleared, which is not the same as an empty string.
StagedChange::Row row(const QString &field, const QString &goesLive = "after_review",
                      std::optional<std::int64_t> max = std::nullopt,
                      std::optional<QString> after = QString("new"))
{
    return {field, field, QString("old"), after, max, goesLive, "App Information"};
}

// Leaves the locale, app name, warnings and result unset, so a test sees the fallback texts until
// it fills them in. The fixed id "chg_1" is also the key under which the last test looks up stored
// choices.
StagedChange listing(std::vector<StagedChange::Row> rows, QString status = "pending")
{
    StagedChange change;
    change.id = "chg_1";
    change.kind = "listing";
    change.status = std::move(status);
    change.appId = "100000001";
    change.rows = std::move(rows);
    return change;
}

// Wrapping the list in a call keeps its commas inside parentheses; the preprocessor would
// otherwise split a bare braced list into extra macro arguments.
QSet<QString> set(std::initializer_list<QString> fields) { return QSet<QString>(fields); }

TEST(ChangeCardContent, ApplyLabelCountsTheChosenRows)
{
    const StagedChange change = listing({row("subtitle"), row("keywords")});
    EXPECT_EQ(ChangeCard::applyLabel(change, set({"subtitle", "keywords"})), "Apply 2 Changes");
    EXPECT_EQ(ChangeCard::applyLabel(change, set({"keywords"})), "Apply 1 Change");
    EXPECT_EQ(ChangeCard::applyLabel(change, {}), "Apply 0 Changes");
    // A chosen field the change no longer has counts for nothing.
    EXPECT_EQ(ChangeCard::applyLabel(change, set({"gone"})), "Apply 0 Changes");

    // One row for each timing. A single chosen row marked "now" is enough to add the "Goes Live
    // Now" ending to the whole label, while "after_processing" does not add it.
    const StagedChange promo = listing({row("promotional_text", "now"), row("keywords"),
                                        row("whats_new", "after_processing")});
    EXPECT_EQ(ChangeCard::applyLabel(promo, set({"promotional_text", "keywords"})),
              "Apply 2 Changes · Goes Live Now");
    EXPECT_EQ(ChangeCard::applyLabel(promo, set({"whats_new"})), "Apply 1 Change");
    // For a reply the kind outranks everything else: the same chosen "now" row that gave a count
    // and an ending above now gives plain "Send Reply".
    StagedChange reply = promo;
    reply.kind = "review_reply";
    EXPECT_EQ(ChangeCard::applyLabel(reply, set({"promotional_text"})), "Send Reply");
}

TEST(ChangeCardContent, OnlyRowsLiveAfterReviewApplyWithoutAsking)
{
    // The decision looks at the chosen rows, not at every row in the change. Keywords alone needs
    // no question even though the same change holds a "now" row, and adding that row to the
    // selection is what brings the question up.
    const StagedChange change = listing({row("keywords"), row("promotional_text", "now"),
                                         row("whats_new", "after_processing")});
    EXPECT_FALSE(ChangeCard::needsConfirmation(change, set({"keywords"})));
    EXPECT_FALSE(ChangeCard::needsConfirmation(change, {}));
    EXPECT_TRUE(ChangeCard::needsConfirmation(change, set({"keywords", "promotional_text"})));
    EXPECT_TRUE(ChangeCard::needsConfirmation(change, set({"whats_new"})));
}

TEST(ChangeCardContent, WhatApplySends)
{
    const StagedChange change = listing({row("subtitle"), row("keywords")});
    // The result is an optional list, and its two empty-looking forms mean different things.
    // Choosing every row gives no list at all, while choosing none gives a list with nothing in
    // it. Code that treats them alike would turn "nothing chosen" into "everything".
    EXPECT_FALSE(ChangeCard::fieldsToSend(change, set({"keywords", "subtitle"})));
    EXPECT_EQ(ChangeCard::fieldsToSend(change, set({"keywords"})), QStringList{"keywords"});
    EXPECT_EQ(ChangeCard::fieldsToSend(change, {}), QStringList{});

    // An edit equal to the proposal, or of a row left out, is not sent.
    const ChangeCard::Texts edits{{"subtitle", "new"}, {"keywords", "a,b"}};
    // Both reasons for dropping an edit meet here: the subtitle text "new" equals the row's
    // proposed value, and the keywords row is not in the selection. Once keywords is chosen, its
    // "a,b" differs from "new" and is the one override left.
    EXPECT_TRUE(ChangeCard::overridesToSend(change, set({"subtitle"}), edits).empty());
    EXPECT_EQ(ChangeCard::overridesToSend(change, set({"subtitle", "keywords"}), edits),
              (ChangeCard::Texts{{"keywords", "a,b"}}));
    // This row proposes to clear the value, so its `after` is absent. An edit typed as "" must
    // count as equal to that, or an untouched clearing would be sent as an override.
    const StagedChange cleared = listing({row("marketing_url", "after_review", 255, std::nullopt)});
    EXPECT_EQ(ChangeCard::overridesToSend(cleared, set({"marketing_url"}), {{"marketing_url", ""}}).size(), 0u);
}

TEST(ChangeCardContent, AnEditOverItsLimitBlocksApplying)
{
    const StagedChange change = listing({row("keywords", "after_review", 100), row("subtitle", "after_review", 30),
                                         row("description")});
    // 99 characters that need 101 bytes.
    const QString keywords = QString(97, u'a') + QString::fromUtf8("éé");
    // Keywords are measured in UTF-8 bytes: 97 + 2 × 2 = 101, one over the limit of 100, so a
    // plain character count of 99 would wrongly let this through.
    EXPECT_TRUE(ChangeCard::hasInvalidEdit(change, set({"keywords"}), {{"keywords", keywords}}));
    // The same overlong keywords text blocks nothing while its row is left out of the selection.
    EXPECT_FALSE(ChangeCard::hasInvalidEdit(change, set({"subtitle"}), {{"keywords", keywords}}));
    // The subtitle is measured in characters, unlike keywords: 30 accented letters take 60 bytes
    // and still fit a limit of 30, while 31 plain letters do not.
    EXPECT_FALSE(ChangeCard::hasInvalidEdit(change, set({"subtitle"}), {{"subtitle", QString(30, u'é')}}));
    EXPECT_TRUE(ChangeCard::hasInvalidEdit(change, set({"subtitle"}), {{"subtitle", QString(31, u'x')}}));
    // The description row was built without a limit, so no length makes its edit invalid.
    EXPECT_FALSE(ChangeCard::hasInvalidEdit(change, set({"description"}), {{"description", QString(9000, u'x')}}));
}

TEST(ChangeCardContent, NotesFollowTheOutcome)
{
    StagedChange change = listing({row("keywords")}, "conflict");
    change.warnings = {"Over the limit."};
    change.result = StagedChange::Outcome{};
    // The second conflict carries no label, so the note has to fall back on its field name. That
    // is why the expected text reads "Keywords, subtitle", with one label and one raw field.
    change.result->conflicts = std::vector<StagedChange::Conflict>{{"keywords", QString("Keywords"), {}, {}},
                                                                   {"subtitle", std::nullopt, {}, {}}};
    auto notes = ChangeCard::notes(change);
    // A fatal assertion, because the lines after it index into the list and would read past its
    // end if a note were absent.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (ChangeCard::Note{Icon::ExclamationmarkTriangleFill, "Over the limit.", Theme::warning}));
    EXPECT_TRUE(notes[1].text.startsWith("Keywords, subtitle changed in App Store Connect since this was proposed"));

    // The status is still "conflict", but with no conflicts listed there is nothing to name, so
    // the warning is the one note left.
    change.result->conflicts = std::vector<StagedChange::Conflict>{};
    EXPECT_EQ(ChangeCard::notes(change).size(), 1u);

    change = listing({row("keywords")}, "applied");
    // A default outcome on an applied change says nothing: the note about a differing value needs
    // `verified` to be explicitly false.
    change.result = StagedChange::Outcome{};
    EXPECT_TRUE(ChangeCard::notes(change).empty());
    // Three things are set and two notes come out. The undo error leads, the unverified save
    // follows, and the general error is held back because the status is "applied".
    change.result->verified = false;
    change.result->undoError = "Nothing was undone.";
    change.result->error = "Not shown for applied.";
    notes = ChangeCard::notes(change);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (ChangeCard::Note{Icon::XmarkOctagonFill, "Nothing was undone.", Theme::danger}));
    EXPECT_TRUE(notes[1].text.startsWith("Saved, but App Store Connect shows a different value"));
    // Same result, new status: the general error is now shown, and it comes first, ahead of the
    // undo error.
    change.status = "failed";
    EXPECT_EQ(ChangeCard::notes(change)[0].text, "Not shown for applied.");
}

TEST(ChangeCardContent, HeaderTextsAndTheLintOverlay)
{
    // With neither app name nor locale the subtitle falls back to "App Store Connect". A locale
    // alone stands by itself, and a name is put in front of it.
    StagedChange change = listing({row("subtitle"), row("keywords", "after_review", 100, std::nullopt)});
    EXPECT_EQ(ChangeCard::subtitle(change), "App Store Connect");
    change.locale = "en-US";
    EXPECT_EQ(ChangeCard::subtitle(change), "en-US");
    change.appName = "Pulse";
    // The readable locale name is set to show that it is not used here: the subtitle keeps the
    // code "en-US".
    change.localeName = "English (U.S.)";
    EXPECT_EQ(ChangeCard::subtitle(change), "Pulse · en-US");
    EXPECT_EQ(ChangeCard::stars(0), "☆☆☆☆☆");
    EXPECT_EQ(ChangeCard::stars(3), "★★★☆☆");
    EXPECT_EQ(ChangeCard::stars(5), "★★★★★");
    // A rating above five is capped, so the text stays five stars wide.
    EXPECT_EQ(ChangeCard::stars(7), "★★★★★");

    // A second row for the same field. The expected subtitle is "new", so the first row wins over
    // both this "second" and the "context" text passed in.
    change.rows.push_back(row("subtitle"));
    change.rows.back().after = "second";
    // Texts are layered: context first, then the proposed values, then the user's edits. Title
    // survives from the context, subtitle comes from its row, and keywords, whose row proposes no
    // value, takes the typed text.
    const auto fields = ChangeCard::lintFields(change, {{"title", "Pulse"}, {"subtitle", "context"}},
                                               {{"keywords", "typed"}});
    EXPECT_EQ(fields, (ChangeCard::Texts{{"title", "Pulse"}, {"subtitle", "new"}, {"keywords", "typed"}}));
}

// --- On screen, over the engine -----------------------------------------------------------------

class ChangeCardScreen : public ChangesTest {
protected:
    void SetUp() override
    {
        installLook();
        ChangesTest::SetUp();
    }

    // The card is shown and settled before it is returned, since Qt reports a child as not visible
    // until its window is shown, and the tests check visibility. A null `state` stands for the
    // root state. Cards made here share the fixture's store and lint clock, so a later card sees
    // what an earlier one did to the store.
    std::unique_ptr<ChangeCard> card(const StagedChange &change, ChangeCard::Texts context = {},
                                     AppState *state = nullptr)
    {
        auto made = std::make_unique<ChangeCard>(change, std::move(context), state ? state : m_root.get(),
                                                 m_store.get(), nullptr, m_lintClock);
        made->resize(720, 400);
        made->show();
        settle();
        return made;
    }

    // Presses a footer button by its title and waits for the store to settle on `status`.
    void press(ChangeCard &card, const QString &title, const QString &status)
    {
        ASSERT_TRUE(card.footerButtons().contains(title)) << title.toStdString() << " in "
                                                          << card.footerText().toStdString();
        // The pointer is used up to the click and not after it, because the footer may offer
        // different buttons once the status moves on.
        HButton *button = card.footerButtons().at(title);
        ASSERT_TRUE(button->isEnabled()) << title.toStdString();
        button->click();
        // Waits for two things together. The status alone could match while the store still has
        // work in hand, and an idle store alone would not show that the expected status was
        // reached.
        ASSERT_TRUE(waitUntil([&] {
            return !m_store->isWorking(card.change().id) && card.change().status == status;
        })) << title.toStdString() << ": " << card.change().status.toStdString();
        settle();
    }

    // Titles come in the order the button container yields them. The lists expected in the tests
    // are alphabetical, so a new button has to be placed in them by title.
    QStringList titles(const ChangeCard &card)
    {
        QStringList names;
        for (const auto &[title, button] : card.footerButtons())
            names.append(title);
        return names;
    }

    // Time for the live check moves when a test advances this clock, which makes the typing pause
    // exact and keeps the other tests from waiting on it. It is shared, so the cards of one test
    // run on the same time.
    std::shared_ptr<ManualClock> m_lintClock = std::make_shared<ManualClock>();
};

TEST_F(ChangeCardScreen, APendingChangeAppliesTheChosenRows)
{
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"},
                                                           {"subtitle", "Walk and run more"}})
                                            .objectValue());
    // The title is not part of the change. It is passed as context so that the live check can
    // judge the proposed texts next to it.
    auto shown = card(change, {{"title", "Pulse Fitness Tracker"}});
    EXPECT_EQ(shown->applyButton()->text(), "Apply 2 Changes");
    EXPECT_TRUE(shown->applyButton()->isEnabled());
    EXPECT_TRUE(shown->lintStrip()->isVisible());
    EXPECT_EQ(shown->footerText(), "Nothing changes until you apply.");
    shoot(*shown, "card-pending");

    // Leaving the subtitle out, and typing a keyword field of our own.
    shown->rowViews().at("subtitle")->checkbox()->click();
    EXPECT_EQ(shown->applyButton()->text(), "Apply 1 Change");
    shown->rowViews().at("keywords")->editButton()->click();
    EXPECT_FALSE(shown->applyButton()->isEnabled()) << "an open editor blocks applying";
    // 101 one-byte letters, one past the App Store's 100-byte limit for keywords. Pressing Done
    // closes the editor, so what still blocks applying afterwards is the length and not the open
    // editor.
    shown->rowViews().at("keywords")->editor()->setPlainText(QString(101, u'k'));
    shown->rowViews().at("keywords")->doneButton()->click();
    EXPECT_FALSE(shown->applyButton()->isEnabled()) << "an edit over the limit blocks applying";
    shoot(*shown, "card-pending-edited");
    // Reopening the editor and replacing the text lifts the block, so an overlong edit can be
    // mended without starting over.
    shown->rowViews().at("keywords")->editButton()->click();
    shown->rowViews().at("keywords")->editor()->setPlainText("fitness,walk");
    shown->rowViews().at("keywords")->doneButton()->click();
    EXPECT_EQ(shown->edits().at("keywords"), "fitness,walk");
    ASSERT_TRUE(shown->applyButton()->isEnabled());

    press(*shown, "Apply 1 Change", "applied");
    // Looks at what App Store Connect holds, not at what the card claims: the typed text was
    // written in place of the proposed one, and the subtitle that was left out kept its old value.
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,walk");
    EXPECT_EQ(m_asc->editable("subtitle"), "Steps, runs and heart rate");
    EXPECT_TRUE(shown->edits().empty());
    EXPECT_EQ(shown->selected(), QSet<QString>{"keywords"}) << "the selection is kept";
    EXPECT_EQ(m_shown.back(), (Shown{"Change applied.", ToastKind::Success}));
    EXPECT_FALSE(shown->lintStrip()->isVisible());
    EXPECT_EQ(titles(*shown), (QStringList{"Open App Store Connect", "Undo"}));
    EXPECT_TRUE(shown->footerText().startsWith("Submit version 2.4 for review")) << shown->footerText().toStdString();
    ASSERT_TRUE(shown->shownDirections());
    // The directions name the keywords alone, following the rows that were applied and not all the
    // rows proposed.
    EXPECT_TRUE(shown->shownDirections()->contains("Version 2.4 (Keywords)"));
    shoot(*shown, "card-applied");

    press(*shown, "Undo", "reverted");
    // Undo brings back the value from before the apply, not the proposed "fitness,pedometer".
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,tracker,steps");
    EXPECT_TRUE(shown->footerButtons().empty());
    EXPECT_EQ(shown->footerText(), "The earlier values are back in App Store Connect.");
    shoot(*shown, "card-reverted");
}

TEST_F(ChangeCardScreen, PromotionalTextAsksBeforeGoingLive)
{
    const StagedChange change = propose(JSONValue::object({{"promotional_text", "Now with sleep."}}).objectValue());
    auto shown = card(change);
    EXPECT_EQ(shown->applyButton()->text(), "Apply 1 Change · Goes Live Now");
    // `press` does not fit here: this click opens the question and leaves the status alone until
    // the dialog is answered.
    shown->applyButton()->click();
    ASSERT_TRUE(shown->confirmation());
    EXPECT_EQ(shown->confirmation()->windowTitle(), "Make this live now?");
    QDialog *dialog = shown->confirmation();
    dialog->resize(420, 160);
    shoot(*dialog, "card-confirm-live", 420);
    // The dialog's buttons are searched by their text. The pointer stays null if none reads "Apply
    // Now", so the assertion below has to come before the click.
    AsyncButton *confirm = nullptr;
    for (auto *button : dialog->findChildren<AsyncButton *>())
        confirm = button->text() == "Apply Now" ? button : confirm;
    ASSERT_TRUE(confirm);
    confirm->click();
    // Both halves matter: the change has to be applied and the dialog has to be gone before the
    // card's own texts are checked.
    ASSERT_TRUE(waitUntil([&] { return shown->change().status == "applied" && !shown->confirmation(); }));
    EXPECT_EQ(m_shown.back(), (Shown{"Change applied.", ToastKind::Success}));
    EXPECT_EQ(shown->footerText(), "Live on the App Store now.");
}

TEST_F(ChangeCardScreen, AConflictOffersARefreshAndAFailureARetry)
{
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"}}).objectValue());
    // The keywords are changed by hand after the proposal was made, so the earlier value the
    // proposal recorded is out of date by the time it is applied. Done before `propose`, this
    // would cause no conflict.
    m_asc->control("/_control/listing",
                   JSONValue::object({{"app_id", "100000001"},
                                      {"fields", JSONValue::object({{"keywords", "edited,by,hand"}})},
                                      {"target", "editable"}}));
    auto shown = card(change);
    press(*shown, "Apply 1 Change", "conflict");
    EXPECT_EQ(titles(*shown), (QStringList{"Discard", "Refresh Values"}));
    ASSERT_EQ(shown->shownNotes().size(), 1u);
    EXPECT_TRUE(shown->shownNotes()[0].text.startsWith("Keywords changed in App Store Connect"));
    shoot(*shown, "card-conflict");

    // Refreshing reads the current value again as the row's "before" and puts the change back to
    // pending, which is what lets the same Apply button be pressed a second time.
    press(*shown, "Refresh Values", "pending");
    EXPECT_EQ(shown->change().rows[0].before, QString("edited,by,hand"));
    // Planted just before the apply that is meant to hit it.
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "keywords"},
                                                         {"kind", "fail"}}));
    press(*shown, "Apply 1 Change", "failed");
    EXPECT_EQ(titles(*shown), (QStringList{"Refresh Values", "Retry Failed"}));
    ASSERT_FALSE(shown->shownNotes().empty());
    EXPECT_EQ(shown->shownNotes().back().color, Theme::danger);
    shoot(*shown, "card-failed");
    // The fault is not lifted by the test, yet the retry succeeds: the failed apply has used it
    // up.
    press(*shown, "Retry Failed", "applied");
    EXPECT_EQ(m_asc->editable("keywords"), "fitness,pedometer");
}

TEST_F(ChangeCardScreen, APartialChangeAndARefusedUndo)
{
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"},
                                                           {"description", "Pulse counts every step."}})
                                            .objectValue());
    // One of the two fields is made to fail, so keywords is saved and description is not, which is
    // what "partial" stands for.
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "description"},
                                                         {"kind", "fail"}}));
    auto shown = card(change);
    press(*shown, "Apply 2 Changes", "partial");
    EXPECT_EQ(titles(*shown), (QStringList{"Check / Retry Failed", "Open App Store Connect", "Undo"}));
    // Part of the change was saved, so the card still gives directions for what comes next.
    EXPECT_TRUE(shown->shownDirections());
    shoot(*shown, "card-partial");

    // Someone else changes the keywords after they were applied. Undoing now would overwrite that
    // newer value, so the undo has to be refused.
    m_asc->control("/_control/listing",
                   JSONValue::object({{"app_id", "100000001"},
                                      {"fields", JSONValue::object({{"keywords", "someone,else"}})},
                                      {"target", "editable"}}));
    // Marks where the toasts of the undo begin, so that the loop below leaves out those of the
    // earlier apply.
    const size_t before = m_shown.size();
    shown->footerButtons().at("Undo")->click();
    // The status is "partial" both before and after a refused undo, so it cannot show that the
    // undo has ended. The undo error in the result can, together with an idle store.
    ASSERT_TRUE(waitUntil([&] {
        const auto result = shown->change().result;
        return !m_store->isWorking(change.id) && result && result->undoError;
    }));
    settle();
    EXPECT_EQ(shown->change().status, "partial");
    // A refused undo leaves the status where it was, and that must not be announced as a
    // successful apply.
    for (size_t i = before; i < m_shown.size(); ++i)
        EXPECT_NE(m_shown[i].message, "Change applied.");
    EXPECT_EQ(m_shown.back().kind, ToastKind::Error);
    ASSERT_FALSE(shown->shownNotes().empty());
    EXPECT_TRUE(shown->shownNotes().back().text.startsWith("Nothing was undone.")) << shown->shownNotes().back().text.toStdString();
    shoot(*shown, "card-undo-refused");
}

TEST_F(ChangeCardScreen, AnExpiredProposalOnlyExplains)
{
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"}}).objectValue());
    // The version goes into review between the proposal and the apply, so the proposal no longer
    // has an editable version to land in. Pressing Apply is what brings this to light on the card.
    m_asc->control("/_control/state", JSONValue::object({{"app_id", "100000001"},
                                                         {"state", "WAITING_FOR_REVIEW"},
                                                         {"id", "v-next"}}));
    auto shown = card(change);
    press(*shown, "Apply 1 Change", "expired");
    // Nothing can be retried or refreshed from here, so the footer text has to carry the whole
    // explanation.
    EXPECT_TRUE(shown->footerButtons().empty());
    EXPECT_TRUE(shown->footerText().startsWith("This proposal expired")) << shown->footerText().toStdString();
    shoot(*shown, "card-expired");
}

TEST_F(ChangeCardScreen, TheLiveCheckFollowsTheEditsAfterAPause)
{
    const StagedChange change = propose(JSONValue::object({{"subtitle", "Pulse Fitness Tracker app"}}).objectValue());
    auto shown = card(change, {{"title", "Pulse Fitness Tracker"}});
    EXPECT_FALSE(shown->lintStrip()->check().result());
    // The pause is 400 ms. At 399 there must be no result yet, and the single millisecond that
    // follows starts the check. The result then arrives asynchronously, hence the wait.
    m_lintClock->advance(std::chrono::milliseconds(399));
    settle();
    EXPECT_FALSE(shown->lintStrip()->check().result());
    m_lintClock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return shown->lintStrip()->check().result().has_value(); }));
    settle();
    // A copy, kept so that the later result can be compared with it after the strip has moved on.
    const ListingLint first = *shown->lintStrip()->check().result();
    EXPECT_FALSE(first.findings.empty());
    ASSERT_TRUE(shown->lintStrip()->toggle());
    shown->lintStrip()->toggle()->click();
    EXPECT_TRUE(shown->lintStrip()->check().expanded());
    EXPECT_EQ(shown->lintStrip()->findingRows().size(), qsizetype(first.findings.size()));
    shoot(*shown, "card-live-check");

    // An edit is checked in place of the proposal once it stays for the pause.
    shown->rowViews().at("subtitle")->editButton()->click();
    shown->rowViews().at("subtitle")->editor()->setPlainText("Steps and sleep");
    shown->rowViews().at("subtitle")->doneButton()->click();
    // The clock has stood still since the first check, so the edit needs its own full 400 ms
    // before it is checked.
    m_lintClock->advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(waitUntil([&] { return shown->lintStrip()->check().result() != first; }));
    // A new result must not fold the strip the user opened.
    EXPECT_TRUE(shown->lintStrip()->check().expanded());
}

TEST_F(ChangeCardScreen, AHungWriteIsRecoveredFromTheCard)
{
    // `SetUp` has already run, so the fixture is taken down before `start` brings it up again with
    // another setting. The proposal has to come after this, since it must belong to the new run.
    TearDown();
    start(1500);
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"}}).objectValue());
    m_asc->control("/_control/fault", JSONValue::object({{"app_id", "100000001"},
                                                         {"field", "keywords"},
                                                         {"kind", "hang"}}));
    auto shown = card(change);
    // Here the store comes to rest while the change is still "applying": the write neither
    // succeeded nor failed as far as the card knows, so the one thing offered is a recovery check.
    press(*shown, "Apply 1 Change", "applying");
    EXPECT_EQ(titles(*shown), QStringList{"Check Recovery"});
    EXPECT_EQ(shown->footerText(), "Applying…");
    shoot(*shown, "card-applying");
    press(*shown, "Check Recovery", "applied");
    EXPECT_EQ(m_shown.back(), (Shown{"Change recovered.", ToastKind::Success}));
    // Released at the very end, so the recovery above has to succeed while the hang is still in
    // place.
    m_asc->control("/_control/release", JSONValue::object({}));
}

TEST_F(ChangeCardScreen, AReviewReplyAsksBeforeSending)
{
    // Built by hand and not proposed through the engine, which is enough because the test cancels
    // before anything is sent.
    StagedChange reply;
    reply.id = "rpl_1";
    reply.kind = "review_reply";
    reply.status = "pending";
    reply.appId = "100000001";
    reply.appName = "Pulse";
    // There is no earlier value, as nothing was replied before. The "after_processing" timing is
    // one that needs a confirmation.
    reply.rows = {{"reply", "Reply", std::nullopt, QString("Thanks, a fix is coming in 2.4."), 5970,
                   "after_processing", "Ratings and Reviews"}};
    reply.review = StagedChange::Review{"rv1", 2, QString("Crashes on start"),
                                        QString("Since the update it closes at once."), QString("kim")};
    reply.nextStep = "Send it when ready.";
    auto shown = card(reply);
    EXPECT_EQ(shown->mascot()->bot(), Bot::Echo);
    EXPECT_EQ(shown->applyButton()->text(), "Send Reply");
    EXPECT_FALSE(shown->lintStrip()->isVisible());
    shoot(*shown, "card-review-reply");
    shown->applyButton()->click();
    ASSERT_TRUE(shown->confirmation());
    EXPECT_EQ(shown->confirmation()->windowTitle(), "Send this reply?");
    // Cancelling must leave no trace: the dialog is let go once events settle, and the reply is
    // still pending and can be sent later.
    shown->confirmation()->reject();
    settle();
    EXPECT_FALSE(shown->confirmation());
    EXPECT_EQ(shown->change().status, "pending");
}

TEST_F(ChangeCardScreen, ChoicesLastInTheAppsWorkspaceAndOnlyThere)
{
    const StagedChange change = propose(JSONValue::object({{"keywords", "fitness,pedometer"},
                                                           {"subtitle", "Walk and run more"}})
                                            .objectValue());
    // The workspace is declared before the state built on it, so it is destroyed after it.
    AppWorkspace workspace(100000001, m_data.path(), "test.orvane.workspace");
    AppState child(m_root.get(), workspace, workspace.defaults(), m_data.path(), "test.orvane.workspace",
                   false);
    {
        // The scope destroys this card before the next one is made. What the second card shows
        // must therefore come from the workspace and not from a living card.
        auto first = card(change, {}, &child);
        // A new card starts with every row chosen, so toggling the subtitle takes it out and
        // leaves keywords.
        first->toggle("subtitle");
        // An edit goes through three steps in order: open the editor, set the text, close it. Left
        // open, it would block applying, as the first screen test shows.
        first->startEdit("keywords");
        first->setEditText("keywords", "fitness,walk");
        first->endEdit();
    }
    auto again = card(change, {}, &child);
    EXPECT_EQ(again->selected(), QSet<QString>{"keywords"});
    EXPECT_EQ(again->edits(), (ChangeCard::Texts{{"keywords", "fitness,walk"}}));
    EXPECT_EQ(again->rowViews().at("keywords")->shown().afterTitle, "After (edited)");

    // The root state has no workspace: a new card starts afresh.
    {
        auto rootCard = card(change);
        rootCard->toggle("keywords");
    }
    auto fresh = card(change);
    // No selection at all, as opposed to an empty one: the user has not chosen yet, so the card
    // uses its default.
    EXPECT_FALSE(fresh->selected());
    EXPECT_TRUE(fresh->edits().empty());

    // An apply that ends applied clears the stored edits too.
    press(*again, "Apply 1 Change", "applied");
    // A third card on the same state shows what was stored: the edits are gone, while the
    // selection remains as it was.
    auto after = card(change, {}, &child);
    EXPECT_TRUE(after->edits().empty());
    EXPECT_EQ(after->selected(), QSet<QString>{"keywords"});
}

// A staged change as the engine answers it, in `status`, with one row.
JSONValue stagedJSON(const QString &status)
{
    const JSONValue row = JSONValue::object({{"field", "subtitle"}, {"label", "Subtitle"}, {"before", "old"},
                                             {"after", "new"}, {"goes_live", "after_review"},
                                             {"where", "App Information"}});
    return JSONValue::object({{"id", "chg_1"}, {"revision", "r1"}, {"kind", "listing"}, {"status", status},
                              {"app_id", "100000001"}, {"rows", JSONValue::array({row})},
                              {"warnings", JSONValue::array({})}, {"next_step", "Next."}});
}

TEST_F(ChangeCardScreen, EachButtonAsksTheStoreForItsActionByName)
{
    // Each entry pairs a status with one button it offers and the engine tool that button must
    // call. A status with two buttons has two entries, and a new status or button needs its own.
    const struct {
        const char *status;
        const char *title;
        const char *tool;
    } cases[] = {
        {"pending", "Discard", "discard_change"},      {"failed", "Retry Failed", "retry_change"},
        {"failed", "Refresh Values", "refresh_change"}, {"conflict", "Refresh Values", "refresh_change"},
        {"conflict", "Discard", "discard_change"},      {"partial", "Check / Retry Failed", "retry_change"},
        {"partial", "Undo", "undo_change"},             {"applied", "Undo", "undo_change"},
        {"applying", "Check Recovery", "recover_change"}, {"reverting", "Check Recovery", "recover_change"},
    };
    for (const auto &c : cases) {
        const JSONValue held = stagedJSON(c.status);
        // The engine answers `list_changes` with a list and any other tool with the same change,
        // so the status does not move after a click. The test therefore waits for a call to be
        // sent and not for a new status.
        RecordingEngine engine([held](const QString &tool, const JSONValue::Object &) {
            return tool == "list_changes" ? JSONValue::object({{"changes", JSONValue::array({held})}})
                                          : JSONValue::object({{"change", held}});
        });
        // Set before the store is created, so that its first calls already go to the recording
        // engine.
        m_root->gateway().setStandIn(engine.caller());
        ChangeStore store(m_root.get(), m_toasts);
        ChangeCard card(*StagedChange::decode(held), {}, m_root.get(), &store, nullptr, m_lintClock);
        card.show();
        settle();
        ASSERT_TRUE(card.footerButtons().contains(c.title)) << c.status << " " << c.title;
        // Drops the calls made while the card and store were loading, so that index 0 below is the
        // call caused by the click.
        engine.clear();
        card.footerButtons().at(c.title)->click();
        ASSERT_TRUE(waitUntil([&] { return !engine.sent().empty() && !store.isWorking("chg_1"); })) << c.title;
        // `value(0)` gives an empty name where there is no entry, so a mismatch is reported with
        // its status and title instead of reading out of range.
        EXPECT_EQ(engine.tools().value(0), c.tool) << c.status << " " << c.title;
        EXPECT_EQ(engine.sent()[0].arguments["id"], JSONValue("chg_1")) << c.title;
    }
}

TEST_F(ChangeCardScreen, TheStoreKeepsTheCardsChoicesInTheAppsWorkspace)
{
    RecordingEngine engine;
    m_root->gateway().setStandIn(engine.caller());
    ChangeStore store(m_root.get(), m_toasts);
    AppWorkspace workspace(100000001, m_data.path(), "test.orvane.workspace");
    AppState child(m_root.get(), workspace, workspace.defaults(), m_data.path(), "test.orvane.workspace", false);
    const StagedChange change = listing({row("subtitle"), row("keywords")});
    {
        // Made directly and not through `card()`, which would tie it to the fixture's store
        // instead of the one created here.
        ChangeCard first(change, {}, &child, &store, nullptr, m_lintClock);
        first.show();
        settle();
        first.toggle("subtitle");
        first.startEdit("keywords");
        first.setEditText("keywords", "a,b");
        first.endEdit();
    }
    // What the card chose is what the store reads back from the workspace.
    EXPECT_EQ(store.choices(&child, "chg_1"),
              (ChangeStore::Choices{QSet<QString>{"keywords"}, ChangeCard::Texts{{"keywords", "a,b"}}}));
    EXPECT_EQ(store.choices(m_root.get(), "chg_1"), ChangeStore::Choices{}) << "the root has no workspace";

    // What the store writes, the next card shows.
    store.saveSelection(&child, "chg_1", {"subtitle"});
    store.saveEdits(&child, "chg_1", {});
    ChangeCard again(change, {}, &child, &store, nullptr, m_lintClock);
    again.show();
    settle();
    EXPECT_EQ(again.selected(), QSet<QString>{"subtitle"});
    EXPECT_TRUE(again.edits().empty());
}

} // namespace
