/*
 * Checks the mascot widgets on top of the motion: painting, event tokens, choice of the lead,
 * clicks, the frame clock and the canvas. No real time is needed, since drawUntilStill moves the
 * fake time and calls frame() by hand while the view says its clock runs. Views register with the
 * shared BotCenter, so their scope decides who leads.
 */
#include "MascotTestSupport.h"

#include "Kit/BotCanvas.h"
#include "Kit/BotView.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class MascotView : public MascotTest {
protected:
    // Draws frames as the clock would, with the fake time moving on, until the clock stops.
    int drawUntilStill(BotView &view, double limit = 5)
    {
        int frames = 0;
        // The limit ends the loop for a busy lead, whose clock would not stop by itself.
        for (double t = 0; t < limit && view.frameClockRunning(); t += 1.0 / 60) {
            time.now += 1.0 / 60;
            view.frame();
            ++frames;
            settle();
        }
        return frames;
    }
};

// Every bot in every mood, 0.6 s into the mood, at a large and a small size.
class MoodSheet final : public QWidget {
public:
    explicit MoodSheet(FakeBotTime &time)
    {
        for (BotMood mood : BotMood::allCases()) {
            for (Bot bot : Bot::allCases()) {
                BotMotion motion(bot, 72, time.environment());
                // Registered alone, the copy leads its bot and plays the mood in full. It is
                // unregistered again before it leaves scope, because the centre is given a plain
                // pointer.
                BotCenter::shared().registerCopy(&motion, 72);
                motion.setMood(mood);
                BotPose pose;
                for (int i = 0; i < 36; ++i) {
                    time.now += 1.0 / 60;
                    pose = motion.tick();
                }
                BotCenter::shared().unregisterCopy(&motion);
                // Stored mood by mood and, within a mood, bot by bot. paintEvent counts through
                // the list in the same order, so the two loops must stay alike.
                poses.push_back(pose);
            }
        }
        // Five columns of 120 + 40 = 160 and one row of 116 per mood, with a margin of 10 on each
        // side: 820 wide.
        setFixedSize(5 * 120 + 5 * 40 + 20, int(BotMood::allCases().size()) * 116 + 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::shared().color(Theme::background));
        size_t i = 0;
        for (size_t row = 0; row < BotMood::allCases().size(); ++row) {
            for (size_t col = 0; col < 5; ++col, ++i) {
                const Bot bot = Bot::allCases()[col];
                const double x = 10 + col * 160.0, y = 10 + row * 116.0;
                BotCanvas::paint(p, bot, 72, poses[i], QPointF(x, y));
                BotCanvas::paint(p, bot, 24, poses[i], QPointF(x + 112, y + 60));
            }
        }
    }

private:
    std::vector<BotPose> poses;
};

} // namespace

TEST_F(MascotView, EveryBotInEveryMoodRenders)
{
    MoodSheet sheet(time);
    const QImage image = renderToPNG(sheet, QStringLiteral("mascots-moods"), sheet.size());
    ASSERT_FALSE(image.isNull());
    // The idle scope's body: its area colour shows in the middle of the first cell.
    const QColor area = Theme::shared().color(Theme::Section::scope);
    // One pixel within 12 degrees of the area's hue is enough, as other details may cover part of
    // the row.
    bool found = false;
    for (int x = 40; x < 100 && !found; ++x)
        found = qAbs(QColor(image.pixel(x, 80)).hue() - area.hue()) < 12;
    EXPECT_TRUE(found);
}

TEST_F(MascotView, TransientMoodStartsAsIdleAndTokensReplay)
{
    BotView view(Bot::Echo, 96, nullptr, time.environment());
    view.setMood(BotMood::Done, 1);
    view.show();
    EXPECT_EQ(view.motion().mood(), BotMood::Idle) << "a transient mood plays only on arrival";
    view.setMood(BotMood::Done, 2);
    EXPECT_EQ(view.motion().mood(), BotMood::Done);
    drawUntilStill(view);
    EXPECT_EQ(view.motion().mood(), BotMood::Idle);
    // The token marks the event, not the mood: 2 has been played, so passing it again after the
    // fall back to idle does nothing, while 3 counts as a new event.
    view.setMood(BotMood::Done, 2);
    EXPECT_EQ(view.motion().mood(), BotMood::Idle) << "the same event does not replay";
    view.setMood(BotMood::Done, 3);
    EXPECT_EQ(view.motion().mood(), BotMood::Done);
}

