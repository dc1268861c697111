#pragma once

#include "Kit/Clock.h"
#include "Onboarding/OnboardingPieces.h"
#include "Support/CancellationToken.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace Orvane {

class BotView;
class HButton;
class OnboardingFlowModel;
class SkeletonRows;
class ThemedLabel;

// The first screen: which app to look at. Searches the store 350 ms after the last keystroke
// (and once when shown), lists the matches, starts the story of the chosen one; also the
// sample app and a way out.
class FirstRunAppPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{350};

    FirstRunAppPicker(OnboardingFlowModel &model, std::function<void()> onSkip,
                      std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~FirstRunAppPicker() override;

    QLineEdit *searchField() const { return m_field; }
    HButton *sampleButton() const { return m_sample; }
    HButton *skipButton() const { return m_skip; }
    // What shows under the field; each is hidden while another shows.
    SkeletonRows *skeleton() const { return m_skeleton; }
    QWidget *problemRow() const { return m_problemRow; }
    ThemedLabel *problemLabel() const { return m_problem; }
    QWidget *resultList() const { return m_results; }
    // The result rows, in the model's order.
    QList<QWidget *> resultRows() const { return m_rows; }

    // The row's subtitle: developer and category joined by " · ", without a part that is "—".
    static QString rowSubtitle(const QString &developer, const QString &category);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildRows();
    void scheduleSearch();

    QPointer<OnboardingFlowModel> m_model;
    std::function<void()> m_onSkip;
    std::shared_ptr<Clock> m_clock;
    CancellationToken m_debounce;
    BotView *m_bot = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_fieldBox = nullptr;
    SkeletonRows *m_skeleton = nullptr;
    QWidget *m_problemRow = nullptr;
    ThemedLabel *m_problem = nullptr;
    RoundedBox *m_results = nullptr;
    QVBoxLayout *m_resultColumn = nullptr;
    QList<QWidget *> m_rows;
    QList<std::int64_t> m_shownIDs;
    HButton *m_sample = nullptr;
    HButton *m_skip = nullptr;
};

} // namespace Orvane
