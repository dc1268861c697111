/*
 * Tests the toast centre, which holds at most one toast, and the hosts that draw it in windows and
 * sheets. The centre's tests move a manual clock by hand, so lifetimes are checked to the
 * millisecond without waiting, and they count its change signals to tell a new toast from a kept
 * one. The host tests lay out real widgets and read geometry and pixels: settle() lets posted work
 * and layout happen, and rest() then carries the card's animation to its end. Checks made between
 * the two see a card that is still moving.
 */
#include "KitTestSupport.h"

#include "Kit/ErrorToastCenter.h"
#include "Kit/LoadFailed.h"
#include "Kit/HButton.h"
#include "Kit/ToastHost.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

// A centre on a clock that moves only when a test advances it, with a count of its change signals.
class ToastCenterTest : public KitTest {
protected:
    // Members are initialised in the order they are declared: the centre takes the clock, and the
    // connection below uses both the centre and the counter, so this order has to stay.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ErrorToastCenter center{clock};
    int changes = 0;
    // Counts one for a toast that appears or is replaced and one for a toast that leaves; a repeat
    // that keeps the toast adds nothing.
    QMetaObject::Connection counting =
        QObject::connect(&center, &ErrorToastCenter::toastChanged, [this](const Motion &) { ++changes; });
};

TEST_F(ToastCenterTest, KindsHaveTheirTintSymbolLifetimeAndCloseLabel)
{
    const struct {
        ToastKind kind;
        ColorPair tint;
        Icon symbol;
        std::chrono::milliseconds lifetime;
        const char *close;
    } cases[] = {
        {ToastKind::Success, Theme::success, Icon::CheckmarkCircleFill, 4s, "Dismiss notification"},
        {ToastKind::Info, Theme::accent, Icon::InfoCircleFill, 4s, "Dismiss notification"},
        {ToastKind::Warning, Theme::warning, Icon::ExclamationmarkTriangleFill, 4s, "Dismiss notification"},
        {ToastKind::Error, Theme::danger, Icon::ExclamationmarkCircleFill, 8s, "Dismiss error"},
    };
    // Errors stand apart from the other kinds: they stay for 8 s instead of 4 s and have a close
    // label of their own.
    for (const auto &c : cases) {
        const ToastKindStyle s = ToastKindStyle::of(c.kind);
        EXPECT_EQ(s.tint, c.tint);
        EXPECT_EQ(s.symbol, c.symbol);
        EXPECT_EQ(s.lifetime, c.lifetime);
        EXPECT_EQ(s.closeLabel, c.close);
    }
}

TEST_F(ToastCenterTest, TextIsTrimmedAndBlankTextChangesNothing)
{
    center.show(QStringLiteral("  Copied to clipboard.\n"), {}, ToastKind::Success);
    ASSERT_TRUE(center.toast());
    EXPECT_EQ(center.toast()->message, "Copied to clipboard.");
    EXPECT_EQ(center.toast()->source, "Copied to clipboard.");
    EXPECT_EQ(center.toast()->title, std::nullopt);
    // The id tells whether a later call kept this toast or made a new one, even where the text
    // would look the same.
    const QUuid id = center.toast()->id;

    clock->advance(3s);
    center.show(QStringLiteral(" \n\t "), {}, ToastKind::Error);
    center.show(QString(), {}, ToastKind::Info);
    EXPECT_EQ(center.toast()->id, id);
    // 3 s and 999 ms make 3.999 s since the toast appeared, and the next millisecond completes its
    // 4 s. Had a blank call restarted the timer, the toast would still be up then.
    clock->advance(999ms);
    EXPECT_TRUE(center.toast()) << "the blank calls did not restart the timer either";
    clock->advance(1ms);
    EXPECT_FALSE(center.toast());
}

