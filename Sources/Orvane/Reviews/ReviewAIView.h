#pragma once

#include "State/AppState.h"
#include "Kit/ErrorToastCenter.h"
#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Reviews/ReviewExplorer.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace Orvane {

class AppState;
class HButton;
class MeterBar;
class MetricCard;
class Panel;
class ReviewAIModel;
class ThemedLabel;

// One verified finding: its type and severity, how many reviews say it, its title and quote.
// A click opens the reviews behind it.
class FindingCard final : public QWidget {
    Q_OBJECT

public:
    FindingCard(ReviewFinding finding, std::function<void()> open, QWidget *parent = nullptr);

    const ReviewFinding &finding() const { return m_finding; }
    static QString severityHelp(const ReviewFinding &finding);
    static ColorPair typeColor(FindingType type);
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ReviewFinding m_finding;
    std::function<void()> m_open;
    ThemedLabel *m_count;
    bool m_hover = false;
};

// The AI mode of the Insights tab: connect, start or follow a run, and the analysis on screen
// with its figures, findings, topics and version changes. Every finding, topic and version
// change opens the explorer on its reviews; the analysis can be handed to the chat.
class ReviewAIView final : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;
    using ShowReviews = std::function<void(const QString &title, const QStringList &ids)>;
    enum class Top { None, Progress, Connect, Start };

    ReviewAIView(AppState &state, ReviewAIModel &model, std::int64_t appID, std::optional<QString> appName,
                 std::vector<ReviewsAPI::StoreReview> reviews, ShowReviews showReviews, Now now = {},
                 QWidget *parent = nullptr);
    ~ReviewAIView() override;

    static Top top(bool running, bool hasProvider, bool hasAnalysis);
    // "AI analysis · 250 reviews in 2 batches".
    static QString headline(const ReviewAnalysis &analysis);
    // "3 AI findings removed because …", empty for none.
    static QString droppedText(int count);

    Top shownTop() const { return m_top; }
    QWidget *results() const { return m_results; }
    HButton *rerunButton() const { return m_rerun; }
    HButton *askButton() const { return m_ask; }
    const std::vector<FindingCard *> &cards() const { return m_cards; }
    const std::vector<MetricCard *> &metrics() const { return m_metrics; }
    ThemedLabel *staleLabel() const { return m_stale; }

    void render();
    void run();
    // Hands the analysis to a new chat with the suggested question, and opens the chat.
    void askInChat();
    void openAISettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildResults(const ReviewAnalysis &analysis);

    QPointer<AppState> m_state;
    QPointer<ReviewAIModel> m_model;
    std::int64_t m_appID;
    std::optional<QString> m_appName;
    std::vector<ReviewsAPI::StoreReview> m_reviews;
    ShowReviews m_showReviews;
    Now m_now;
    QVBoxLayout *m_column;
    Panel *m_progressPanel = nullptr;
    ThemedLabel *m_progressText = nullptr;
    MeterBar *m_progressBar = nullptr;
    Panel *m_connectPanel = nullptr;
    Panel *m_startPanel = nullptr;
    ThemedLabel *m_startTitle = nullptr;
    ThemedLabel *m_startText = nullptr;
    QWidget *m_resultsHolder = nullptr;
    QWidget *m_results = nullptr;
    HButton *m_rerun = nullptr;
    HButton *m_ask = nullptr;
    ThemedLabel *m_stale = nullptr;
    std::vector<FindingCard *> m_cards;
    std::vector<MetricCard *> m_metrics;
    std::optional<ReviewAnalysis> m_built;
    Top m_top = Top::None;
    ErrorBanner m_banner;
};

} // namespace Orvane
