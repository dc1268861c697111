#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace Orvane {

class HButton;
class MotionEffect;
class OnboardingFlowModel;
class RevealCard;
class RotatingLine;

// Right after the pick: the app's profile card swings into view while the story is fetched;
// the model moves on to the deck by itself.
class RevealView final : public QWidget {
    Q_OBJECT

public:
    explicit RevealView(OnboardingFlowModel &model, QWidget *parent = nullptr);

    RevealCard *card() const { return m_card; }
    HButton *changeButton() const { return m_change; }
    HButton *skipButton() const { return m_skip; }
    RotatingLine *line() const { return m_line; }
    // The card's entrance, 0 (tipped back, small, clear) to 1 (in place).
    qreal entrance() const { return m_entrance; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void step();

    QPointer<OnboardingFlowModel> m_model;
    RevealCard *m_card = nullptr;
    MotionEffect *m_effect = nullptr;
    HButton *m_change = nullptr;
    HButton *m_skip = nullptr;
    RotatingLine *m_line = nullptr;
    QVariantAnimation *m_swing = nullptr;
    qreal m_entrance = 0;
    bool m_shown = false;
};

} // namespace Orvane
