/*
 * Builds the whole tab once and afterwards only updates it from its KeywordOverlapStore. The
 * placeholder, the empty state and the results sit in one column, and render() shows the one that
 * fits the store's content, or none. The store's changed signal leads to render(), which reads
 * everything anew, so no state is passed along with the signal. Loading waits for the first show.
 * The rows of both lists come from value structs through RowStack, while the explanation banner is
 * replaced by hand when its text changes.
 */
#include "Competitors/KeywordOverlapView.h"

#include "KeywordOverlap/KeywordOverlap.h"
#include "Competitors/KeywordOverlapStore.h"
#include "Competitors/PriorityRow.h"
#include "Kit/AppIcon.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/FlowChips.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "AppWidgets/IconStrip.h"
#include "Kit/LoadingLine.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A one pixel line coloured through its own style sheet. The colour is read from the theme when
// the line is made and stays in that string.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Theme::shared().color(Theme::border).name()));
    return line;
}

// Small muted text that wraps. The object name is set only when one is given, for the notes that
// change at run time.
ThemedLabel *note(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label =
        new ThemedLabel(text, Fonts::system(Theme::metrics().font.caption), Theme::muted, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// The order matters: render() touches widgets that build() creates. The first render comes before
// any load, so a screen kept in the state's memory is visible at once.
KeywordOverlapView::KeywordOverlapView(AppState &state, QWidget *parent)
    : PageScroll(16, Backdrop::Page, parent), m_store(new KeywordOverlapStore(state, this))
{
    setObjectName(QStringLiteral("competitorsOverlap"));
    build();
    connect(m_store, &KeywordOverlapStore::changed, this, &KeywordOverlapView::render);
    render();
}

// Runs on every show, not just the first; start() ignores the repeats. A tab that is never opened
// therefore asks the engine for nothing.
void KeywordOverlapView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

void KeywordOverlapView::build()
{
    // The three alternatives are stacked in the same layout. Hidden widgets take no room in it, so
    // whichever is visible sits at the top.
    QVBoxLayout *layout = column();
    m_placeholder = new QWidget(body());
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(0, 0, 0, 0);
    placeholder->setSpacing(layout->spacing());
    placeholder->addWidget(new BotLoading(Bot::Watch, QStringLiteral("Reading titles and subtitles…"),
                                          BotMood::Thinking, m_placeholder));
    placeholder->addWidget(new SkeletonPanel(3, m_placeholder));
    SkeletonRows::Options options;
    options.count = 4;
    options.columns = 2;
    options.label = QStringLiteral("Reading titles and subtitles");
    placeholder->addWidget(new SkeletonRows(options, m_placeholder));
    layout->addWidget(m_placeholder);

    // Shown for NeedsMore, which the store reports when it found too few apps to compare.
    EmptyState::Content content;
    content.bot = Bot::Watch;
    content.symbol = Icon::Person2;
    content.title = QStringLiteral("Track at least one competitor");
    content.message = QStringLiteral("Overlap compares your title and subtitle with your competitors'.");
    m_needsMore = new EmptyState(std::move(content), body());
    m_needsMore->setObjectName(QStringLiteral("emptyState"));
    layout->addWidget(m_needsMore);

    m_results = buildResults();
    layout->addWidget(m_results);
    // Takes up the spare height, so short content is not stretched down the page.
    layout->addStretch(1);
}

// Creates the widgets of the results without data; renderResults() fills them later. What changes
// at run time is kept in members, and the fixed texts and panels are left to their parents.
QWidget *KeywordOverlapView::buildResults()
{
    auto *results = new QWidget(body());
    auto *layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(column()->spacing());

    // Strip and headline share a holder so that both vanish together when there is no comparison
    // set, as when no app is selected.
    m_header = new QWidget(results);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    m_strip = new IconStrip({}, m_header);
    row->addWidget(m_strip);
    m_headline =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote, QFont::Medium),
                        Theme::foreground, m_header);
    m_headline->setObjectName(QStringLiteral("comparisonHeadline"));
    row->addWidget(m_headline);
    row->addStretch(1);
    layout->addWidget(m_header);
    // Keeps the banner's place between the header and the panels. The banner itself is deleted and
    // made again, and without the holder it would have to be inserted at the right index each
    // time.
    m_explanationHolder = new QWidget(results);
    auto *holder = new QVBoxLayout(m_explanationHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_explanationHolder);

    auto *priorities = new QWidget;
    auto *list = new QVBoxLayout(priorities);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Stands in for the rows when the list is empty; renderResults() switches it.
    m_noPriorities =
        new ThemedLabel(QStringLiteral("Nothing to prioritize yet."),
                        Fonts::system(Theme::metrics().font.body), Theme::secondary, priorities);
    list->addWidget(m_noPriorities);
    // Both callbacks work from their arguments alone and capture nothing, so a row shows exactly
    // what its Priority value held when it was made.
    m_priorities = std::make_unique<RowStack<Priority>>(
        list, [](const Priority &priority, QWidget *parent) -> QWidget * {
            return new PriorityRow(priority.rank, priority.term, parent);
        },
        [](QWidget *parent) -> QWidget * { return divider(parent); }, RowStack<Priority>::Separators::Between, 1);
    m_moreLine = note(QString(), priorities, QStringLiteral("moreLine"));
    list->addWidget(m_moreLine);
    list->addSpacing(Theme::metrics().spacing.m);
    // The line and the note below it take turns: the line shows while the check runs, the note
    // after it has ended.
    m_analyzing = new LoadingLine(QStringLiteral("Checking search demand and competition…"), priorities);
    m_analyzing->setObjectName(QStringLiteral("analyzing"));
    list->addWidget(m_analyzing);
    m_analysisNote = note(QString(), priorities, QStringLiteral("analysisNote"));
    list->addWidget(m_analysisNote);
    list->addSpacing(Theme::metrics().spacing.s);
    list->addWidget(note(QStringLiteral("Ordered by estimated opportunity: higher search demand and lower "
                                        "competition first. Arrows show the level; green is good for you, red "
                                        "is bad. Missing means competitors use it and you don't; In listing "
                                        "means it's already in your title or subtitle. Heuristic, not a "
                                        "ranking prediction."),
                         priorities));
    list->addSpacing(Theme::metrics().spacing.s);
    auto *ideas = new HButton(QStringLiteral("See Title Ideas"), HButton::Kind::Ghost, priorities);
    ideas->setObjectName(QStringLiteral("seeTitleIdeas"));
    ideas->setControlSize(ControlSize::Small);
    // Connected to the store directly, since the view has nothing to update when the page changes.
    connect(ideas, &QAbstractButton::clicked, m_store, &KeywordOverlapStore::seeTitleIdeas);
    auto *ideasRow = new QHBoxLayout;
    ideasRow->addWidget(ideas);
    ideasRow->addStretch(1);
    list->addLayout(ideasRow);
    auto *priorityPanel = new Orvane::Panel(QStringLiteral("Word priorities"),
                                            new SourceTag(QStringLiteral("Candidates to test")), false,
                                            priorities, results);
    priorityPanel->setObjectName(QStringLiteral("wordPriorities"));
    layout->addWidget(priorityPanel);

    auto *byApp = new QWidget;
    auto *apps = new QVBoxLayout(byApp);
    apps->setContentsMargins(0, 0, 0, 0);
    apps->setSpacing(0);
    // One row per app, with icon, name and an optional tag on the left and its words on the right.
    // The row is a picture of the AppWords value and is not updated in place here.
    m_apps = std::make_unique<RowStack<AppWords>>(
        apps, [](const AppWords &words, QWidget *parent) -> QWidget * {
            const AppTerms &app = words.app;
            auto *row = new QWidget(parent);
            row->setObjectName(QStringLiteral("appTerms"));
            auto *cells = new QHBoxLayout(row);
            cells->setContentsMargins(0, Theme::metrics().spacing.ml, 0,
                                      Theme::metrics().spacing.ml);
            cells->setSpacing(Theme::metrics().spacing.xl);
            auto *who = new QWidget(row);
            // The name side is capped at 300 and the chips have the stretch, so extra width goes
            // to the words.
            who->setMaximumWidth(300);
            auto *whoRow = new QHBoxLayout(who);
            whoRow->setContentsMargins(0, 0, 0, 0);
            whoRow->setSpacing(Theme::metrics().spacing.ml);
            whoRow->addWidget(new AppIcon(app.icon, app.name, 32, who));
            auto *name =
                new ThemedLabel(app.name, Fonts::system(Theme::metrics().font.body, QFont::Medium),
                                Theme::foreground, who);
            // The label may become as narrow as 60, so the tooltip carries the full name.
            name->setToolTip(app.name);
            name->setMinimumWidth(60);
            whoRow->addWidget(name, 1);
            // Decided when the row is made. A change of the selected app reaches the row through
            // the flag in AppWords, which is part of its comparison.
            if (words.you)
                whoRow->addWidget(new SourceTag(QStringLiteral("You"), who));
            // Keeps icon and name at the top when the chips make the row taller.
            cells->addWidget(who, 0, Qt::AlignTop);
            cells->addWidget(new FlowChips(app.terms, true, row), 1);
            return row;
        },
        [](QWidget *parent) -> QWidget * { return divider(parent); }, RowStack<AppWords>::Separators::Between);
    auto *appsPanel = new Orvane::Panel(QStringLiteral("Keywords by app"), nullptr, false, byApp, results);
    appsPanel->setObjectName(QStringLiteral("keywordsByApp"));
    layout->addWidget(appsPanel);
    layout->addWidget(note(QStringLiteral("Word matches in public titles and subtitles. Demand and competition "
                                          "in the priorities above are estimates, not ranking results."),
                           results));
    return results;
}

