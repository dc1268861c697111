/*
 * Builds a centred column of picture, title, message and optional button, and keeps a mascot's
 * mood replaying while the widget is shown. Show and hide events start and stop the loop, and each
 * replayStep() schedules the next through the clock. m_replay holds the token of the running loop
 * and doubles as the sign that one is running.
 */
#include "Kit/EmptyState.h"

#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Support/Completion.h"

#include <QBoxLayout>

namespace Orvane {

EmptyState::EmptyState(Content content, QWidget *parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), m_content(std::move(content)), m_clock(std::move(clock))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    outer->addLayout(stack);
    outer->addStretch(1);

    if (m_content.bot) {
        m_bot = new BotView(*m_content.bot, botSize);
        // Token 0 stands for the resting state, as replays count from 1.
        m_bot->setMood(m_content.botMood.value_or(BotMood::Listening), 0);
        m_bot->setPokeable(true);
        m_bot->setNudge(false);
        m_bot->setPriority(std::nullopt);
        stack->addWidget(m_bot, 0, Qt::AlignHCenter);
    } else {
        stack->addWidget(new SymbolView(m_content.symbol, symbolExtent, Theme::muted), 0, Qt::AlignHCenter);
    }

    m_title = new ThemedLabel(m_content.title, Fonts::system(titleSize, QFont::DemiBold), Theme::foreground);
    m_title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_title, 0, Qt::AlignHCenter);

    m_message = new ThemedLabel(m_content.message, Fonts::system(messageSize), Theme::secondary);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(messageMaxWidth);
    // The message takes the width it is offered up to its maximum and wraps there (held at its
    // size hint it would wrap early), with what is left shared on both sides.
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(0);
    messageRow->addWidget(m_message, 1);
    messageRow->addStretch(0);
    stack->addLayout(messageRow);

    if (m_content.actionTitle && m_content.action) {
        m_button = new HButton(*m_content.actionTitle, HButton::Kind::Primary);
        connect(m_button, &HButton::clicked, this, [this] {
            if (m_content.action)
                m_content.action();
        });
        stack->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

EmptyState::~EmptyState()
{
    stopReplay();
}

// Setting the current mood again leaves the rhythm alone. A mood set while hidden is just stored,
// and showEvent() starts it later.
void EmptyState::setBotMood(std::optional<BotMood> mood)
{
    if (mood == m_content.botMood)
        return;
    m_content.botMood = mood;
    // startReplay() does nothing while a loop runs, so the old one has to end first for the new
    // mood to play at once.
    stopReplay();
    if (!mood) {
        m_moodToken = 0;
        if (m_bot)
            m_bot->setMood(BotMood::Listening, 0);
        return;
    }
    if (isVisible())
        startReplay();
}

void EmptyState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startReplay();
}

void EmptyState::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopReplay();
}

// The m_replay check keeps a second show event from starting a parallel loop.
void EmptyState::startReplay()
{
    if (!m_bot || !m_content.botMood || m_replay)
        return;
    CancellationToken token;
    m_replay = token;
    replayStep(token);
}

// Plays first and schedules afterwards, so replays fall at 0, 6, 12 seconds and so on. The same
// token travels through the whole chain, which lets one cancel end it.
void EmptyState::replayStep(CancellationToken token)
{
    replayMood();
    Clock::after(m_clock, replayInterval, this, token, [this, token] { replayStep(token); });
}

void EmptyState::stopReplay()
{
    if (m_replay) {
        m_replay->cancel();
        m_replay.reset();
    }
}

// Needs both a mascot and a mood, which startReplay() has checked. Clearing the mood also stops
// the loop, so later steps do not find it empty. The growing token sets apart two replays of the
// same mood.
void EmptyState::replayMood()
{
    ++m_moodToken;
    m_bot->setMood(*m_content.botMood, m_moodToken);
}

} // namespace Orvane
