/*
 * Drives a tour over a live main view built on its own demo state. The overlay's callbacks and the
 * keyboard shortcuts feed the same go(), next() and end(). Entering a stop updates the overlay,
 * lets the stop prepare the demo state and schedules a scroll to the target, while a repeating
 * timer measures where that target lies and passes the rectangle on. The position is -1 until the
 * first show, and go() then keeps it inside TourStop::all().
 */
#include "Shell/AppTourScreen.h"

#include "Kit/HButton.h"
#include "Kit/TourTargets.h"
#include "Shell/RootView.h"
#include "Shell/TourOverlay.h"
#include "State/AppState.h"
#include "TourDemo/TourDemo.h"

#include <QApplication>
#include <QScrollArea>
#include <QShortcut>

namespace Orvane {

namespace {

const QString canvasName = QStringLiteral("canvas");

} // namespace

// An empty factory falls back to TourDemo::makeState(). A factory that is given must return a
// state, since it is dereferenced at once.
AppTourScreen::AppTourScreen(DemoFactory makeDemo, std::function<void()> finish, QWidget *parent)
    : QWidget(parent), m_finish(std::move(finish)), m_demo(makeDemo ? makeDemo() : TourDemo::makeState())
{
    setObjectName(QStringLiteral("appTour"));
    // The demo's own settings stand in for the user's: nothing the screens store reaches them.
    // Its sidebar offers no tour inside the tour.
    m_demo->defaults()->set(QStringLiteral("appTourVisited"), JSONValue(true));
    m_rootView = new RootView(*m_demo, m_demo->defaults(), this);
    m_rootView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rootView->setFocusPolicy(Qt::NoFocus);

    // Created after the main view, so it stacks above it. It is also registered as the canvas:
    // reveal() and measure() find it by that name, and highlights are in its coordinates.
    m_overlay = new TourOverlay({[this] { go(m_index - 1); }, [this] { next(); }, [this] { end(); }}, this);
    tourTarget(m_overlay, canvasName);

    const auto shortcut = [this](QKeySequence keys, auto action) {
        auto *each = new QShortcut(keys, this);
        // The keys act only while focus is on this screen or one of its children, which is one
        // more reason to keep focus in the bubble.
        each->setContext(Qt::WidgetWithChildrenShortcut);
        connect(each, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { end(); });
    shortcut(QKeySequence(Qt::Key_Left), [this] { go(m_index - 1); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { next(); });

    // Keyboard focus stays in the bubble: the screens below take no input during the tour.
    m_focusFollow = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_rootView && m_rootView->isAncestorOf(now))
            m_overlay->nextButton()->setFocus(Qt::OtherFocusReason);
    });

    m_tick.setInterval(100);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &AppTourScreen::measure);
}

AppTourScreen::~AppTourScreen()
{
    m_tick.stop();
    // Deleting children can move the focus. Left connected, the handler could run after this
    // class's members are gone, because the base class deletes the remaining children last.
    disconnect(m_focusFollow);
    // The main view goes before the state it shows.
    delete m_rootView;
    m_rootView = nullptr;
}

void AppTourScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, for instance after being minimised.
    // Only the first one starts the tour; later ones keep the current stop.
    if (m_started)
        return;
    m_started = true;
    m_tick.start();
    go(0);
    m_overlay->nextButton()->setFocus(Qt::OtherFocusReason);
}

void AppTourScreen::resizeEvent(QResizeEvent *)
{
    // No layout manages the two children. Both get the full rectangle, so a point in the overlay
    // is the same point in the main view.
    m_rootView->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void AppTourScreen::go(int index)
{
    const QList<TourStop> &stops = TourStop::all();
    if (index < 0 || index >= stops.size())
        return;
    // Copied before the index moves, to compare the old stop with the new one below. There is none
    // on the first entry, when the index is still -1.
    const std::optional<TourStop> before =
        m_index >= 0 ? std::optional(stops.at(m_index)) : std::nullopt;
    m_index = index;
    // Forgetting the old rectangle here as well makes the next measurement reach the overlay even
    // if the new target has exactly the same bounds.
    m_highlight.reset();
    m_overlay->setHighlight(std::nullopt);
    const TourStop &stop = stops.at(index);
    m_overlay->setStop(stop, index, int(stops.size()));
    stop.prepare(*m_demo);
    // A screen that stays on shows the new tab and section as if opened afresh.
    if (before && before->route == stop.route && (before->tab != stop.tab || before->section != stop.section))
        m_rootView->reloadDetail();
    // The delay gives the prepared screen time to appear. The index travels along, so going from
    // stop 2 to stop 3 within 600 ms makes the call for stop 2 return without scrolling.
    QTimer::singleShot(600, this, [this, index] { reveal(index); });
}

void AppTourScreen::reveal(int index)
{
    if (index != m_index)
        return;
    QWidget *canvas = TourTargets::shared().view(canvasName, window());
    if (!canvas)
        return;
    QWidget *target = TourTargets::shared().view(TourStop::all().at(index).target, canvas->window());
    if (!target)
        return;
    // Every enclosing scroll area scrolls so the target comes into sight.
    QWidget *inner = target;
    for (QWidget *each = target->parentWidget(); each; each = each->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(each)) {
            scroll->ensureWidgetVisible(inner, 0, 0);
            // With nested areas the outer one then scrolls to the inner area instead of to the
            // target itself.
            inner = scroll;
        }
    }
}

void AppTourScreen::measure()
{
    if (m_index < 0)
        return;
    QWidget *canvas = TourTargets::shared().view(canvasName, window());
    if (!canvas)
        canvas = TourTargets::shared().view(canvasName);
    if (!canvas)
        return;
    QWidget *target = TourTargets::shared().view(TourStop::all().at(m_index).target, canvas->window());
    if (!target)
        return;
    // Goes through window coordinates: a target at (300, 80) in a window whose canvas starts at
    // (20, 30) ends up at (280, 50). The result is cut to the canvas, so a target scrolled fully
    // out of sight gives no highlight.
    const QPoint corner = canvas->mapFrom(canvas->window(), target->mapTo(target->window(), QPoint(0, 0)));
    const QRectF shown = QRectF(QRect(corner, target->size())).intersected(QRectF(canvas->rect()));
    const std::optional<QRectF> measured = shown.isEmpty() ? std::nullopt : std::optional(shown);
    // Most ticks find nothing moved; stopping here spares the overlay an update every 100 ms.
    if (measured == m_highlight)
        return;
    m_highlight = measured;
    m_overlay->setHighlight(measured);
}

void AppTourScreen::next()
{
    if (m_index == TourStop::all().size() - 1)
        end();
    else
        go(m_index + 1);
}

void AppTourScreen::end()
{
    // The callback may take this screen down, so measuring stops first and nothing is touched
    // afterwards.
    m_tick.stop();
    if (m_finish)
        m_finish();
}

} // namespace Orvane
