#include "Onboarding/StoryDeck.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingCardView.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/StoryCardFrame.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace Orvane {

namespace {

constexpr int barWidth = 300;
constexpr int maximumCardWidth = 1060;

QString cardOf(int index)
{
    return QStringLiteral("Card %1 of %2").arg(index + 1).arg(OnboardingFlowModel::cardCount);
}

class ProgressSegments final : public QWidget {
public:
    ProgressSegments(StoryDeck *deck, QWidget *parent) : QWidget(parent), m_deck(deck)
    {
        setFixedSize(barWidth, 4);
        setAccessibleName(QStringLiteral("Progress"));
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        const QList<double> fills = m_deck->segmentFills();
        const qreal gap = 4;
        const qreal width = (this->width() - gap * (fills.size() - 1)) / fills.size();
        for (qsizetype i = 0; i < fills.size(); ++i) {
            const QRectF segment(i * (width + gap), 0, width, height());
            painter.fillPath(Painting::capsule(segment), theme.color(Theme::border));
            if (fills[i] > 0) {
                QRectF filled = segment;
                filled.setWidth(width * fills[i]);
                painter.fillPath(Painting::capsule(filled), theme.color(Theme::accent));
            }
        }
    }

private:
    StoryDeck *m_deck;
};

} // namespace

// The card area: it, and the gap above it, take clicks no control inside takes, and follow
// the pointer.
class DeckCardArea final : public QWidget {
public:
    DeckCardArea(StoryDeck *deck, QWidget *parent) : QWidget(parent), m_deck(deck) {}

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_deck->m_model)
            m_deck->m_model->next();
    }
    void enterEvent(QEnterEvent *) override
    {
        m_deck->m_hovering = true;
        m_deck->restartTimer();
    }
    void leaveEvent(QEvent *) override
    {
        m_deck->m_hovering = false;
        m_deck->restartTimer();
    }

private:
    StoryDeck *m_deck;
};

StoryDeck::StoryDeck(OnboardingFlowModel &model, std::function<void()> onSkip, Options options,
                     QWidget *parent)
    : QWidget(parent), m_model(&model), m_onSkip(std::move(onSkip)), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = Clock::system();
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(metrics.spacing.xxxl, metrics.spacing.xl, metrics.spacing.xxxl,
                               metrics.spacing.xl);
    column->setSpacing(0);

    // The bar: Back and "Skip tour" at the edges, the progress and the counter centred over them.
    auto *bar = new QGridLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    m_back = new HButton(QStringLiteral("Back"), HButton::Kind::Ghost, this);
    m_back->setSymbol(Icon::ChevronLeft);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setAccessibleDescription(QStringLiteral("Previous card"));
    m_skip = new HButton(QStringLiteral("Skip tour"), HButton::Kind::Ghost, this);
    m_skip->setObjectName(QStringLiteral("skipTour"));
    auto *edges = new QHBoxLayout;
    edges->addWidget(m_back);
    edges->addStretch(1);
    edges->addWidget(m_skip);
    bar->addLayout(edges, 0, 0);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(Theme::metrics().spacing.snug);
    m_bar = new ProgressSegments(this, this);
    centre->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_counter = new ThemedLabel(QString(), Fonts::system(metrics.font.caption), Theme::muted, this);
    m_counter->setAlignment(Qt::AlignHCenter);
    centre->addWidget(m_counter, 0, Qt::AlignHCenter);
    bar->addLayout(centre, 0, 0, Qt::AlignCenter);
    column->addLayout(bar);

    m_area = new DeckCardArea(this, this);
    m_area->setObjectName(QStringLiteral("cardArea"));
    auto *areaColumn = new QVBoxLayout(m_area);
    areaColumn->setContentsMargins(0, metrics.spacing.xl, 0, 0);
    auto *surface = new OnboardingCardSurface(m_area);
    surface->setMaximumWidth(maximumCardWidth);
    auto *surfaceLayout = new QVBoxLayout(surface);
    const int inset = int(OnboardingCardSurface::radius / 3);
    surfaceLayout->setContentsMargins(inset, inset, inset, inset);
    m_host = new BlurFadeHost(surface);
    QPalette black = m_host->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_host->setPalette(black);
    surfaceLayout->addWidget(m_host);
    auto *centred = new QHBoxLayout;
    centred->addWidget(surface, 1);
    areaColumn->addLayout(centred, 1);
    column->addWidget(m_area, 1);

    connect(m_back, &QAbstractButton::clicked, this, &StoryDeck::back);
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    setFocusPolicy(Qt::StrongFocus);

    m_timer.setInterval(tickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &StoryDeck::tick);
    connect(&model, &OnboardingFlowModel::changed, this, &StoryDeck::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &StoryDeck::restartTimer);
    refresh();
}

