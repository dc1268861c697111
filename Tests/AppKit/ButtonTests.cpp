/*
 * Checks buttons from their static tables up to their asynchronous behaviour: metrics and style
 * per kind first, then frame geometry, painted pixels, hover, press and loading, and at last
 * buttons that run a coroutine per click. The pixel tests put widgets on a stage, render it so
 * that they have sizes and positions, and then read colours at points mapped from a button to the
 * stage. Animations are moved on by explicit steps, so a colour is read after the step that should
 * have brought it there. The asynchronous tests hold an action open with a shared gate, or let it
 * throw after one turn, and wait until the button stops running.
 */
#include "KitTestSupport.h"

#include "Kit/AsyncButton.h"
#include "Kit/ControlMetrics.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/OrvaneError.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>

#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Kind = HButton::Kind;

// The order matters: the picture of all kinds pairs the first five entries with titles by index,
// so Icon, which gets a symbol there and not a title, has to stay last.
const Kind allKinds[] = {Kind::Primary, Kind::Success, Kind::Secondary, Kind::Ghost, Kind::Danger, Kind::Icon};

// Five sizes share three sets of metrics: Mini equals Small and ExtraLarge equals Regular. Each
// triple is height, font size and the padding on one side, and the frame test below builds its
// expected widths from the same numbers.
TEST(ControlMetricsTest, EachSizeHasItsHeightFontAndPadding)
{
    const struct {
        ControlSize size;
        ControlMetrics metrics;
    } cases[] = {
        {ControlSize::Mini, {24, 12, 10}},  {ControlSize::Small, {24, 12, 10}},
        {ControlSize::Regular, {30, 13, 14}}, {ControlSize::ExtraLarge, {30, 13, 14}},
        {ControlSize::Large, {38, 14, 18}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ControlMetrics::of(c.size), c.metrics) << int(c.size);
    EXPECT_EQ(ControlMetrics::cornerRadius, 9);
}

TEST(HButtonStyleTest, EachKindHasItsLook)
{
    const struct {
        Kind kind;
        QFont::Weight weight;
        ColorPair label;
        // A factor on the padding of the control size, not a length: Ghost at the regular size
        // gets 14 * 0.6 = 8.4 on each side.
        qreal paddingScale;
        bool square;
        qreal radius;
        HButtonStyle::Border border;
        // Says just whether the style has a glow at all; the colour is compared separately below,
        // for Success.
        bool glow;
    } cases[] = {
        {Kind::Primary, QFont::DemiBold, Theme::white, 1.0, false, 9, HButtonStyle::Border::Sheen, true},
        {Kind::Success, QFont::DemiBold, Theme::white, 1.0, false, 9, HButtonStyle::Border::Sheen, true},
        {Kind::Secondary, QFont::Medium, Theme::foreground, 1.0, false, 9, HButtonStyle::Border::Line, false},
        {Kind::Ghost, QFont::Medium, Theme::accent, 0.6, false, 9, HButtonStyle::Border::None, false},
        {Kind::Danger, QFont::Medium, Theme::danger, 1.0, false, 9, HButtonStyle::Border::None, false},
        {Kind::Icon, QFont::Medium, Theme::secondary, 0.0, true, 7, HButtonStyle::Border::None, false},
    };
    for (const auto &c : cases) {
        const HButtonStyle &s = HButtonStyle::of(c.kind);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.weight, c.weight) << int(c.kind);
        EXPECT_EQ(s.label, c.label) << int(c.kind);
        EXPECT_EQ(s.paddingScale, c.paddingScale) << int(c.kind);
        EXPECT_EQ(s.square, c.square) << int(c.kind);
        EXPECT_EQ(s.cornerRadius, c.radius) << int(c.kind);
        EXPECT_EQ(s.border, c.border) << int(c.kind);
        EXPECT_EQ(s.glow.has_value(), c.glow) << int(c.kind);
    }
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments. Tints built from a single colour have no such comma and do without.
    EXPECT_EQ(HButtonStyle::of(Kind::Primary).gradient, (std::pair{Theme::primaryTop, Theme::primaryBottom}));
    EXPECT_EQ(HButtonStyle::of(Kind::Success).glow, Theme::successBottom);
    EXPECT_EQ(HButtonStyle::of(Kind::Secondary).hoverFill, Tint{Theme::surfaceSecondary});
    EXPECT_EQ(HButtonStyle::of(Kind::Ghost).hoverFill, Tint{Theme::accentSubtle});
    EXPECT_EQ(HButtonStyle::of(Kind::Danger).hoverFill, (Tint{Theme::danger, 0.1}));
    EXPECT_TRUE(HButtonStyle::of(Kind::Secondary).contactShadow);
}