TEST_F(ToastCenterTest, ErrorsAreWordedForTheUserAndOtherKindsIgnoreAPresentation)
{
    // An error's raw text is put into words by UserFacingError, so the expected title and message
    // are taken from there instead of being repeated here.
    const QString raw = QStringLiteral(R"({"error":{"code":"ETIMEDOUT","message":"fetch failed"}})");
    center.show(raw, {}, ToastKind::Error);
    const UserFacingError words = UserFacingError::fromRaw(raw);
    ASSERT_TRUE(center.toast());
    EXPECT_EQ(center.toast()->title, words.title);
    EXPECT_EQ(center.toast()->message, words.message());
    EXPECT_NE(center.toast()->message, raw);

    // A ready presentation takes the place of that wording. Its explanation and its advice are
    // joined by a space to make the message.
    const UserFacingError ready{QStringLiteral("Can't save"), QStringLiteral("The disk is full."),
                                QStringLiteral("Free some space."), std::nullopt};
    center.show(QStringLiteral("disk full"), {}, ToastKind::Error, ready);
    EXPECT_EQ(center.toast()->title, "Can't save");
    EXPECT_EQ(center.toast()->message, "The disk is full. Free some space.");

    // The same presentation with a warning is left out: the plain text is shown and there is no
    // title.
    center.show(QStringLiteral("Saved."), {}, ToastKind::Warning, ready);
    EXPECT_EQ(center.toast()->message, "Saved.");
    EXPECT_EQ(center.toast()->title, std::nullopt);
}

TEST_F(ToastCenterTest, TheSameTextAndKindKeepsTheToastAndRestartsItsTime)
{
    int firstRetries = 0;
    center.show(QStringLiteral("engine stopped"), [&] { ++firstRetries; }, ToastKind::Error);
    const ErrorToast first = *center.toast();
    EXPECT_EQ(changes, 1);

    clock->advance(5s);
    int secondRetries = 0;
    // The text is trimmed before it is compared, so the extra spaces still make this a repeat of
    // the toast that is up.
    center.show(QStringLiteral(" engine stopped "), [&] { ++secondRetries; }, ToastKind::Error);
    EXPECT_EQ(center.toast()->id, first.id);
    EXPECT_EQ(center.toast()->message, first.message);
    EXPECT_EQ(changes, 1) << "no second animation";

    // This is 12.999 s after the first call, well past its 8 s, but 1 ms short of 8 s after the
    // second.
    clock->advance(7999ms);
    ASSERT_TRUE(center.toast()) << "8 s counted from the second call";
    center.retry();
    EXPECT_EQ(firstRetries, 1) << "the first call's retry action stays";
    EXPECT_EQ(secondRetries, 0);
}

TEST_F(ToastCenterTest, ADifferentKindOrTextReplacesTheToastWithItsOwnLifetime)
{
    center.show(QStringLiteral("Copied."), {}, ToastKind::Success);
    const QUuid first = center.toast()->id;
    // Text and kind together identify a toast, so the same words as another kind replace it, with
    // a new id.
    center.show(QStringLiteral("Copied."), {}, ToastKind::Info);
    EXPECT_NE(center.toast()->id, first);
    EXPECT_EQ(center.toast()->kind, ToastKind::Info);
    EXPECT_EQ(changes, 2);
    clock->advance(3999ms);
    EXPECT_TRUE(center.toast());
    clock->advance(1ms);
    EXPECT_FALSE(center.toast());
    // Two toasts shown and one that ran out.
    EXPECT_EQ(changes, 3);

    center.show(QStringLiteral("Saved."), {}, ToastKind::Success);
    clock->advance(2s);
    // The success toast began 2 s ago and would end in another 2 s. The error starts its own 8 s
    // here, so it outlives that moment and goes after 2 s and 6 s more.
    center.show(QStringLiteral("Could not save."), {}, ToastKind::Error);
    clock->advance(2s); // the replaced toast's time would end now
    ASSERT_TRUE(center.toast());
    EXPECT_EQ(center.toast()->kind, ToastKind::Error);
    clock->advance(6s);
    EXPECT_FALSE(center.toast());
}

