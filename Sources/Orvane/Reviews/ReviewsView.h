/*
 * Declares a page widget that keeps one ReviewsStore beside the fixed parts of the page and the
 * content widgets that take turns on it. The fixed parts have no initialiser here, so the
 * constructor has to set them, while the content pointers start null. Most accessors hand out raw
 * pointers to these parts, and the page has a public render() besides its own showEvent handler.
 */
#pragma once

#include "State/AppState.h"
#include "Kit/ErrorToastCenter.h"
#include "Reviews/ReviewsStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace Orvane {

class AppPicker;
class AppState;
class EmptyState;
class HButton;
class HSegmented;
class NoticeBanner;
class PageScroll;
class ReviewAIView;
class ReviewExplorerView;
class ReviewInsightsView;
class SectionPage;
class Spinner;

// The Reviews page: the target app, the load's notices, and the Review Explorer or the
// Insights tab (word-based or AI), or the empty, loading and error states before them.
class ReviewsView final : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    // `now` defaults to the clock.
    explicit ReviewsView(AppState &state, Now now = {}, QWidget *parent = nullptr);
    ~ReviewsView() override;

    ReviewsStore *store() const { return m_store; }
    SectionPage *page() const { return m_page; }
    AppPicker *picker() const { return m_picker; }
    ReviewsStore::Content shown() const { return m_shown; }
    // This pointer starts null, as do those for the explorer, the insights and the AI view, so
    // callers must check before they use one.
    EmptyState *emptyState() const { return m_empty; }
    NoticeBanner *limitations() const { return m_notes; }
    ReviewExplorerView *explorer() const { return m_explorer; }
    ReviewInsightsView *insights() const { return m_insights; }
    ReviewAIView *aiView() const { return m_ai; }
    HSegmented *modeControl() const { return m_mode; }
    HButton *analyzeButton() const { return m_analyze; }

    void render();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildContent(ReviewsStore::Content content);

    // Turns null by itself when the AppState is destroyed, so test it before each use.
    QPointer<AppState> m_state;
    ReviewsStore *m_store;
    Now m_now;
    SectionPage *m_page;
    PageScroll *m_scroll;
    AppPicker *m_picker;
    Spinner *m_spinner = nullptr;
    NoticeBanner *m_notes;
    QWidget *m_insightsHeader;
    HSegmented *m_mode;
    HButton *m_analyze;
    QWidget *m_holder;
    // Empty means nothing has been recorded yet. PickApp couldn't say that, because m_shown
    // already starts with it.
    std::optional<ReviewsStore::Content> m_built;
    QString m_builtIdentity;
    ReviewsStore::Content m_shown = ReviewsStore::Content::PickApp;
    EmptyState *m_empty = nullptr;
    ReviewExplorerView *m_explorer = nullptr;
    ReviewInsightsView *m_insights = nullptr;
    ReviewAIView *m_ai = nullptr;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