TEST_F(MascotView, SmallCopiesNeverLeadByDefault)
{
    BotView small(Bot::Watch, 24, nullptr, time.environment());
    small.show();
    EXPECT_EQ(BotCenter::shared().lead(Bot::Watch), nullptr);
    {
        // The inner scope destroys the big view before the next check, which shows that the lead
        // is given up and does not pass to the small copy.
        BotView big(Bot::Watch, 96, nullptr, time.environment());
        big.show();
        EXPECT_TRUE(BotCenter::shared().isLead(&big.motion()));
    }
    EXPECT_EQ(BotCenter::shared().lead(Bot::Watch), nullptr) << "a removed view unregisters";
    // A priority set by hand replaces the one that follows from the size.
    small.setPriority(1);
    EXPECT_TRUE(BotCenter::shared().isLead(&small.motion()));
}

TEST_F(MascotView, ClicksPokeOnlyWhenPokeableAndNudgesBoing)
{
    BotView view(Bot::Tune, 96, nullptr, time.environment());
    view.show();
    // x = 20 is left of the middle, 48, so the poke has a side.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_FALSE(view.motion().reaction());
    view.setPokeable(true);
    time.randoms = {0.9}; // spin
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 50));
    ASSERT_EQ(view.motion().reaction(), BotReaction::Spin);
    time.now += 0.35;
    view.frame();
    EXPECT_LT(view.pose().spin, 0) << "poked from the left, it turns counter-clockwise";

    int boings = 0;
    for (bool nudge : {true, false, true}) {
        // Lets the last reaction end first, so a boing seen below belongs to this call. Only a
        // change to true starts one: true, false, true gives two.
        drawUntilStill(view);
        view.setNudge(nudge);
        boings += view.motion().reaction() == BotReaction::Boing;
    }
    EXPECT_EQ(boings, 2);
}

TEST_F(MascotView, NoFrameClockRunsOnceSettledOrInactive)
{
    BotView a(Bot::Scope, 96, nullptr, time.environment());
    BotView b(Bot::Scout, 24, nullptr, time.environment());
    a.show();
    b.show();
    a.setMood(BotMood::Working, 1);
    b.setMood(BotMood::Working, 1);
    // Only b gets frames here. The clock of a keeps running meanwhile, as its mood is sticky and
    // it leads its bot.
    drawUntilStill(b);
    EXPECT_FALSE(b.frameClockRunning()) << "a quiet copy stops once still";
    EXPECT_TRUE(a.frameClockRunning()) << "the busy lead draws every frame";

    BotCenter::shared().setAppActive(false);
    settle();
    EXPECT_LE(drawUntilStill(a), 1);
    EXPECT_FALSE(a.frameClockRunning());
    EXPECT_FALSE(a.motion().wakeAt());

    BotCenter::shared().setAppActive(true);
    settle();
    EXPECT_TRUE(a.frameClockRunning());
    a.setMood(BotMood::Idle, 2);
    drawUntilStill(a);
    drawUntilStill(b);
    EXPECT_FALSE(a.frameClockRunning());
    EXPECT_FALSE(b.frameClockRunning());
}

TEST_F(MascotView, CanvasGivesRoomAboveTheSquareAndTakesNoClicks)
{
    QWidget host;
    host.resize(300, 300);
    // The host owns the view and deletes it, so the plain pointer is valid until the end of the
    // test.
    auto *view = new BotView(Bot::Echo, 96, &host, time.environment());
    view->move(100, 150);
    host.show();
    settle();
    ASSERT_TRUE(view->canvas());
    // Qt clips a child to its parent's rectangle. As a child of the host, the canvas can reach
    // beyond the view.
    EXPECT_EQ(view->canvas()->parentWidget(), &host);
    // The view's square is (100, 150) to (196, 246). The canvas adds 24 on the left and right, 42
    // above and 12 below: 96 + 48 = 144 wide and 96 + 54 = 150 high.
    EXPECT_EQ(view->canvas()->geometry(), QRect(76, 108, 144, 150));
    EXPECT_TRUE(view->canvas()->testAttribute(Qt::WA_TransparentForMouseEvents));
}