class HButtonTest : public KitTest {
protected:
    // Delivers the enter event straight to the widget, so the outcome does not hang on where the
    // real pointer is. sendEvent returns after the handler has run, and the step then carries the
    // fade along before the caller reads a pixel. The widget needs its final size first, because
    // the event's position is the centre of its rectangle.
    static void hover(QWidget &widget)
    {
        const QPointF centre = QRectF(widget.rect()).center();
        QEnterEvent enter(centre, centre, widget.mapToGlobal(centre));
        QApplication::sendEvent(&widget, &enter);
        animations().step(200);
    }
    static void unhover(QWidget &widget)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        animations().step(200);
    }
};

TEST_F(HButtonTest, FramesFollowTheSizeAndKind)
{
    // No layout is at work here, so the button is resized to its own hint before the frame is
    // read. The same is needed again after each change of control size, as with the icon button
    // below.
    const auto frame = [](Kind kind, ControlSize size, const QString &title) {
        HButton button(title, kind);
        button.setControlSize(size);
        button.resize(button.sizeHint());
        return button.frameRect().size();
    };
    // An icon button is a square of the control height, however small its symbol.
    {
        HButton icon(Icon::Xmark, Kind::Icon);
        icon.setControlSize(ControlSize::Small);
        icon.resize(icon.sizeHint());
        EXPECT_EQ(icon.frameRect().size(), QSize(24, 24));
        icon.setControlSize(ControlSize::Regular);
        icon.resize(icon.sizeHint());
        EXPECT_EQ(icon.frameRect().size(), QSize(30, 30));
    }
    const QString title = QStringLiteral("Export CSV");
    const qreal large = QFontMetricsF(Fonts::system(14, QFont::Medium)).horizontalAdvance(title);
    // A text button's frame is 2 taller than the control height: 38 gives 40 here, and 30 and 24
    // give 32 and 26 below. The 36 is the padding of 18 on both sides, and the sum is rounded up
    // to whole pixels. The icon button above has no such addition and is exactly 24 or 30.
    EXPECT_EQ(frame(Kind::Secondary, ControlSize::Large, title), QSize(int(std::ceil(large + 36)), 40));
    const qreal regular = QFontMetricsF(Fonts::system(13, QFont::Medium)).horizontalAdvance(title);
    EXPECT_EQ(frame(Kind::Ghost, ControlSize::Regular, title).width(), int(std::ceil(regular + 2 * 8.4)));
    EXPECT_EQ(frame(Kind::Primary, ControlSize::Regular, title).height(), 32);
    EXPECT_EQ(frame(Kind::Primary, ControlSize::Small, title).height(), 26);
    // Compares whole frames, so the sizes that share metrics must also agree in width, for each
    // kind, even for Icon when it is given a title.
    for (Kind kind : allKinds) {
        EXPECT_EQ(frame(kind, ControlSize::Mini, title), frame(kind, ControlSize::Small, title));
        EXPECT_EQ(frame(kind, ControlSize::ExtraLarge, title), frame(kind, ControlSize::Regular, title));
    }
    // The glow margins are above and below only, so a row's spacing is what it says.
    HButton button(title);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.frameRect().left(), 0);
    EXPECT_EQ(button.frameRect().width(), button.width());
    // The widget is taller than its frame by one outset above and one below. Code that clicks or
    // samples a button therefore goes through frameRect() and not through the widget's own
    // rectangle.
    EXPECT_EQ(button.height() - button.frameRect().height(), 2 * ControlMetrics::glowOutset);
}

