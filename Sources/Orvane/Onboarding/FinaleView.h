#pragma once

#include "Kit/ErrorToastCenter.h"
#include "EngineOnboarding/OnboardingPlan.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class HButton;
class OnboardingFlowModel;
class ThemedLabel;

// The starting plan after the deck: quick wins, and the keywords and competitors to follow,
// all ticked at first. Its main button saves the app and starts tracking the ticked ones.
class FinaleView final : public QWidget {
    Q_OBJECT

public:
    FinaleView(OnboardingFlowModel &model, std::function<void()> onSkip, QWidget *parent = nullptr);

    AsyncButton *startButton() const { return m_start; }
    HButton *notNowButton() const { return m_notNow; }
    ThemedLabel *subtitle() const { return m_subtitle; }
    QWidget *keywordList() const { return m_keywords; }
    QWidget *competitorList() const { return m_competitors; }
    QWidget *savingNote() const { return m_note; }
    // The tick boxes by item id.
    QCheckBox *keywordBox(const QString &id) const;
    QCheckBox *competitorBox(const QString &id) const;
    int winCount() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A row of a pick list, kept while what it shows but the tick (`look`) stays the same.
    struct ItemRow {
        QWidget *row = nullptr;
        QCheckBox *box = nullptr;
        QString look;
    };

    void refresh();
    void showPlan();
    void showItems(QVBoxLayout *items, std::map<QString, ItemRow> &rows, const std::vector<OnboardingPlan::Item> &plan,
                   bool competitor);

    QPointer<OnboardingFlowModel> m_model;
    std::function<void()> m_onSkip;
    ThemedLabel *m_subtitle = nullptr;
    QWidget *m_wins = nullptr;
    QVBoxLayout *m_winColumn = nullptr;
    QWidget *m_picks = nullptr;
    QWidget *m_keywords = nullptr;
    QWidget *m_competitors = nullptr;
    QVBoxLayout *m_keywordColumn = nullptr;
    QVBoxLayout *m_competitorColumn = nullptr;
    QWidget *m_note = nullptr;
    AsyncButton *m_start = nullptr;
    HButton *m_notNow = nullptr;
    std::map<QString, QWidget *> m_winRows;
    std::map<QString, ItemRow> m_keywordRows;
    std::map<QString, ItemRow> m_competitorRows;
    // The save problem is the screen's own sentence: shown as it stands.
    ErrorBanner m_banner{ErrorWording::AsWritten};
};

} // namespace Orvane
