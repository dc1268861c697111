/*
 * Shows the picked app's card swinging into place above a rotating status line, with buttons to go
 * back or skip ahead. One number, m_entrance, drives the swing: the animation updates it and
 * step() turns it into opacity, scale and tilt on the card's effect. The first showing starts the
 * animation, and its end removes the effect. Model changes refresh the card, and the two buttons
 * call back into the model.
 */
#include "Onboarding/RevealView.h"

#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/OnboardingPieces.h"
#include "Onboarding/RevealCard.h"
#include "Onboarding/StoryCardFrame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace Orvane {

RevealView::RevealView(OnboardingFlowModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OnboardingLook::screenMargin, OnboardingLook::screenMargin,
                               OnboardingLook::screenMargin, OnboardingLook::screenMargin);
    column->setSpacing(metrics.spacing.xxxl);

    auto *top = new QHBoxLayout;
    m_change = new HButton(QStringLiteral("Pick a different app"), HButton::Kind::Ghost, this);
    m_change->setSymbol(Icon::ChevronLeft);
    m_change->setObjectName(QStringLiteral("changeApp"));
    top->addWidget(m_change);
    top->addStretch(1);
    column->addLayout(top);
    column->addStretch(1);

    m_card = new RevealCard(model.revealProfile());
    m_entrance = OnboardingTiming::reduceMotion() ? 1 : 0;
    // Under reduced motion the card gets no effect and showEvent starts nothing, so it stands in
    // place at once.
    if (m_entrance < 1) {
        m_effect = new MotionEffect(m_card);
        m_card->setGraphicsEffect(m_effect);
        // Applied before the first paint, otherwise the card would flash fully drawn before the
        // swing begins.
        step();
    }
    column->addWidget(m_card, 0, Qt::AlignHCenter);

    auto *status = new QHBoxLayout;
    status->setSpacing(metrics.spacing.l);
    status->addStretch(1);
    auto *bot = new BotView(Bot::Scope, 44, this);
    bot->setMood(BotMood::Searching, 0);
    status->addWidget(bot);
    m_line = new RotatingLine(loadingLines(), 1.8, this);
    m_line->setFont(Fonts::system(metrics.font.callout));
    m_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status->addWidget(m_line);
    status->addStretch(1);
    column->addLayout(status);
    column->addStretch(1);

    m_skip = new HButton(QStringLiteral("Skip ahead"), HButton::Kind::Ghost, this);
    m_skip->setObjectName(QStringLiteral("skipAhead"));
    m_skip->setControlSize(ControlSize::Small);
    column->addWidget(m_skip, 0, Qt::AlignHCenter);

    m_swing = new QVariantAnimation(this);
    m_swing->setStartValue(0.0);
    m_swing->setEndValue(1.0);
    const Motion spring = Motion::spring(0.7, 0.78);
    m_swing->setDuration(spring.duration());
    connect(m_swing, &QVariantAnimation::valueChanged, this, [this, spring](const QVariant &value) {
        // The animation supplies only linear time from 0 to 1, and the spring shapes it. The end
        // is pinned to 1 so that the card does not stop slightly off its place.
        m_entrance = value.toReal() >= 1 ? 1 : spring.valueAt(value.toReal());
        step();
    });
    connect(m_swing, &QVariantAnimation::finished, this, [this] {
        m_entrance = 1;
        step();
        // Settled: the card draws itself again.
        m_card->setGraphicsEffect(nullptr);
        // Removing the effect from the card deletes it, so the pointer is cleared too; step() then
        // returns early.
        m_effect = nullptr;
    });

    connect(m_change, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->changeApp();
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->enterDeck();
    });
    connect(&model, &OnboardingFlowModel::changed, this, &RevealView::refresh);
}

void RevealView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the view again does not replay the swing.
    if (m_shown)
        return;
    m_shown = true;
    if (m_entrance < 1)
        m_swing->start();
}

void RevealView::step()
{
    if (!m_effect)
        return;
    // Tips up from 14 degrees and grows from 88 %, fading in.
    const qreal v = m_entrance;
    // Halfway, at 0.5, the card is half opaque, at 94 % size and tipped 7 degrees. A spring value
    // above 1 is clamped for the opacity only, so size and tilt can still overshoot and settle.
    m_effect->set(std::clamp<qreal>(v, 0, 1), 0, 0, 0.88 + 0.12 * v, 14 * (1 - v));
}

void RevealView::refresh()
{
    // The model may report changes after it has left this stage; the card then keeps the profile
    // it last showed.
    if (m_model && m_model->stage() == OnboardingFlowModel::Stage::Reveal)
        m_card->setProfile(m_model->revealProfile());
}

} // namespace Orvane