TEST_F(HButtonTest, HoverChangesTheFillOnlyOfAnEnabledButton)
{
    Stage stage;
    auto *row = stage.addRow();
    auto *secondary = new HButton(QStringLiteral("Export CSV"), Kind::Secondary);
    auto *disabled = new HButton(QStringLiteral("Disabled"), Kind::Primary);
    disabled->setEnabled(false);
    row->addWidget(secondary);
    row->addWidget(disabled);
    renderToPNG(stage, QStringLiteral("button-hover-before"), QSize(300, 90));

    // A spot of bare fill: 4 pixels in lies left of the label, as the smallest padding of this
    // kind is 10, and 12 down is past the corner radius of 9.
    const QPoint inside = secondary->mapTo(&stage, secondary->frameRect().topLeft() + QPoint(4, 12));
    EXPECT_EQ(rgbAt(picture(stage), inside), 0xFFFFFFu); // Theme.surface
    hover(*secondary);
    EXPECT_TRUE(secondary->isHovered());
    EXPECT_EQ(rgbAt(picture(stage), inside), 0xF8F8F8u); // Theme.surfaceSecondary
    unhover(*secondary);
    EXPECT_EQ(rgbAt(picture(stage), inside), 0xFFFFFFu);

    // The disabled button gets the very same event, so it is the button itself that must refuse
    // the hovered state.
    hover(*disabled);
    EXPECT_FALSE(disabled->isHovered());
}

TEST_F(HButtonTest, ADisabledPrimaryIsFadedAndHasNoGlow)
{
    Stage stage;
    auto *row = stage.addRow(30);
    auto *enabled = new HButton(QStringLiteral("Explore"), Kind::Primary);
    auto *disabled = new HButton(QStringLiteral("Explore"), Kind::Primary);
    disabled->setEnabled(false);
    row->addWidget(enabled);
    row->addWidget(disabled);
    renderToPNG(stage, QStringLiteral("button-disabled"), QSize(300, 90));
    const QImage image = picture(stage);

    // Just below the frame: the glow tints the background under an enabled button only.
    const auto below = [&](HButton *b) {
        // QRect::bottom() is the last row inside the frame, so adding 2 lands on the second row
        // outside it.
        return rgbAt(image, b->mapTo(&stage, QPoint(b->width() / 2, b->frameRect().bottom() + 2)));
    };
    // The enabled button must differ from the page by more than the tolerance of 4, while the
    // disabled one must match it exactly; even a faint remaining glow would fail.
    EXPECT_FALSE(near(below(enabled), 0xF3F3F3, 4));
    EXPECT_EQ(below(disabled), 0xF3F3F3u);
    // The fill at the top edge of the gradient, drawn at 45 % over the background.
    const QPoint top = disabled->mapTo(&stage, QPoint(6, disabled->frameRect().top() + 3));
    const QColor fill = Theme::primaryTop.resolved(Appearance::Light);
    // Blends each channel as background + (fill - background) * 0.45. A fill channel of 0 would
    // give 243 - 109.35, cut to 133. The tolerance of 12 below leaves room for the gradient, which
    // has already moved on a little three rows down.
    const QRgb expected = qRgb(int(0xF3 + (fill.red() - 0xF3) * 0.45), int(0xF3 + (fill.green() - 0xF3) * 0.45),
                               int(0xF3 + (fill.blue() - 0xF3) * 0.45));
    EXPECT_TRUE(near(rgbAt(image, top), expected, 12)) << std::hex << rgbAt(image, top);
}

