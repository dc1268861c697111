/*
 * Stacks a sync line with its button, a listing timeline and a rating growth panel for one app.
 * Two separate paths refresh it: the sync service's signal updates the line and the button, the
 * growth store's signal updates the panel. Showing the view starts the growth store and hiding it
 * stops the store. The app state is held weakly, so the sync parts check it before use.
 */
#include "Competitors/CompetitorChangesView.h"

#include "Competitors/CompetitorTimeline.h"
#include "Competitors/RatingGrowthStore.h"
#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Format.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace Orvane {

namespace {

// The pointer is a by-value parameter, so the coroutine's frame keeps its own copy and does not
// depend on the lambda or the view that started it. If the state is already gone, the task
// finishes at once without syncing.
QCoro::Task<> syncThrough(QPointer<AppState> state)
{
    if (state)
        co_await state->sync().syncNow();
}

} // namespace

QString CompetitorChangesView::syncLine(const std::optional<SyncSummary> &sync, const QDateTime &now)
{
    if (!sync)
        return QStringLiteral("Not synced yet");
    return QStringLiteral("Last sync ") + Format::relative(sync->date, now) + QStringLiteral(" · ")
           + Format::count(sync->appsChecked, QStringLiteral("app"), QStringLiteral("apps")) + QStringLiteral(", ")
           + Format::count(sync->keywordsChecked, QStringLiteral("keyword"), QStringLiteral("keywords"))
           + QStringLiteral(" checked");
}

CompetitorChangesView::CompetitorChangesView(AppState &state, std::int64_t appID, QWidget *parent)
    : CompetitorChangesView(state, new RatingGrowthStore(state, appID), parent)
{
}

// The public constructor taking an app ID ends up here too, with a store that has no parent yet;
// in both cases the view becomes the store's owner.
CompetitorChangesView::CompetitorChangesView(AppState &state, RatingGrowthStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store)
{
    m_store->setParent(this);
    // Taken from the store, so the timeline and the growth panel are about the same app.
    const std::int64_t appID = m_store->appID();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xl);
    column->addWidget(new ThemedLabel(
        QStringLiteral("History & growth"),
        Fonts::system(Theme::metrics().font.headline, QFont::DemiBold), Theme::foreground));
    auto *lead = new ThemedLabel(
        QStringLiteral("Listing changes and rating trends for your tracked competitors."),
        Fonts::system(Theme::metrics().font.footnote), Theme::secondary);
    lead->setWordWrap(true);
    column->addWidget(lead);

    auto *syncRow = new QHBoxLayout;
    m_syncLine =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote), Theme::secondary);
    syncRow->addWidget(m_syncLine, 1);
    m_sync = new AsyncButton(QStringLiteral("Sync Now"), [state = m_state] { return syncThrough(state); });
    syncRow->addWidget(m_sync);
    column->addLayout(syncRow);

    m_timeline = new CompetitorTimeline(state, appID, false);
    column->addWidget(m_timeline);

    // The panel's body holds the placeholder, the empty note, the hint and the signal rows side by
    // side in one layout; renderGrowth() decides which of them show.
    m_growth = new QWidget;
    auto *growth = new QVBoxLayout(m_growth);
    growth->setContentsMargins(0, 0, 0, 0);
    growth->setSpacing(0);
    SkeletonRows::Options options;
    options.count = 3;
    options.icon = true;
    options.columns = 2;
    options.label = QStringLiteral("Reading snapshots");
    m_growthLoading = new SkeletonRows(options, m_growth);
    growth->addWidget(m_growthLoading);
    auto *empty = new ThemedLabel(
        QStringLiteral("Sync this competitor on different days to see how fast its ratings grow."),
        Fonts::system(Theme::metrics().font.body), Theme::secondary, m_growth);
    empty->setWordWrap(true);
    m_growthEmpty = empty;
    growth->addWidget(m_growthEmpty);
    auto *hint = new ThemedLabel(
        QStringLiteral("Rating growth hints at download growth. Apple doesn't publish "
                       "downloads, so this is a signal, not a number."),
        Fonts::system(Theme::metrics().font.caption), Theme::muted, m_growth);
    hint->setWordWrap(true);
    hint->setContentsMargins(0, Theme::metrics().spacing.m, 0, 0);
    m_growthHint = hint;
    growth->addWidget(m_growthHint);
    // Has to exist before the first renderGrowth() at the end of this constructor, which hands it
    // the list.
    m_signalRows = std::make_unique<RowStack<RatingGrowthStore::Signal>>(
        growth, [](const RatingGrowthStore::Signal &signal, QWidget *parent) -> QWidget * {
            auto *row = new QWidget(parent);
            row->setObjectName(QStringLiteral("signalRow"));
            // rowTexts() casts this layout to QHBoxLayout and reads its direct items, so a row
            // must keep this layout type, and a new text widget must be of a kind that method
            // knows.
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, Theme::metrics().spacing.s, 0, Theme::metrics().spacing.s);
            line->setSpacing(Theme::metrics().spacing.m);
            line->addWidget(new AppNameCell(signal.name, std::nullopt, signal.icon, 24));
            line->addStretch();
            // The tag appears only along with a growth text, while chart hits are added in either
            // case. An accelerating signal with 3 appearances reads: name, "Accelerating", growth
            // text, "· 3 chart hits".
            if (signal.hasGrowth()) {
                if (signal.accelerating)
                    line->addWidget(new SourceTag(QStringLiteral("Accelerating")));
                line->addWidget(new ThemedLabel(signal.growthText(),
                                                Fonts::system(Theme::metrics().font.body),
                                                Theme::foreground));
            } else {
                line->addWidget(new ThemedLabel(QStringLiteral("Needs more syncs"),
                                                Fonts::system(Theme::metrics().font.body),
                                                Theme::muted));
            }
            if (signal.chartAppearances > 0)
                line->addWidget(
                    new ThemedLabel(QStringLiteral("· %1 chart hits").arg(signal.chartAppearances),
                                    Fonts::system(Theme::metrics().font.body), Theme::secondary));
            return row;
        },
        [](QWidget *parent) -> QWidget * { return new SettingDivider(parent); },
        RowStack<RatingGrowthStore::Signal>::Separators::After, 2);
    column->addWidget(new Panel(QStringLiteral("Rating growth"), new SourceTag(QStringLiteral("Over time")), false,
                                m_growth));
    column->addStretch();

    connect(&state.sync(), &SyncService::changed, this, &CompetitorChangesView::renderSync);
    connect(m_store, &CompetitorStore::changed, this, &CompetitorChangesView::renderGrowth);
    // Both parts are drawn once by hand, since their signals report only later changes.
    renderSync();
    renderGrowth();
}

