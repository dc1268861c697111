#include "Competitors/KeywordOverlapView.h"

#include "Competitors/KeywordOverlap.h"
#include "Competitors/KeywordOverlapStore.h"
#include "Competitors/PriorityRow.h"
#include "Kit/AppIcon.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/FlowChips.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "AppWidgets/IconStrip.h"
#include "Kit/LayoutEmptying.h"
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

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Theme::shared().color(Theme::border).name()));
    return line;
}

ThemedLabel *note(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new ThemedLabel(text, Fonts::system(11), Theme::muted, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

KeywordOverlapView::KeywordOverlapView(AppState &state, QWidget *parent)
    : QScrollArea(parent), m_store(new KeywordOverlapStore(state, this))
{
    setObjectName(QStringLiteral("competitorsOverlap"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    setWidget(m_body);
    // On the page's own background.
    viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    connect(m_store, &KeywordOverlapStore::changed, this, &KeywordOverlapView::render);
    render();
}

void KeywordOverlapView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

void KeywordOverlapView::render()
{
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    emptyLayout(layout);
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });

    switch (m_store->content()) {
    case KeywordOverlapStore::Content::Placeholder: {
        layout->addWidget(new BotLoading(Bot::Watch, QStringLiteral("Reading titles and subtitles…"),
                                         BotMood::Thinking, m_body));
        layout->addWidget(new SkeletonPanel(3, m_body));
        SkeletonRows::Options options;
        options.count = 4;
        options.columns = 2;
        options.label = QStringLiteral("Reading titles and subtitles");
        layout->addWidget(new SkeletonRows(options, m_body));
        break;
    }
    case KeywordOverlapStore::Content::NeedsMore: {
        EmptyState::Content content;
        content.bot = Bot::Watch;
        content.symbol = Icon::Person2;
        content.title = QStringLiteral("Track at least one competitor");
        content.message = QStringLiteral("Overlap compares your title and subtitle with your competitors'.");
        auto *empty = new EmptyState(std::move(content), m_body);
        empty->setObjectName(QStringLiteral("emptyState"));
        layout->addWidget(empty);
        break;
    }
    case KeywordOverlapStore::Content::Results:
        renderResults(layout);
        break;
    case KeywordOverlapStore::Content::Nothing:
        break;
    }
    layout->addStretch(1);
}

void KeywordOverlapView::renderResults(QVBoxLayout *layout)
{
    if (const std::optional<ComparisonSet> set = m_store->comparison()) {
        auto *header = new QWidget(m_body);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new IconStrip(set->apps, header));
        auto *headline = new ThemedLabel(m_store->comparisonHeadline().value_or(QString()),
                                         Fonts::system(12, QFont::Medium), Theme::foreground, header);
        headline->setObjectName(QStringLiteral("comparisonHeadline"));
        row->addWidget(headline);
        row->addStretch(1);
        layout->addWidget(header);
        if (const std::optional<QString> explanation = set->explanation()) {
            auto *banner = new NoticeBanner(Icon::InfoCircle, *explanation, Theme::secondary, m_body);
            banner->setObjectName(QStringLiteral("explanation"));
            layout->addWidget(banner);
        }
    }

    auto *priorities = new QWidget;
    auto *list = new QVBoxLayout(priorities);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const QList<PriorityTerm> terms = m_store->priorities();
    if (terms.isEmpty()) {
        list->addWidget(new ThemedLabel(QStringLiteral("Nothing to prioritize yet."), Fonts::system(13),
                                        Theme::secondary, priorities));
    } else {
        const QList<PriorityTerm> shown = terms.mid(0, KeywordOverlap::shownPriorities);
        for (int i = 0; i < shown.size(); ++i) {
            if (i > 0)
                list->addWidget(divider(priorities));
            list->addWidget(new PriorityRow(i + 1, shown[i], priorities));
        }
        if (const std::optional<QString> more = m_store->moreLine())
            list->addWidget(note(*more, priorities, QStringLiteral("moreLine")));
    }
    list->addSpacing(8);
    if (m_store->analyzing()) {
        auto *checking = new LoadingLine(QStringLiteral("Checking search demand and competition…"), priorities);
        checking->setObjectName(QStringLiteral("analyzing"));
        list->addWidget(checking);
    } else if (const std::optional<QString> analysis = m_store->analysisNote()) {
        list->addWidget(note(*analysis, priorities, QStringLiteral("analysisNote")));
    }
    list->addSpacing(6);
    list->addWidget(note(QStringLiteral("Ordered by estimated opportunity: higher search demand and lower "
                                        "competition first. Arrows show the level; green is good for you, red "
                                        "is bad. Missing means competitors use it and you don't; In listing "
                                        "means it's already in your title or subtitle. Heuristic, not a "
                                        "ranking prediction."),
                         priorities));
    list->addSpacing(6);
    auto *ideas = new HButton(QStringLiteral("See Title Ideas"), HButton::Kind::Ghost, priorities);
    ideas->setObjectName(QStringLiteral("seeTitleIdeas"));
    ideas->setControlSize(ControlSize::Small);
    connect(ideas, &QAbstractButton::clicked, m_store, &KeywordOverlapStore::seeTitleIdeas);
    auto *ideasRow = new QHBoxLayout;
    ideasRow->addWidget(ideas);
    ideasRow->addStretch(1);
    list->addLayout(ideasRow);
    auto *priorityPanel = new Orvane::Panel(QStringLiteral("Word priorities"),
                                            new SourceTag(QStringLiteral("Candidates to test")), false,
                                            priorities, m_body);
    priorityPanel->setObjectName(QStringLiteral("wordPriorities"));
    layout->addWidget(priorityPanel);

    auto *byApp = new QWidget;
    auto *apps = new QVBoxLayout(byApp);
    apps->setContentsMargins(0, 0, 0, 0);
    apps->setSpacing(0);
    const QList<AppTerms> entries = m_store->apps();
    for (int i = 0; i < entries.size(); ++i) {
        const AppTerms &app = entries[i];
        if (i > 0)
            apps->addWidget(divider(byApp));
        auto *row = new QWidget(byApp);
        row->setObjectName(QStringLiteral("appTerms"));
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 10, 0, 10);
        cells->setSpacing(16);
        auto *who = new QWidget(row);
        who->setMaximumWidth(300);
        auto *whoRow = new QHBoxLayout(who);
        whoRow->setContentsMargins(0, 0, 0, 0);
        whoRow->setSpacing(10);
        whoRow->addWidget(new AppIcon(app.icon, app.name, 32, who));
        auto *name = new ThemedLabel(app.name, Fonts::system(13, QFont::Medium), Theme::foreground, who);
        name->setToolTip(app.name);
        name->setMinimumWidth(60);
        whoRow->addWidget(name, 1);
        if (m_store->isSelectedApp(app.id))
            whoRow->addWidget(new SourceTag(QStringLiteral("You"), who));
        cells->addWidget(who, 0, Qt::AlignTop);
        cells->addWidget(new FlowChips(app.terms, true, row), 1);
        apps->addWidget(row);
    }
    auto *appsPanel = new Orvane::Panel(QStringLiteral("Keywords by app"), nullptr, false, byApp, m_body);
    appsPanel->setObjectName(QStringLiteral("keywordsByApp"));
    layout->addWidget(appsPanel);
    layout->addWidget(note(QStringLiteral("Word matches in public titles and subtitles. Demand and competition "
                                          "in the priorities above are estimates, not ranking results."),
                           m_body));
}

} // namespace Orvane