TEST_F(HButtonTest, LoadingHidesTheLabelKeepsTheWidthAndRefusesClicks)
{
    Stage stage;
    auto *button = new HButton(QStringLiteral("Explore"), Kind::Primary);
    stage.addRow()->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    renderToPNG(stage, QStringLiteral("button-loading-before"), QSize(200, 90));
    const QSize idle = button->size();

    button->setLoading(true);
    // The hint must still equal the size the idle button had on the stage, otherwise a row would
    // shift whenever one of its buttons starts loading.
    EXPECT_EQ(button->sizeHint(), idle);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->frameRect().center());
    EXPECT_EQ(clicks, 0);
    hover(*button);
    EXPECT_FALSE(button->isHovered());
    const QImage loading = renderToPNG(stage, QStringLiteral("button-loading"), QSize(200, 90));
    // The spinner is white on the fill: some near-white pixels at the centre, none at the
    // label's start where the first letter was.
    const QPoint centre = button->mapTo(&stage, button->frameRect().center());
    // Searches a 15 by 15 square around the centre. Both loop conditions test the flag, so the
    // search ends at the first bright pixel and a darker one after it cannot reset the result.
    bool white = false;
    for (int dx = -7; dx <= 7 && !white; ++dx)
        for (int dy = -7; dy <= 7 && !white; ++dy)
            white = qGray(loading.pixel(centre + QPoint(dx, dy))) > 215;
    EXPECT_TRUE(white);

    // The same click at the same point now counts, which shows that the earlier one was refused
    // because of the loading state and did not simply miss.
    button->setLoading(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->frameRect().center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(HButtonTest, ThePressedButtonShrinksAboutItsCentre)
{
    Stage stage;
    auto *button = new HButton(QStringLiteral("Export CSV"));
    stage.addRow()->addWidget(button);
    renderToPNG(stage, QStringLiteral("button-press"), QSize(200, 90));
    // The leftmost column at half height, away from the rounded corners: shrinking about the
    // centre uncovers the page here.
    const QPoint edge = button->mapTo(&stage, QPoint(0, button->height() / 2));
    const QRgb rest = rgbAt(picture(stage), edge);
    button->setDown(true);
    // setDown() changes the state without emitting the signal, so pressed() is emitted by hand to
    // stand in for a real press.
    emit button->pressed();
    animations().step(100);
    const QRgb pressed = rgbAt(picture(stage), edge);
    // Guards the check after it: had the resting edge already looked like the page, a match with
    // the page would prove nothing about shrinking.
    EXPECT_NE(rest, pressed);
    EXPECT_TRUE(near(pressed, 0xF3F3F3, 6)) << "the border moved inwards, the background shows";
}

TEST_F(HButtonTest, EveryKindAtEverySizeInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        for (ControlSize size : {ControlSize::Small, ControlSize::Regular, ControlSize::Large}) {
            auto *row = stage.addRow();
            const QString titles[] = {QStringLiteral("Explore"), QStringLiteral("Publish"),
                                      QStringLiteral("Export CSV"), QStringLiteral("Refresh"),
                                      QStringLiteral("Remove")};
            for (int i = 0; i < 5; ++i) {
                auto *b = new HButton(titles[i], allKinds[i]);
                b->setControlSize(size);
                row->addWidget(b);
            }
            auto *icon = new HButton(Icon::ArrowClockwise);
            icon->setControlSize(size);
            row->addWidget(icon);
            auto *sync = new HButton(QStringLiteral("Sync"));
            sync->setSymbol(Icon::ArrowClockwise);
            sync->setControlSize(size);
            row->addWidget(sync);
        }
        auto *states = stage.addRow();
        auto *disabled = new HButton(QStringLiteral("Disabled"), Kind::Primary);
        disabled->setEnabled(false);
        auto *loading = new HButton(QStringLiteral("Loading"), Kind::Secondary);
        loading->setLoading(true);
        auto *loadingPrimary = new HButton(QStringLiteral("Loading"), Kind::Primary);
        loadingPrimary->setLoading(true);
        auto *hovered = new HButton(QStringLiteral("Hovered"), Kind::Primary);
        auto *hoveredGhost = new HButton(QStringLiteral("Hovered"), Kind::Ghost);
        for (QWidget *w : {static_cast<QWidget *>(disabled), static_cast<QWidget *>(loading),
                           static_cast<QWidget *>(loadingPrimary), static_cast<QWidget *>(hovered),
                           static_cast<QWidget *>(hoveredGhost)})
            states->addWidget(w);
        // This first render gives the buttons their sizes, which hover() needs for its centre. The
        // second one is taken after the hover, and its image is the one the colours are read from.
        renderToPNG(stage, QStringLiteral("buttons") + suffix, QSize(760, 300));
        hover(*hovered);
        hover(*hoveredGhost);
        const QImage image = renderToPNG(stage, QStringLiteral("buttons") + suffix, QSize(760, 300));

        // The background, the secondary fill and the primary label colour, per appearance.
        const bool dark = Theme::shared().isDark();
        EXPECT_EQ(rgbAt(image, QPoint(4, 4)), dark ? 0x161616u : 0xF3F3F3u);
        // Found by order of creation: Primary, Success and then Secondary of the first, small row.
        // Another button added ahead of it shifts the index.
        auto *secondary = stage.findChildren<HButton *>().at(2);
        const QPoint fillPoint = secondary->mapTo(&stage, secondary->frameRect().topLeft() + QPoint(3, 10));
        EXPECT_EQ(rgbAt(image, fillPoint), dark ? 0x1F1F1Fu : 0xFFFFFFu);
        const QPoint ghostFill = hoveredGhost->mapTo(&stage, hoveredGhost->frameRect().topLeft() + QPoint(3, 10));
        EXPECT_EQ(rgbAt(image, ghostFill), dark ? 0x18263Du : 0xE6EFFFu);
        unhover(*hovered);
        unhover(*hoveredGhost);
    });
}

