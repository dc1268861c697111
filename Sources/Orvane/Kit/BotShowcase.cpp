/*
 * Walks a fixed script of steps by chaining timed callbacks on a clock. Showing the widget starts
 * the chain after 1.5 seconds; each step then writes the labels and pushes a mood token and a poke
 * token into the bot views, which ignore values they already hold. Pokes within a step are spaced
 * by a short delay before the step's own hold time begins. Hiding or destroying the widget cancels
 * the token that the whole chain carries, so no later callback runs, and the next show begins
 * again at the first step.
 */
#include "Kit/BotShowcase.h"

#include "Kit/BotView.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"

#include <QBoxLayout>
#include <QLabel>

namespace Orvane {

std::vector<BotShowcase::Step> BotShowcase::defaultSteps()
{
    const auto s = [](const char *title, const char *note, BotMood mood, double seconds,
                      int pokes = 0) {
        return Step{QString::fromUtf8(title), QString::fromUtf8(note), mood, seconds, pokes};
    };
    return {
        s("Resting", "A still picture. No frames drawn.", BotMood::Idle, 3.0),
        s("Thinking", "Section is loading", BotMood::Thinking, 4.5),
        s("Working", "Sync, tracking, scanning", BotMood::Working, 4.5),
        s("Searching", "App search", BotMood::Searching, 4.0),
        s("Listening", "Reading reviews", BotMood::Listening, 4.0),
        s("Done", "Results arrived, then rest", BotMood::Done, 3.0),
        s("Excited", "Strong opportunity found", BotMood::Excited, 4.0),
        s("Surprised", "A competitor changed something", BotMood::Surprised, 2.5),
        s("Confused", "No results", BotMood::Confused, 3.0),
        s("Poke", "Click a bot", BotMood::Idle, 1.4, 1),
        s("Poke", "Click a bot", BotMood::Idle, 1.4, 1),
        s("Poke", "Click a bot", BotMood::Idle, 1.4, 1),
        s("Dizzy", "Five quick clicks", BotMood::Idle, 3.0, 5),
        s("Resting", "Back to still", BotMood::Idle, 3.0),
    };
}

namespace {

QLabel *label(const QString &text, TextRole role, bool semibold, bool secondary, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPixelSize(qRound(Theme::metrics().font[role]));
    if (semibold)
        font.setWeight(QFont::DemiBold);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText,
                     Theme::shared().color(secondary ? Theme::secondary : Theme::foreground));
    l->setPalette(palette);
    return l;
}

} // namespace

BotShowcase::BotShowcase(QWidget *parent, std::shared_ptr<Clock> clock,
                         BotMotion::Environment environment)
    : QWidget(parent), m_clock(std::move(clock))
{
    auto *frame = new QWidget(this);
    frame->setFixedSize(960, 520);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(Theme::metrics().spacing.showcaseMargin, Theme::metrics().spacing.showcaseMargin,
                               Theme::metrics().spacing.showcaseMargin, Theme::metrics().spacing.showcaseMargin);
    column->setSpacing(Theme::metrics().spacing.showcase);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(Theme::metrics().spacing.s);
    m_title = label({}, TextRole::display, true, false, frame);
    m_note = label({}, TextRole::title3, false, true, frame);
    heading->addWidget(m_title);
    heading->addWidget(m_note);
    column->addLayout(heading);
    column->addSpacing(Theme::metrics().spacing.showcaseBreak);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::metrics().spacing.showcaseRow);
    row->addStretch();
    for (Bot bot : Bot::allCases()) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(Theme::metrics().spacing.ml);
        // The environment is copied, not moved, because each view in the loop needs its own.
        auto *view = new BotView(bot, 120, frame, environment);
        m_bots.push_back(view);
        cell->addWidget(view, 0, Qt::AlignHCenter);
        cell->addWidget(label(bot.name(), TextRole::body, false, true, frame));
        row->addLayout(cell);
    }
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(frame, 0, Qt::AlignCenter);
    // Runs last because it needs the labels and views. It fills in the first step's text, while
    // the views ignore it: idle with token 0 and poke token 0 are what they already hold.
    apply();
}

BotShowcase::~BotShowcase()
{
    if (m_sequence)
        m_sequence->cancel();
}

void BotShowcase::apply()
{
    const Step &step = m_steps[size_t(m_index)];
    m_title->setText(step.title);
    m_note->setText(step.note);
    for (BotView *view : m_bots) {
        view->setMood(step.mood, m_token);
        view->setPokeToken(m_pokes);
    }
}

void BotShowcase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A second show event without a hide in between must not start a parallel chain.
    if (m_sequence)
        return;
    m_sequence = CancellationToken();
    const CancellationToken token = *m_sequence;
    Clock::after(m_clock, std::chrono::milliseconds(1500), this, token, [this, token] { showStep(0, token); });
}

void BotShowcase::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_sequence)
        m_sequence->cancel();
    // Clearing it lets the next show create a fresh token; callbacks of the old chain keep their
    // cancelled one, so a quick hide and show cannot leave two chains running.
    m_sequence.reset();
}

void BotShowcase::showStep(size_t index, CancellationToken token)
{
    m_index = int(index);
    // A new token makes the views replay a mood that repeats, as in the three idle poke steps in a
    // row.
    ++m_token;
    apply();
    poke(index, 0, token);
}

void BotShowcase::poke(size_t index, int done, CancellationToken token)
{
    using std::chrono::milliseconds;
    const Step step = m_steps[index];
    if (done < step.pokes) {
        ++m_pokes;
        // Only the poke token differs here, so the views get one poke and their mood is not
        // restarted.
        apply();
        Clock::after(m_clock, milliseconds(120), this, token,
                     [this, index, done, token] { poke(index, done + 1, token); });
        return;
    }
    // The hold starts after the last poke's 120 ms gap: the dizzy step takes 5 × 120 + 3000 = 3600
    // ms. The modulo leads from the last step back to index 0.
    Clock::after(m_clock, milliseconds(qRound64(step.seconds * 1000)), this, token,
                 [this, index, token] { showStep((index + 1) % m_steps.size(), token); });
}

} // namespace Orvane