void CompetitorChangesView::renderSync()
{
    // Once the state is gone, the last text and button status stay as they are.
    if (!m_state)
        return;
    m_syncLine->setText(syncLine(m_state->sync().lastSync(), QDateTime::currentDateTimeUtc()));
    // The flag belongs to the service, so a sync started elsewhere disables this button as well.
    m_sync->setEnabled(!m_state->sync().syncing());
}

void CompetitorChangesView::renderGrowth()
{
    const QList<RatingGrowthStore::Signal> &list = m_store->signalList();
    // Loading counts only while there is nothing to show. With 0 signals the placeholder shows
    // during the load and the note after it; with 2 signals a reload leaves the rows and the hint
    // in place.
    const bool loading = list.isEmpty() && m_store->loading();
    m_growthLoading->setVisible(loading);
    m_growthEmpty->setVisible(list.isEmpty() && !loading);
    m_growthHint->setVisible(!list.isEmpty());
    m_signalRows->set(list);
}

QList<QStringList> CompetitorChangesView::rowTexts() const
{
    QList<QStringList> rows;
    for (QWidget *row : m_signalRows->widgets()) {
        QStringList texts;
        auto *line = static_cast<QHBoxLayout *>(row->layout());
        for (int i = 0; i < line->count(); ++i) {
            // The stretch in a row is an item without a widget: the pointer is null, every cast
            // gives null and nothing is added.
            QWidget *widget = line->itemAt(i)->widget();
            if (auto *cell = qobject_cast<AppNameCell *>(widget))
                texts.append(cell->nameLabel()->text());
            else if (auto *tag = qobject_cast<SourceTag *>(widget))
                texts.append(tag->text());
            else if (auto *label = qobject_cast<QLabel *>(widget))
                texts.append(label->text());
        }
        rows.append(texts);
    }
    return rows;
}

void CompetitorChangesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        // The line holds a relative time that does not advance by itself, so it is written anew at
        // each show even when no sync has run.
        renderSync();
        m_store->start();
    }
}

void CompetitorChangesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising the window is spontaneous and leaves the store running; only a hide from within
    // the application stops it, matching the check in showEvent().
    if (!event->spontaneous())
        m_store->stop();
}

} // namespace Orvane