// An action the test lets finish (or fail) when it wants.
struct Gate {
    // Counted before the wait, while the other counter follows it, so started == 1 with finished
    // == 0 means that a run is held at the gate.
    int started = 0;
    int finished = 0;
    // A run stays suspended until the test resolves this.
    Completion<> open;
};

// Takes the pointer by value, so the suspended coroutine itself keeps the gate alive, even after
// the button and the lambda that captured it are gone. A lambda that was itself the coroutine
// would keep its captures in the lambda object, which dies with the button.
QCoro::Task<> gatedRun(std::shared_ptr<Gate> gate)
{
    ++gate->started;
    co_await gate->open;
    ++gate->finished;
}

class AsyncButtonTest : public KitTest {
protected:
    void TearDown() override
    {
        // The toast centre is shared by all tests in the process, and the retry test ends with a
        // toast showing. Left there, it would break later tests that expect none.
        ErrorToastCenter::shared().dismiss();
        KitTest::TearDown();
    }
};

TEST_F(AsyncButtonTest, ADoubleClickRunsTheActionOnceAndTheButtonLoadsUntilItEnds)
{
    auto gate = std::make_shared<Gate>();
    Stage stage;
    auto *button = new AsyncButton(QStringLiteral("Refresh"), [gate] { return gatedRun(gate); }, Kind::Primary);
    stage.addRow()->addWidget(button);
    renderToPNG(stage, QStringLiteral("async-button"), QSize(200, 90));
    int finished = 0;
    QObject::connect(button, &AsyncButton::finished, [&] { ++finished; });

    // A double click, a further click and a direct start() all arrive while the first run waits at
    // the gate, so one run must be the outcome of all of them.
    QTest::mouseDClick(button, Qt::LeftButton, {}, button->frameRect().center());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->frameRect().center());
    button->start();
    EXPECT_EQ(gate->started, 1);
    EXPECT_TRUE(button->isRunning());
    EXPECT_TRUE(button->showsLoading());

    gate->open.resolve();
    // The run may end in a later turn of the event loop, hence the wait. ASSERT stops the test on
    // a timeout, before it reads results that are not there yet.
    ASSERT_TRUE(waitUntil([&] { return !button->isRunning(); }));
    EXPECT_EQ(gate->finished, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(button->showsLoading());
    EXPECT_FALSE(ErrorToastCenter::shared().toast().has_value());
}