void KeywordOverlapView::render()
{
    // Runs on every change, so the same error is posted repeatedly; its occurrence goes along with
    // the text. The retry holds the store weakly because it may be pressed after this view and its
    // store are gone.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
    const KeywordOverlapStore::Content content = m_store->content();
    // At most one of the three is visible. For Nothing all are hidden, which leaves the page blank
    // before the first load and after a first load that failed.
    m_placeholder->setVisible(content == KeywordOverlapStore::Content::Placeholder);
    m_needsMore->setVisible(content == KeywordOverlapStore::Content::NeedsMore);
    m_results->setVisible(content == KeywordOverlapStore::Content::Results);
    // While the results are hidden their widgets keep old values, and they are refilled before
    // they count again.
    if (content == KeywordOverlapStore::Content::Results)
        renderResults();
}

void KeywordOverlapView::renderResults()
{
    const std::optional<ComparisonSet> set = m_store->comparison();
    m_header->setVisible(set.has_value());
    // Empty stands for both no comparison set and a set without an explanation, so the code below
    // has one case to test.
    const QString explanation = set ? set->explanation().value_or(QString()) : QString();
    if (set) {
        m_strip->setApps(set->apps);
        m_headline->setText(m_store->comparisonHeadline().value_or(QString()));
    }
    // Replaces the banner only when needed, as this runs on each change. The second test catches a
    // banner whose presence disagrees with the text. At first there is no banner and the text is
    // empty: with no explanation both tests are false and nothing happens, while a first
    // explanation differs from the empty text and creates one.
    if (explanation != m_explanationText || !m_explanation != explanation.isEmpty()) {
        // Deleting a null pointer does nothing, so the first banner needs no special case.
        // Deleting a live one also takes it out of the holder's layout.
        delete m_explanation;
        m_explanation = nullptr;
        m_explanationText = explanation;
        if (!explanation.isEmpty()) {
            m_explanation = new NoticeBanner(Icon::InfoCircle, explanation, Theme::secondary, m_explanationHolder);
            m_explanation->setObjectName(QStringLiteral("explanation"));
            m_explanationHolder->layout()->addWidget(m_explanation);
        }
    }
    // Hides the empty holder, which would otherwise still cost the layout's spacing.
    m_explanationHolder->setVisible(m_explanation != nullptr);

    const QList<PriorityTerm> terms = m_store->priorities();
    m_noPriorities->setVisible(terms.isEmpty());
    QList<Priority> shown;
    // Cuts the list to the shown limit; the rest is only counted, in the line below the rows.
    const QList<PriorityTerm> first = terms.mid(0, KeywordOverlap::shownPriorities);
    for (int i = 0; i < first.size(); ++i)
        shown.append({i + 1, first[i]});
    m_priorities->set(shown);
    const std::optional<QString> more = terms.isEmpty() ? std::nullopt : m_store->moreLine();
    m_moreLine->setVisible(more.has_value());
    m_moreLine->setText(more.value_or(QString()));
    m_analyzing->setVisible(m_store->analyzing());
    // Any note is held back while a check runs, so the line and the note never appear together.
    const std::optional<QString> analysis = m_store->analyzing() ? std::nullopt : m_store->analysisNote();
    m_analysisNote->setVisible(analysis.has_value());
    m_analysisNote->setText(analysis.value_or(QString()));

    // The flag is worked out on every render from the current selection, not stored with the apps,
    // so it follows a change of app before new words arrive.
    QList<AppWords> apps;
    for (const AppTerms &app : m_store->apps())
        apps.append({app, m_store->isSelectedApp(app.id)});
    m_apps->set(apps);
}

} // namespace Orvane