TEST_F(ToastCenterTest, DismissEndsTheToastAndItsTimerAndTryAgainDismissesFirst)
{
    center.show(QStringLiteral("a"), {}, ToastKind::Info);
    center.dismiss();
    EXPECT_FALSE(center.toast());
    center.dismiss(); // nothing up: no change
    // One change for showing and one for the first dismissal.
    EXPECT_EQ(changes, 2);

    // Starts empty rather than false, so the check below also fails if the retry action was not
    // run at all.
    std::optional<bool> upWhileRetrying;
    // retry() takes the toast down before it runs the action. In the other order this show() would
    // find the same text and kind still up, keep that toast, and the failure would then vanish
    // with the dismissal.
    center.show(QStringLiteral("sync failed"), [&] {
        upWhileRetrying = center.toast().has_value();
        center.show(QStringLiteral("sync failed"), {}, ToastKind::Error);
    }, ToastKind::Error);
    const QUuid failed = center.toast()->id;
    center.retry();
    EXPECT_EQ(upWhileRetrying, false);
    ASSERT_TRUE(center.toast());
    EXPECT_NE(center.toast()->id, failed) << "a failing retry shows a fresh toast";
    clock->advance(8s);
    EXPECT_FALSE(center.toast());
    // Neither the dismissed toasts nor the one that ran out leave a timer waiting on the clock.
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(ToastCenterTest, HostsRegisterOnceAndTheNewestDraws)
{
    const QUuid window = QUuid::createUuid();
    const QUuid sheet = QUuid::createUuid();
    center.registerHost(window);
    center.registerHost(sheet);
    // Registering again neither adds a second entry nor moves the window to the end, so the sheet
    // stays the newest host.
    center.registerHost(window);
    EXPECT_EQ(center.hosts(), (QList{window, sheet}));
    EXPECT_FALSE(center.isActiveHost(sheet)) << "no toast up";
    center.show(QStringLiteral("x"), {}, ToastKind::Info);
    EXPECT_TRUE(center.isActiveHost(sheet));
    EXPECT_FALSE(center.isActiveHost(window));
    // When the newest host leaves, the one before it takes over the toast that is already up.
    center.unregisterHost(sheet);
    EXPECT_TRUE(center.isActiveHost(window));
    center.unregisterHost(window);
    EXPECT_TRUE(center.hosts().isEmpty());
    EXPECT_TRUE(center.toast()) << "without a host the toast still waits for its timer";
    clock->advance(4s);
    EXPECT_FALSE(center.toast());
}

TEST_F(ToastCenterTest, BannersPostEachNewMessageOnceAfterTheCurrentEvent)
{
    ErrorBanner banner(center);
    // Stands for a view that draws itself repeatedly with the same failure: five posts must end as
    // one toast and one change.
    for (int render = 0; render < 5; ++render)
        banner.post(QStringLiteral("Couldn't load rankings."));
    EXPECT_FALSE(center.toast()) << "never inside the render";
    settle();
    ASSERT_TRUE(center.toast());
    EXPECT_EQ(center.toast()->kind, ToastKind::Error);
    EXPECT_EQ(changes, 1);
    center.dismiss();
    // The banner remembers the message it posted last, and dismissing the toast does not clear
    // that memory.
    banner.post(QStringLiteral("Couldn't load rankings."));
    settle();
    EXPECT_FALSE(center.toast()) << "the same message while the banner stays posts nothing";
    banner.post(QStringLiteral("Couldn't load reviews."));
    settle();
    EXPECT_TRUE(center.toast());

    ErrorBanner again(center); // the banner's view came back
    again.post(QStringLiteral("Couldn't load reviews."));
    // Takes down the toast left from the previous banner while the new post is still waiting, so
    // the toast seen after settle() can come from the new banner alone.
    center.dismiss();
    settle();
    EXPECT_TRUE(center.toast());

    // A numbered failure shows once, whichever banner posts it: a view shown anew raises no
    // toast of its own; the next occurrence of the same text is news.
    center.dismiss();
    ErrorBanner first(center);
    // The number marks one occurrence of a failure. It is remembered beyond this banner: another
    // banner posting the same text with 3 stays silent, while 4 shows a toast.
    first.post(QStringLiteral("App not found."), 3);
    settle();
    ASSERT_TRUE(center.toast());
    center.dismiss();
    ErrorBanner cameBack(center);
    cameBack.post(QStringLiteral("App not found."), 3);
    settle();
    EXPECT_FALSE(center.toast());
    cameBack.post(QStringLiteral("App not found."), 4);
    settle();
    EXPECT_TRUE(center.toast());
    center.dismiss();

    // No "Try again" where the same again cannot succeed.
    const struct {
        const char *message;
        // Whether the toast should offer its retry action for this message.
        bool retry;
    } retries[] = {{R"({"error":{"code":"APP_NOT_FOUND","message":"No app 1."}})", false},
                   {R"({"error":{"code":"CONNECTION_FAILED","message":"Offline."}})", true},
                   {"Couldn't load apps.", true}};
    for (const auto &r : retries) {
        // A fresh banner for every round, so nothing remembered from an earlier message can hold
        // back this one.
        ErrorBanner banner(center);
        // An action is passed in every round, so a toast without one has lost it because of the
        // message's error code. Text without a code keeps it.
        banner.post(QString::fromUtf8(r.message), [] {});
        settle();
        ASSERT_TRUE(center.toast()) << r.message;
        EXPECT_EQ(bool(center.toast()->retry), r.retry) << r.message;
        center.dismiss();
    }

    NoticeToast notice(center);
    notice.post(QStringLiteral("Exported."));
    // A notice follows the banner's rule of posting a repeated message once, but it appears as a
    // success.
    notice.post(QStringLiteral("Exported."));
    settle();
    EXPECT_EQ(center.toast()->kind, ToastKind::Success);
    EXPECT_EQ(center.toast()->message, "Exported.");
}

// Offline on a screen that only reads: the toast and the inline note speak of no submitted
// change; a screen that may write keeps that advice.
TEST_F(ToastCenterTest, ReadingScreensWordFailuresWithoutSubmittedChanges)
{
    const QString offline = QStringLiteral(R"({"error":{"code":"CONNECTION_FAILED","message":"Offline."}})");
    // Both wordings get the same raw failure and the same title; what differs is the advice about
    // a submitted change.
    for (const ErrorWording wording : {ErrorWording::Reading, ErrorWording::Any}) {
        ErrorBanner banner(center, wording);
        banner.post(offline);
        settle();
        ASSERT_TRUE(center.toast());
        const bool reading = wording == ErrorWording::Reading;
        EXPECT_EQ(center.toast()->message.contains("submitted change"), !reading) << center.toast()->message.toStdString();
        EXPECT_EQ(center.toast()->title, "Connection interrupted");
        // The inline note takes the same wording choice as the banner, so the two texts on a
        // screen agree.
        EXPECT_EQ(LoadFailed::text("Couldn't load", offline, wording).message.contains("submitted change"), !reading);
        center.dismiss();
    }
}

TEST_F(ToastCenterTest, AnExpiredTimerNeverRemovesANewerToastNorOutlivesItsCentre)
{
    // Shares the clock with the fixture's centre, so its timer is still waiting there after the
    // centre itself is destroyed.
    auto other = std::make_unique<ErrorToastCenter>(clock);
    other->show(QStringLiteral("a"), {}, ToastKind::Info);
    other.reset();
    clock->advance(10s); // the timer wakes with its centre gone

    center.show(QStringLiteral("first"), {}, ToastKind::Info);
    clock->advance(3s);
    center.show(QStringLiteral("second"), {}, ToastKind::Info);
    // The first toast's 4 s end now, 1 s into the second one's life. A timer that cleared whatever
    // toast is up would take away the second.
    clock->advance(1s);
    ASSERT_TRUE(center.toast());
    EXPECT_EQ(center.toast()->message, "second");
}

// Windows and sheets with their hosts, drawn offscreen.
class ToastHostTest : public KitTest {
protected:
    // Declared before the centre, which is built from it. No host test advances this clock, so
    // toasts here leave by being dismissed, retried or replaced.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ErrorToastCenter center{clock};

    // Builds a shown window with some content and a host on the given centre. The caller owns it,
    // and the order in which windows are made decides which host is the newest.
    std::unique_ptr<Stage> window(const QString &name, QSize size = QSize(700, 420))
    {
        auto stage = std::make_unique<Stage>();
        auto *label = new QLabel(QStringLiteral("Content of ") + name);
        stage->column()->addWidget(label);
        toastHost(stage.get(), center);
        stage->resize(size);
        stage->show();
        settle();
        return stage;
    }
    // Searches the whole widget tree below root and gives null if there is no host in it.
    static ToastHost *hostOf(QWidget &root) { return root.findChild<ToastHost *>(); }
    // Steps the animations far enough for a card to finish coming or going; the tests expect
    // isAnimating() to be false afterwards.
    void rest() { animations().step(700); }
};

TEST_F(ToastHostTest, TheCardSitsInTheBottomTrailingCornerAtMost390Wide)
{
    auto main = window(QStringLiteral("main"));
    center.show(QStringLiteral("Couldn't refresh rankings because the store did not answer."),
                [] {}, ToastKind::Error);
    settle();
    ToastHost *host = hostOf(*main);
    ASSERT_TRUE(host->card());
    EXPECT_TRUE(host->isAnimating());
    // While the animation runs the card widget exists but stays hidden, so tests have to call
    // rest() before they click it or read its place on screen.
    EXPECT_FALSE(host->card()->isVisible()) << "a moving card takes no clicks";
    rest();
    ToastCard *card = host->card();
    ASSERT_TRUE(card->isVisible());
    EXPECT_FALSE(host->isAnimating());
    EXPECT_EQ(card->width(), 390);
    // QRect::right() is the last pixel inside, hence the + 1. The edge is at 680, and with a width
    // of 390 the card starts at x = 290.
    EXPECT_EQ(card->geometry().right() + 1, 700 - 20);
    EXPECT_EQ(card->geometry().bottom() + 1, 420 - 20);
    EXPECT_FALSE(card->title().isEmpty());
    ASSERT_TRUE(card->retryButton());
    EXPECT_EQ(card->closeButton()->accessibleName(), "Dismiss error");
    EXPECT_GT(card->height(), card->retryButton()->height() + 24);
    // The card is drawn: surface inside, accent bar at the leading edge.
    const QImage image = renderToPNG(*main, QStringLiteral("toast-error-light"), QSize(700, 420));
    // Four pixels below the card's top edge, on its plain surface; the next sample is one pixel in
    // from the left at half height, where the accent bar runs.
    EXPECT_EQ(rgbAt(image, card->geometry().topLeft() + QPoint(200, 4)), 0xFFFFFFu);
    EXPECT_TRUE(near(rgbAt(image, card->geometry().topLeft() + QPoint(1, card->height() / 2)), 0xCF2F25, 40));

    main->resize(300, 420);
    settle();
    // The card keeps 20 pixels free on either side, so a window 300 wide leaves it 260 of its
    // usual 390.
    EXPECT_EQ(card->width(), 300 - 40) << "a narrow host gives its width";
    EXPECT_EQ(card->geometry().right() + 1, 300 - 20);
}

// A control kept clear is never under the card: a card that would cover it rises above it,
// still at the trailing edge, and goes back to its corner when the control moves away or hides.
TEST_F(ToastHostTest, TheCardRisesAboveAControlKeptClear)
{
    auto main = window(QStringLiteral("main"));
    auto *button = new HButton(QStringLiteral("Start"), HButton::Kind::Primary, main.get());
    // Covers x 560 to 680 and y 360 to 400, exactly up to the corner where the card would sit, so
    // the two would be sure to overlap.
    button->setGeometry(560, 360, 120, 40);
    button->show();
    ToastHost::keepClear(button);
    center.show(QStringLiteral("Couldn't save everything."), {}, ToastKind::Error);
    rest();
    ToastCard *card = hostOf(*main)->card();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->geometry().intersects(button->geometry()));
    EXPECT_LT(card->geometry().bottom(), button->geometry().top());
    EXPECT_EQ(card->geometry().right() + 1, 700 - 20);

    const struct {
        const char *name;
        // Takes the button out of the card's way. At x = 24 it ends at 144, left of any card,
        // which starts at 290 or further right; the hidden one keeps its place, so there hiding
        // alone has to free the corner.
        std::function<void()> change;
    } away[] = {
        {"moved to the leading edge", [&] { button->move(24, 360); }},
        {"hidden", [&] { button->setGeometry(560, 360, 120, 40); button->hide(); }},
    };
    for (const auto &a : away) {
        button->show();
        button->setGeometry(560, 360, 120, 40);
        settle();
        // Confirms that the card has risen again before the change. Without this, the check for
        // the corner could pass with a card that had not moved.
        ASSERT_LT(card->geometry().bottom(), button->geometry().top()) << a.name;
        a.change();
        settle();
        EXPECT_EQ(card->geometry().bottom() + 1, 420 - 20) << a.name;
    }
}

