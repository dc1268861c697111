/*
 * Builds the page's fixed frame once and then follows the store: each changed() runs render(),
 * which updates the fixed controls in place. render() also sums up the content area in a string,
 * and only when that string differs from the last one does buildContent() replace the widget in
 * the holder. User actions travel the other way, through the store's methods, and come back as
 * another changed(). Showing the page is what starts the loading.
 */
#include "Reviews/ReviewsView.h"

#include "AppWidgets/AppPicker.h"
#include "AppWidgets/SectionPage.h"
#include "Errors/UserFacingError.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/HSegmented.h"
#include "Kit/NoticeBanner.h"
#include "Kit/PageScroll.h"
#include "Kit/Skeleton.h"
#include "Kit/Spinner.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Reviews/ReviewAIModel.h"
#include "Reviews/ReviewAIView.h"
#include "Reviews/ReviewExplorerView.h"
#include "Reviews/ReviewInsightsView.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Each text is both the tab's label and the value that tabActivated hands back.
const QString explorerTab = QStringLiteral("Review Explorer");
const QString insightsTab = QStringLiteral("Insights");

} // namespace

// An empty `now` is replaced by the system clock, so the child views always receive a callable
// one.
ReviewsView::ReviewsView(AppState &state, Now now, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new ReviewsStore(state, this)),
      m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
{
    setObjectName(QStringLiteral("reviewsPage"));
    m_scroll = new PageScroll(16, PageScroll::Backdrop::Page);
    QVBoxLayout *column = m_scroll->column();
    QWidget *body = m_scroll->body();

    auto *target = new QHBoxLayout;
    m_picker = new AppPicker(state, m_store->appID(), true, body);
    m_picker->setObjectName(QStringLiteral("reviewsAppPicker"));
    // If the picker signals while render() is setting its app, the store already holds that id and
    // ignores the call, so no loop forms.
    connect(m_picker, &AppPicker::appIDChanged, this, [this](std::optional<std::int64_t> id) { m_store->setAppID(id); });
    target->addWidget(m_picker);
    target->addStretch(1);
    m_spinner = new Spinner(body);
    target->addWidget(m_spinner);
    column->addLayout(target);

    m_notes = new NoticeBanner(Icon::InfoCircle, {}, Theme::secondary, body);
    m_notes->setObjectName(QStringLiteral("reviewNotes"));
    column->addWidget(m_notes);

    m_insightsHeader = new QWidget(body);
    auto *header = new QHBoxLayout(m_insightsHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(Theme::metrics().spacing.l);
    m_mode = new HSegmented({{int(ReviewsStore::Mode::Words), QStringLiteral("Word-based")},
                             {int(ReviewsStore::Mode::AI), QStringLiteral("AI analysis")}},
                            m_insightsHeader);
    m_mode->setControlSize(ControlSize::Small);
    connect(m_mode, &HSegmented::activated, this,
            [this](const QVariant &value) { m_store->setMode(ReviewsStore::Mode(value.toInt())); });
    header->addWidget(m_mode);
    m_analyze = new HButton(QStringLiteral("Analyze with AI"), HButton::Kind::Secondary, m_insightsHeader);
    m_analyze->setControlSize(ControlSize::Small);
    m_analyze->setSymbol(Icon::Sparkles);
    // During a run the click only switches to the AI mode to show its progress; it doesn't ask for
    // a second analysis.
    connect(m_analyze, &QAbstractButton::clicked, this, [this] {
        if (m_store->ai().running())
            m_store->setMode(ReviewsStore::Mode::AI);
        else
            m_store->analyzeWithAI();
    });
    header->addWidget(m_analyze);
    header->addStretch(1);
    column->addWidget(m_insightsHeader);

    m_holder = new QWidget(body);
    auto *holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_holder, 1);

    SectionPage::Options options;
    options.title = QStringLiteral("Reviews");
    options.subtitle = m_store->subtitle();
    options.bot = Bot::Echo;
    options.tabs = {{explorerTab, explorerTab}, {insightsTab, insightsTab}};
    options.selection = m_store->tab() == ReviewsStore::Tab::Insights ? insightsTab : explorerTab;
    options.content = m_scroll;
    m_page = new SectionPage(std::move(options), &state.moods(), this);
    m_page->titleLabel()->setObjectName(QStringLiteral("title"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    connect(m_page, &SectionPage::tabActivated, this, [this](const QVariant &value) {
        m_store->setTab(value.toString() == insightsTab ? ReviewsStore::Tab::Insights : ReviewsStore::Tab::Explorer);
    });
    // Connected only now because render() touches all the widgets made above. The direct call that
    // follows is needed since the store may already hold a sample from an earlier visit, for which
    // no signal would come.
    connect(m_store, &ReviewsStore::changed, this, &ReviewsView::render);
    render();
}

// The store is a child object, deleted by the base class after this class's members are gone.
// Without the disconnect, a changed() sent in that phase could run render() on destroyed members.
ReviewsView::~ReviewsView()
{
    disconnect(m_store, nullptr, this, nullptr);
}

void ReviewsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, so a navigation request made while the page was hidden is picked up; the
    // store itself makes sure that the first load happens once.
    m_store->start();
}

void ReviewsView::render()
{
    const ReviewsStore &store = *m_store;
    const bool insights = store.tab() == ReviewsStore::Tab::Insights;
    m_page->setSelection(insights ? insightsTab : explorerTab);
    m_page->subtitleLabel()->setText(store.subtitle());
    if (m_picker->appID() != store.appID())
        m_picker->setAppID(store.appID());
    m_spinner->setVisible(store.loading());
    // The retry action is stored outside this call, so it holds the store weakly and does nothing
    // once the store is gone.
    if (const std::optional<ScreenError> error = store.error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });
    const QStringList notes = store.shownLimitations();
    m_notes->setVisible(!notes.isEmpty());
    m_notes->label()->setText(notes.join(u' '));

    const ReviewsStore::Content content = store.content();
    m_shown = content;
    m_insightsHeader->setVisible(content == ReviewsStore::Content::Insights);
    const bool aiMode = store.mode() == ReviewsStore::Mode::AI;
    m_mode->setSelection(int(store.mode()));
    // In the AI mode the button gives way to the analysis view. Its text and kind are still kept
    // up to date while hidden, so it is right when the word mode returns.
    m_analyze->setVisible(!aiMode);
    const bool running = store.ai().running();
    m_analyze->setText(running ? QStringLiteral("AI analysis running\u2026") : QStringLiteral("Analyze with AI"));
    m_analyze->setKind(running ? HButton::Kind::Ghost : HButton::Kind::Secondary);

    // Holds what the built widget can't pick up by itself. The explorer is given the store, so its
    // identity is just "5" and filter, sort or selection changes leave it standing. The insights
    // views are handed values when built, so those go in: the word mode begins "4|0|", the AI mode
    // "4|1|", followed by the AI key, app name and summary.
    QString identity = QString::number(int(content));
    if (content == ReviewsStore::Content::Insights)
        identity += u'|' + QString::number(int(store.mode())) + u'|' + store.ai().key() + u'|'
                    + store.appName().value_or(QString()) + u'|' + QString::fromUtf8(store.sample().summary.serialize());
    // A failure with a new text rebuilds the message; the same text leaves it alone.
    if (content == ReviewsStore::Content::Failed && store.error())
        identity += u'|' + store.error()->text;
    if (identity != m_builtIdentity) {
        // Recorded before building, so a render() set off by the build finds the identity
        // unchanged and doesn't build again.
        m_builtIdentity = identity;
        buildContent(content);
    }
}

