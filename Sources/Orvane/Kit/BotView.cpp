/*
 * Connects a bot's motion to the screen. Showing the view registers the motion with BotCenter,
 * applies the stored mood, places the canvas and draws one frame; after that a timer calls
 * frame(), which takes a pose from the motion and asks the canvas to repaint with it. The motion's
 * pausedChanged signal and the view's visibility together decide whether that timer runs. The
 * canvas is a sibling of the view under the same parent, or its child when it has none, so the
 * view must move, hide and delete it itself.
 */
#include "Kit/BotView.h"

#include "Kit/BotCanvas.h"
#include "Kit/BotCenter.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Orvane {

class BotCanvasWidget final : public QWidget {
public:
    BotCanvasWidget(BotView *view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_view)
            return;
        QPainter painter(this);
        BotCanvas::paint(painter, m_view->bot(), m_view->botSize(), m_view->pose());
    }

private:
    QPointer<BotView> m_view;
};

BotView::BotView(Bot bot, double size, QWidget *parent, BotMotion::Environment environment)
    : QWidget(parent), m_bot(bot), m_size(size),
      m_motion(std::make_unique<BotMotion>(bot, size, std::move(environment)))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_NoSystemBackground);
    m_frames.setTimerType(Qt::PreciseTimer);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &BotView::frame);
    connect(m_motion.get(), &BotMotion::pausedChanged, this, &BotView::updateClock);
}

BotView::~BotView()
{
    m_motion->cancelWake();
    if (m_registered)
        BotCenter::shared().unregisterCopy(m_motion.get());
    // The canvas usually belongs to the parent widget, so it would stay behind without this. If
    // the parent has already deleted it, the QPointer is null and the delete does nothing.
    delete m_canvas;
}

QSize BotView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

QWidget *BotView::canvas() const
{
    return m_canvas;
}

double BotView::registeredPriority() const
{
    if (m_priority)
        return *m_priority;
    return m_size >= 28 ? m_size : -1;
}

void BotView::placeCanvas()
{
    QWidget *host = parentWidget() ? parentWidget() : this;
    // After a reparent the old canvas sits under the wrong widget, so it is rebuilt under the new
    // one.
    if (!m_canvas || m_canvas->parentWidget() != host) {
        delete m_canvas;
        m_canvas = new BotCanvasWidget(this, host);
    }
    const QPointF topLeft = host == this ? QPointF() : QPointF(pos());
    const double w = BotCanvas::widthFactor * m_size;
    const double h = BotCanvas::heightFactor * m_size;
    // For a 32-point view at (10, 20) the centre is x = 26 and y = 36 minus 32 times the raise
    // factor, in the host's coordinates.
    const QPointF centre = topLeft + QPointF(m_size / 2, m_size / 2 - BotCanvas::raiseFactor * m_size);
    m_canvas->setGeometry(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h).toAlignedRect());
    m_canvas->setVisible(isVisible());
    m_canvas->raise();
}

void BotView::updateClock()
{
    const bool run = isVisible() && !m_motion->paused();
    // Starting an active QTimer would restart its interval and delay the next frame.
    if (run && !m_frames.isActive())
        m_frames.start();
    else if (!run)
        m_frames.stop();
}

void BotView::frame()
{
    m_pose = m_motion->tick();
    if (m_canvas)
        m_canvas->update();
}

void BotView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BotCenter::shared().start();
    BotCenter::shared().registerCopy(m_motion.get(), registeredPriority());
    m_registered = true;
    // Only the motion gets idle; m_mood keeps the transient key, so sending that same mood and
    // token again is still ignored.
    m_motion->setMood(m_mood.mood.isTransient() ? BotMood(BotMood::Idle) : m_mood.mood);
    placeCanvas();
    m_motion->wake();
    // Draws at once, as a motion that pauses right away would otherwise leave the canvas with an
    // old pose.
    frame();
    updateClock();
}

void BotView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_motion->cancelWake();
    if (m_registered)
        BotCenter::shared().unregisterCopy(m_motion.get());
    m_registered = false;
    if (m_canvas)
        m_canvas->hide();
    updateClock();
}

void BotView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_canvas)
        placeCanvas();
}

void BotView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_canvas)
        placeCanvas();
}

void BotView::mousePressEvent(QMouseEvent *event)
{
    if (!m_pokeable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // At size 32, a press at x = 15.9 gives -1 and one at x = 16 gives 1.
    m_motion->poke(event->position().x() < m_size / 2 ? -1 : 1);
    event->accept();
}

void BotView::setMood(BotMood mood, std::int64_t token)
{
    const MoodKey key{mood, token};
    if (key == m_mood)
        return;
    m_mood = key;
    if (m_registered)
        m_motion->setMood(mood);
}

void BotView::setNudge(bool nudge)
{
    const bool rising = nudge && !m_nudge;
    m_nudge = nudge;
    if (rising)
        m_motion->react(BotReaction::Boing, 0);
}

void BotView::setPriority(std::optional<double> priority)
{
    m_priority = priority;
    if (m_registered)
        BotCenter::shared().registerCopy(m_motion.get(), registeredPriority());
}

void BotView::setPokeToken(std::int64_t token)
{
    // Any different token gives one poke, so a jump from 3 to 7 pokes once, not four times.
    if (token == m_pokeToken)
        return;
    m_pokeToken = token;
    m_motion->poke(0);
}

void BotView::setBot(Bot bot)
{
    m_bot = bot;
    if (m_canvas)
        m_canvas->update();
}

void BotView::setSize(double size)
{
    m_size = size;
    setFixedSize(sizeHint());
    if (m_canvas)
        placeCanvas();
}

BotLoading::BotLoading(Bot bot, const QString &text, BotMood mood, QWidget *parent)
    : QWidget(parent), m_view(new BotView(bot, 32, this))
{
    // Replaces the 32 that the size would give. The view is not registered yet, so the value is
    // only stored until the first show.
    m_view->setPriority(1000);
    m_view->setMood(mood, 0);
    auto *label = new QLabel(text, this);
    QFont font = label->font();
    font.setPixelSize(qRound(Theme::metrics().font.footnote));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::secondary));
    label->setPalette(palette);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Theme::metrics().spacing.s, 0, Theme::metrics().spacing.s);
    row->setSpacing(Theme::metrics().spacing.l);
    row->addWidget(m_view, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch();
}

} // namespace Orvane