// A sheet's host makes room below the sheet's content for the card, so it covers nothing of it,
// and gives the room back once the card has gone.
TEST_F(ToastHostTest, ASheetMakesRoomBelowItsContentForTheCard)
{
    Stage sheet;
    for (const char *text : {"Name", "Storefront", "Language"})
        sheet.column()->addWidget(new QLabel(QString::fromUtf8(text)));
    auto *save = new HButton(QStringLiteral("Save"), HButton::Kind::Primary);
    sheet.addRow()->addWidget(save);
    toastHost(&sheet, center, ToastPlacement::BelowContent);
    // With the width fixed, room for the card can come only from the height.
    sheet.setFixedWidth(460);
    sheet.show();
    sheet.adjustSize();
    settle();
    // The height without a toast, used to measure the growth and later to see that it is given
    // back in full.
    const int plain = sheet.height();

    // The 60 letters have no break between them, so the message also tries a long word in a narrow
    // card.
    center.show(QStringLiteral("A keyword can be at most 100 characters, and \u201c") + QString(60, u'k') +
                    QStringLiteral("\u201d is longer."),
                {}, ToastKind::Error);
    rest();
    ToastCard *card = hostOf(sheet)->card();
    ASSERT_TRUE(card);
    EXPECT_TRUE(sheet.rect().contains(card->geometry()));
    EXPECT_GE(sheet.height(), plain + card->height()) << "the sheet grows by the card";
    // Looks at the labels and buttons placed directly in the sheet and passes over its other
    // children, which are not the content in question.
    for (QWidget *content : sheet.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(content) || qobject_cast<HButton *>(content)) {
            EXPECT_FALSE(content->geometry().intersects(card->geometry())) << content->metaObject()->className();
        }
    }
    renderToPNG(sheet, QStringLiteral("toast-in-sheet"), sheet.size());

    center.dismiss();
    // The height is compared after the card has gone and the layout has settled; earlier the sheet
    // may still be making room.
    rest();
    settle();
    EXPECT_FALSE(hostOf(sheet)->isAnimating());
    EXPECT_EQ(sheet.height(), plain) << "the room goes with the card";
}