// Replaces whatever the holder shows. The cases that break out of the switch only fill in `empty`
// and share the EmptyState made at the end; loading, insights and explorer add their own widget
// and return.
void ReviewsView::buildContent(ReviewsStore::Content content)
{
    QLayout *holder = m_holder->layout();
    // takeAt() hands over the layout item but doesn't delete its widget, so both are deleted here,
    // the widget first because it is reached through the item.
    while (QLayoutItem *item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed into the widgets just deleted. After a build at most one of them is set, and
    // none while loading.
    m_empty = nullptr;
    m_explorer = nullptr;
    m_insights = nullptr;
    m_ai = nullptr;
    // The callbacks below capture this weak pointer, as they are kept by widgets and run long
    // after this method returns.
    const QPointer<ReviewsStore> store(m_store);
    EmptyState::Content empty;
    switch (content) {
    case ReviewsStore::Content::PickApp:
        empty.bot = Bot::Echo;
        empty.symbol = Icon::TextBubble;
        empty.title = QStringLiteral("Pick an app");
        empty.message = QStringLiteral("Choose one of your apps or a competitor to read its reviews.");
        break;
    case ReviewsStore::Content::Loading: {
        auto *loading = new QWidget(m_holder);
        loading->setObjectName(QStringLiteral("reviewsLoading"));
        auto *column = new QVBoxLayout(loading);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.xl);
        column->addWidget(new BotLoading(Bot::Echo, QStringLiteral("Loading recent reviews\u2026"), BotMood::Thinking, loading));
        column->addWidget(new SkeletonMetricRow(4, loading));
        SkeletonRows::Options rows;
        rows.count = 8;
        rows.icon = false;
        rows.columns = 2;
        rows.label = QStringLiteral("Loading reviews");
        column->addWidget(new SkeletonRows(rows, loading));
        column->addStretch(1);
        holder->addWidget(loading);
        return;
    }
    case ReviewsStore::Content::Failed:
        empty.symbol = Icon::ExclamationmarkTriangle;
        empty.title = QStringLiteral("Couldn't load reviews");
        // The engine's failure in plain words, as the toast has it.
        empty.message = m_store->error() ? UserFacingError::fromRaw(m_store->error()->text).forReading().message()
                                         : QString();
        empty.actionTitle = QStringLiteral("Try again");
        empty.action = [store] {
            if (store)
                store->load();
        };
        break;
    case ReviewsStore::Content::Empty:
        empty.bot = Bot::Echo;
        empty.symbol = Icon::TextBubble;
        empty.title = QStringLiteral("No reviews found");
        empty.message = QStringLiteral("No reviews are available for this app in this storefront.");
        break;
    case ReviewsStore::Content::Insights: {
        // A copy, because sample() returns a reference into memory that the next load overwrites.
        const ReviewsStore::Sample sample = m_store->sample();
        if (m_store->mode() == ReviewsStore::Mode::Words) {
            m_insights = new ReviewInsightsView(sample.reviews, sample.summary["theme_counts_heuristic"],
                                                [store](const QString &term) {
                                                    // The search also switches to the explorer tab, so
                                                    // the render() that follows replaces the view this
                                                    // came from.
                                                    if (store)
                                                        store->searchFor(term);
                                                },
                                                m_holder);
            holder->addWidget(m_insights);
        } else if (m_state) {
            // The 0 is only a formal fallback: the store reports Insights only when an app is set.
            // If the state is gone, no view is made and the holder stays empty.
            m_ai = new ReviewAIView(*m_state, m_store->ai(), m_store->appID().value_or(0), m_store->appName(),
                                    sample.reviews,
                                    [store](const QString &title, const QStringList &ids) {
                                        // Opens the explorer limited to the reviews with these
                                        // ids, under the finding's title.
                                        if (store)
                                            store->showReviews(title, ids);
                                    },
                                    m_now, m_holder);
            holder->addWidget(m_ai);
        }
        return;
    }
    case ReviewsStore::Content::Explorer:
        // Takes the store itself, not a copy of the sample, so it can follow later changes without
        // being rebuilt.
        m_explorer = new ReviewExplorerView(*m_store, m_now, m_holder);
        holder->addWidget(m_explorer);
        return;
    }
    m_empty = new EmptyState(std::move(empty), m_holder);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    holder->addWidget(m_empty);
}

} // namespace Orvane