StoryDeck::~StoryDeck()
{
    m_timer.stop();
}

void StoryDeck::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys work from the start, whatever had focus before.
    setFocus(Qt::OtherFocusReason);
}

void StoryDeck::keyPressEvent(QKeyEvent *event)
{
    // Keys a control inside does not take arrive here; a focused button takes Space itself
    // and so moves on all the same.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Space:
        if (m_model)
            m_model->next();
        return;
    case Qt::Key_Left:
        back();
        return;
    case Qt::Key_Escape:
        if (m_onSkip)
            m_onSkip();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

OnboardingCardView *StoryDeck::card() const
{
    return qobject_cast<OnboardingCardView *>(m_host->current());
}

void StoryDeck::back()
{
    if (m_model && m_model->deckIndex() >= 1)
        m_model->setDeckIndex(m_model->deckIndex() - 1);
}

QList<double> StoryDeck::segmentFills() const
{
    QList<double> fills;
    const int index = m_model ? m_model->deckIndex() : 0;
    const bool timed = m_options.autoAdvance && !OnboardingTiming::reduceMotion();
    for (int i = 0; i < OnboardingFlowModel::cardCount; ++i)
        fills.append(i < index ? 1.0 : i > index ? 0.0 : timed ? m_progress : 1.0);
    return fills;
}

bool StoryDeck::autoActive() const
{
    if (!m_model || !m_options.autoAdvance || OnboardingTiming::reduceMotion() || m_hovering)
        return false;
    const OnboardingCard current = allOnboardingCards()[std::size_t(m_model->deckIndex())];
    return !m_model->snapshot().isLoading(current);
}

qint64 StoryDeck::now() const
{
    if (m_options.now)
        return m_options.now();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

void StoryDeck::restartTimer()
{
    const std::pair<int, bool> key{m_model ? m_model->deckIndex() : 0, autoActive()};
    if (key == m_timerKey)
        return;
    m_timerKey = key;
    m_timer.stop();
    m_progress = 0;
    m_bar->update();
    if (!key.second)
        return;
    m_started = now();
    m_timer.start();
}

void StoryDeck::tick()
{
    if (!m_model || !m_timer.isActive())
        return;
    m_progress = std::min(1.0, double(now() - m_started) / advanceMilliseconds);
    m_bar->update();
    if (m_progress >= 1) {
        m_timer.stop();
        m_model->next();
    }
}

void StoryDeck::refresh()
{
    if (!m_model)
        return;
    const OnboardingFlowModel &model = *m_model;
    const int index = model.deckIndex();
    m_back->setEnabled(index > 0);
    m_counter->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(OnboardingFlowModel::cardCount));
    m_bar->setAccessibleDescription(cardOf(index));
    m_area->setAccessibleName(cardOf(index));
    m_bar->update();
    if (!model.app()) {
        if (m_host->current())
            m_host->setPage(new QWidget);
        m_shownIndex = index;
    } else if (index != m_shownIndex || !card()) {
        m_shownIndex = index;
        OnboardingCardView::Options options;
        options.gated = true;
        options.nextTitle = index == OnboardingFlowModel::cardCount - 1 ? QStringLiteral("See your plan")
                                                                        : QStringLiteral("Continue");
        QPointer<OnboardingFlowModel> target = m_model;
        options.next = [target] {
            if (target)
                target->next();
        };
        options.seen = [target](OnboardingCard card) { return target && target->seenCards().contains(card); };
        options.markSeen = [target](OnboardingCard card) {
            if (target)
                target->markSeen(card);
        };
        options.clock = m_options.clock;
        m_host->setPage(new OnboardingCardView(allOnboardingCards()[std::size_t(index)], model.snapshot(),
                                               *model.app(), std::move(options)));
    } else {
        card()->setSnapshot(model.snapshot());
    }
    restartTimer();
}

} // namespace Orvane