TEST_F(ToastHostTest, TheNewestHostDrawsAndTheToastReturnsWhenASheetCloses)
{
    auto main = window(QStringLiteral("main"));
    // Made after the main window, so its host is the newer one and gets the toast.
    auto sheet = window(QStringLiteral("sheet"), QSize(500, 300));
    center.show(QStringLiteral("Saved."), {}, ToastKind::Success);
    rest();
    EXPECT_FALSE(hostOf(*main)->card());
    ASSERT_TRUE(hostOf(*sheet)->card());
    EXPECT_TRUE(hostOf(*sheet)->card()->isVisible());

    // Hiding is enough to make a host give up the toast; the sheet need not be destroyed.
    sheet->hide();
    settle();
    ASSERT_TRUE(hostOf(*main)->card()) << "back on the main window, without being dismissed";
    // Visible without a call to rest(): an animated card would still be hidden at this point.
    EXPECT_TRUE(hostOf(*main)->card()->isVisible()) << "moving hosts is not animated";
    EXPECT_EQ(hostOf(*main)->card()->toastId(), center.toast()->id);

    sheet.reset();
    // What is left is the main window's host; the sheet has no entry any more.
    EXPECT_EQ(center.hosts().size(), 1);
}

TEST_F(ToastHostTest, CloseAndTryAgainWorkOnTheCard)
{
    auto main = window(QStringLiteral("main"));
    int retries = 0;
    center.show(QStringLiteral("Couldn't sync."), [&] { ++retries; }, ToastKind::Error);
    rest();
    ToastCard *card = hostOf(*main)->card();
    ASSERT_TRUE(card && card->retryButton());
    // Clicks the middle of the button's frame rectangle instead of the widget's centre, which
    // QTest would use by default.
    QTest::mouseClick(card->retryButton(), Qt::LeftButton, {},
                      card->retryButton()->frameRect().center());
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(center.toast());
    // The host lets go of the card as soon as the toast is gone, although the picture of it is
    // still easing out.
    EXPECT_FALSE(hostOf(*main)->card());
    EXPECT_TRUE(hostOf(*main)->isAnimating()) << "it eases out";
    rest();
    EXPECT_FALSE(hostOf(*main)->isAnimating());

    center.show(QStringLiteral("Copied."), {}, ToastKind::Success);
    rest();
    ASSERT_TRUE(hostOf(*main)->card());
    // The toast was shown without an action, so its card has no retry button, and tests must not
    // assume there is one.
    EXPECT_FALSE(hostOf(*main)->card()->retryButton());
    QTest::mouseClick(hostOf(*main)->card()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(center.toast());
}

TEST_F(ToastHostTest, ARepeatKeepsTheCardAndAReplacementSwapsIt)
{
    auto main = window(QStringLiteral("main"));
    center.show(QStringLiteral("Engine stopped."), {}, ToastKind::Error);
    rest();
    ToastCard *card = hostOf(*main)->card();
    center.show(QStringLiteral("Engine stopped."), {}, ToastKind::Error);
    settle();
    // The same pointer means that the card itself was kept, not rebuilt with equal text.
    EXPECT_EQ(hostOf(*main)->card(), card);
    EXPECT_FALSE(hostOf(*main)->isAnimating());

    center.show(QStringLiteral("Engine stopped."), {}, ToastKind::Warning);
    settle();
    ASSERT_TRUE(hostOf(*main)->card());
    // The old card still exists while it eases out, so its id can be read here. After rest() it
    // has been deleted and the pointer must not be used.
    EXPECT_NE(hostOf(*main)->card()->toastId(), card->toastId());
    EXPECT_TRUE(hostOf(*main)->isAnimating());
    rest();
    EXPECT_EQ(main->findChildren<ToastCard *>().size(), 1) << "the replaced card is gone";
}

TEST_F(ToastHostTest, EveryKindInBothAppearances)
{
    inBothAppearances([this](Appearance, const QString &suffix) {
        const struct {
            ToastKind kind;
            const char *name;
            const char *text;
        } kinds[] = {
            {ToastKind::Success, "success", "Copied to clipboard."},
            {ToastKind::Info, "info", "Rankings refresh every morning; the next run is at 06:00."},
            {ToastKind::Warning, "warning", "3 of 12 keywords could not be checked in Japan."},
            {ToastKind::Error, "error", "connect ECONNREFUSED 127.0.0.1:443"},
        };
        for (const auto &k : kinds) {
            // A new window for every kind, destroyed at the end of its round, so its host is gone
            // before the next one registers.
            auto main = window(QStringLiteral("main"), QSize(560, 260));
            // The lambda is wrapped in Retry so that both arms of the choice have a common type;
            // nullptr becomes an empty action, which means no retry button.
            center.show(QString::fromUtf8(k.text), k.kind == ToastKind::Error ? ErrorToastCenter::Retry([] {}) : nullptr,
                        k.kind);
            rest();
            const QImage picture =
                renderToPNG(*main, QStringLiteral("toast-%1%2").arg(QLatin1String(k.name), suffix), QSize(560, 260));
            ToastCard *card = hostOf(*main)->card();
            ASSERT_NE(card, nullptr) << k.name;
            EXPECT_EQ(card->closeButton()->accessibleName(), ToastKindStyle::of(k.kind).closeLabel) << k.name;
            if (k.kind == ToastKind::Error) {
                // Raw error text is worded for the user, with a title.
                EXPECT_FALSE(card->title().isEmpty());
                EXPECT_FALSE(card->message().contains("ECONNREFUSED"));
            } else {
                // Only errors are reworded; the other kinds show their text as it was given.
                EXPECT_EQ(card->message(), QString::fromUtf8(k.text));
            }
            // The card is drawn where it sits, over the window's own background.
            const QPoint inside = card->geometry().center();
            // The point (4, 4) is in the window's top left corner, far from the card at the bottom
            // right, so it gives the bare background to compare with.
            EXPECT_NE(picture.pixelColor(inside), picture.pixelColor(QPoint(4, 4))) << k.name;
            // Dismissed and carried to rest while the window is still there, so the next kind
            // starts with no toast up and no animation running.
            center.dismiss();
            rest();
        }
    });
}

} // namespace