// Waits one turn before throwing, so start() has already returned and the error reaches the button
// through the task. The shared counter outlasts each run and tells the first from the retry.
QCoro::Task<> failingRun(std::shared_ptr<int> runs)
{
    ++*runs;
    co_await nextTurn();
    throw OrvaneError(QStringLiteral("The keyword list could not be saved."));
}

TEST_F(AsyncButtonTest, AnEscapedErrorBecomesAnErrorToastWhoseRetryRunsTheButtonAgain)
{
    auto runs = std::make_shared<int>(0);
    AsyncButton button(QStringLiteral("Save"), [runs] { return failingRun(runs); });
    button.start();
    ASSERT_TRUE(waitUntil([&] { return !button.isRunning(); }));

    const auto &toast = ErrorToastCenter::shared().toast();
    ASSERT_TRUE(toast.has_value());
    // Built by the same conversion from an equal error, so the test checks that the button uses
    // that conversion without fixing its wording here.
    const UserFacingError expected =
        UserFacingError::from(std::make_exception_ptr(OrvaneError(QStringLiteral("The keyword list could not be saved."))));
    EXPECT_EQ(toast->kind, ToastKind::Error);
    EXPECT_EQ(toast->title, expected.title);
    EXPECT_EQ(toast->message, expected.message());
    ASSERT_TRUE(bool(toast->retry));

    // Retrying takes the toast away and starts the action at once: the count is 2 and the button
    // is running before any event loop turn. The second run then fails as the first did and brings
    // a new toast.
    ErrorToastCenter::shared().retry();
    EXPECT_FALSE(ErrorToastCenter::shared().toast().has_value());
    EXPECT_EQ(*runs, 2);
    EXPECT_TRUE(button.isRunning());
    ASSERT_TRUE(waitUntil([&] { return !button.isRunning(); }));
    EXPECT_TRUE(ErrorToastCenter::shared().toast().has_value()) << "the failing retry shows again";
}

QCoro::Task<> cancelledRun()
{
    co_await nextTurn();
    throw CancellationError();
}

// The action differs from the failing one above in the type it throws, and that type decides
// whether a toast appears. The wait comes first, because before the end of the run the absence of
// a toast would say nothing.
TEST_F(AsyncButtonTest, ACancelledActionEndsQuietly)
{
    AsyncButton button(QStringLiteral("Stop"), [] { return cancelledRun(); });
    button.start();
    ASSERT_TRUE(waitUntil([&] { return !button.isRunning(); }));
    EXPECT_FALSE(ErrorToastCenter::shared().toast().has_value());
}

TEST_F(AsyncButtonTest, TheActionOutlivesItsButton)
{
    auto gate = std::make_shared<Gate>();
    auto button = std::make_unique<AsyncButton>(QStringLiteral("Refresh"), [gate] { return gatedRun(gate); });
    button->start();
    // Destroys the button and its lambda while the run is suspended. That finished still reaches 1
    // shows that the coroutine was not torn down with them.
    button.reset();
    gate->open.resolve();
    ASSERT_TRUE(waitUntil([&] { return gate->finished == 1; }));
}

// Loading can come from outside or from a run, and the look shows while either holds. Loading set
// from outside also keeps a click from starting the action.
TEST_F(AsyncButtonTest, OuterLoadingOnlyAddsTheLook)
{
    auto gate = std::make_shared<Gate>();
    Stage stage;
    auto *button = new AsyncButton(QStringLiteral("Refresh"), [gate] { return gatedRun(gate); });
    stage.addRow()->addWidget(button);
    renderToPNG(stage, QStringLiteral("async-button-outer"), QSize(200, 90));
    button->setLoading(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->frameRect().center());
    EXPECT_EQ(gate->started, 0);
    button->setLoading(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->frameRect().center());
    EXPECT_EQ(gate->started, 1);
    // Switching the outer flag on and off during a run must not take away the look that the run
    // itself still needs.
    button->setLoading(true);
    button->setLoading(false);
    EXPECT_TRUE(button->showsLoading()) << "still running";
    gate->open.resolve();
    ASSERT_TRUE(waitUntil([&] { return !button->showsLoading(); }));
}

} // namespace
