/*
 * Draws the recorded listing changes held by a timeline store, as full cards or as compact weekly
 * rows. The constructor builds the widgets once, and from then on each `changed()` of the store
 * leads to `render()`, which brings them in line with the store's present values. User input goes
 * the other way: filters, retry and "View app" call the store, and the redraw follows from its
 * signal. Showing the widget starts the store's loading and hiding it stops it. The placement of
 * blocks in the body layout and the list behind the cards must stay in step with what `build()`
 * and `render()` assume.
 */
#include "Competitors/CompetitorTimeline.h"

#include "Competitors/CompetitorEventCard.h"
#include "Competitors/CompetitorTimelineStore.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HDropdown.h"
#include "Kit/LazyColumn.h"
#include "Kit/LoadFailed.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Rules/CompetitorText.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace Orvane {

namespace {

// One title for the failure block in `build()` and `render()`; the texts compared there differ by
// the error alone.
const QString failureTitle = QStringLiteral("Couldn’t load change history");

// The guarded pointer is a by-value parameter, so it lives in the coroutine's frame and not in the
// button's lambda. With the state gone the task finishes without doing anything.
QCoro::Task<> syncThrough(QPointer<AppState> state)
{
    if (state)
        co_await state->sync().syncNow();
}

// The event's identity as the number it is written from (the id, else the app id, else 0): the
// same events match as by their identity's text, without making a text for each of thousands.
std::int64_t identityNumber(const CompetitorsAPI::CompetitorChange &event)
{
    // An event with id 7 gives 7, one without an id but with app 42 gives 42, and one with neither
    // gives 0. Events without an id that belong to one app therefore count as the same event.
    return event.id.value_or(event.appID.value_or(0));
}

// The retry action for the failure block. It holds the store weakly, since a widget may call it
// after the store has gone.
std::function<void()> reloadOf(CompetitorTimelineStore *store)
{
    return [store = QPointer<CompetitorTimelineStore>(store)] {
        if (store)
            store->reload();
    };
}

} // namespace

CompetitorTimeline::CompetitorTimeline(AppState &state, std::optional<std::int64_t> appID, bool weekly,
                                       QWidget *parent)
    : CompetitorTimeline(state, new CompetitorTimelineStore(state, appID, weekly), parent)
{
}

CompetitorTimeline::CompetitorTimeline(AppState &state, CompetitorTimelineStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store), m_banner(std::make_unique<ErrorBanner>(ErrorWording::Reading))
{
    // The widget takes ownership here whichever constructor was used, so a store handed in by a
    // caller is deleted with the timeline.
    m_store->setParent(this);
    // The widgets must exist before the first `render()`, which uses the placeholder, failure,
    // empty note and limit note without checking them for null.
    build();
    connect(m_store, &CompetitorStore::changed, this, &CompetitorTimeline::render);
    render();
}

// Defined here because the header only forward-declares `ErrorBanner`, and the `unique_ptr` needs
// the complete type to delete it.
CompetitorTimeline::~CompetitorTimeline() = default;

// Weekly mode and the presence of the app filter are read once here, as both are fixed for a
// store's lifetime. Pointers left null for absent controls are what `render()` tests later.
void CompetitorTimeline::build()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Panel::spacing);

    if (!m_store->weekly()) {
        auto *filters = new QHBoxLayout;
        filters->setSpacing(Theme::metrics().spacing.ml);
        if (m_store->offersAppFilter()) {
            // Starts without options; `render()` fills them from the store's watched apps.
            m_appFilter = new HDropdown(QStringLiteral("App"), {}, QStringLiteral("All tracked apps"));
            connect(m_appFilter, &HDropdown::activated, this,
                    [this](const QVariant &value) { m_store->setSelectedApp(value.toLongLong()); });
            filters->addWidget(m_appFilter);
        }
        // The first option carries the null string, the same value the store's field starts with,
        // so no field is filtered until the user picks one.
        QList<HOption> fields{{QVariant(QString()), QStringLiteral("All fields"), std::nullopt}};
        for (const QString &key : CompetitorTimelineStore::fields())
            fields.append({QVariant(key), CompetitorText::fieldLabel(key), std::nullopt});
        m_fieldFilter = new HDropdown(QStringLiteral("Field"), fields, QStringLiteral("All fields"));
        m_fieldFilter->setSelection(QVariant(QString()));
        connect(m_fieldFilter, &HDropdown::activated, this,
                [this](const QVariant &value) { m_store->setField(value.toString()); });
        filters->addWidget(m_fieldFilter);
        filters->addStretch();
        m_sync = new AsyncButton(QStringLiteral("Sync Now"),
                                 [state = m_state] { return syncThrough(state); });
        filters->addWidget(m_sync);
        column->addLayout(filters);
    }

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(m_store->weekly() ? Theme::metrics().spacing.m : Panel::spacing);
    column->addWidget(m_body);

    SkeletonRows::Options options;
    options.count = 3;
    options.icon = true;
    options.columns = 2;
    options.label = QStringLiteral("Loading change history");
    m_placeholder = new SkeletonRows(options);
    // Describes the block made on the next line from the same arguments, so `render()` can tell
    // whether a new failure would read differently.
    m_failureText = LoadFailed::text(failureTitle, std::nullopt, ErrorWording::Reading);
    m_failure = new LoadFailed(failureTitle, std::nullopt, reloadOf(m_store), nullptr, ErrorWording::Reading);
    m_empty = new ThemedLabel(
        QStringLiteral("No listing changes recorded. Sync again after a competitor changes its listing."),
        Fonts::system(Theme::metrics().font.body), Theme::secondary);
    m_empty->setWordWrap(true);
    m_limitNote = new ThemedLabel(
        QStringLiteral("Showing the latest 500 events. Filter by app or field for more focused history."),
        Fonts::system(Theme::metrics().font.caption), Theme::muted);
    // The order fixes the layout indexes: placeholder 0, failure 1, empty note 2, limit note 3.
    // All start hidden, and `render()` decides which to show.
    for (QWidget *block : {static_cast<QWidget *>(m_placeholder), static_cast<QWidget *>(m_failure),
                           static_cast<QWidget *>(m_empty), static_cast<QWidget *>(m_limitNote)}) {
        block->hide();
        m_bodyLayout->addWidget(block);
    }
    // The events go between the empty note and the limit note.
    using Event = CompetitorsAPI::CompetitorChange;
    if (m_store->weekly()) {
        m_events = std::make_unique<RowStack<Event>>(
            m_bodyLayout, [this](const Event &event, QWidget *) { return weeklyRow(event); },
            [](QWidget *parent) { return new SettingDivider(parent); }, RowStack<Event>::Separators::After, 3);
    } else {
        // Both callbacks look the event up in `m_shown` by row, so that list must already hold the
        // new events whenever the column is given its rows.
        m_column = new LazyColumn(
            [this](int row, QWidget *parent) { return new CompetitorEventCard(m_shown[row], parent); },
            [this](int row, int width) { return CompetitorEventCard::estimatedHeight(m_shown[row], width); },
            Panel::spacing);
        m_column->hide();
        // Index 3 is the limit note's place at this moment; the insertion moves the note to 4,
        // below the events. Another block added to the list above would need this number changed
        // too.
        m_bodyLayout->insertWidget(3, m_column);
    }

    m_panel = new Panel(m_store->weekly() ? QStringLiteral("Competitor changes this week")
                                          : QStringLiteral("Listing change timeline"),
                        nullptr, false, content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    outer->addStretch();
}

// A full pass over the store's values, fit to run at any time and any number of times. It makes
// new widgets just where content differs, which keeps scroll content and expanded cards steady
// over repeated signals.
void CompetitorTimeline::render()
{
    const CompetitorTimelineStore &store = *m_store;
    if (m_appFilter) {
        // Id 0 stands for all apps, matching the store's initial selection.
        QList<HOption> options{{QVariant::fromValue(qint64(0)), QStringLiteral("All tracked apps"), std::nullopt}};
        for (const CompetitorTimelineStore::AppOption &app : store.apps())
            options.append({QVariant::fromValue(qint64(app.id)), app.label, std::nullopt});
        // An unchanged watch list leaves the dropdown's options alone, so a redraw for another
        // reason does not rebuild them.
        if (options != m_appFilter->options())
            m_appFilter->setOptions(options);
        m_appFilter->setSelection(QVariant::fromValue(qint64(store.selectedApp())));
    }
    if (m_fieldFilter)
        m_fieldFilter->setSelection(QVariant(store.field()));
    // Kept current because the store signals a change on every sync status change, even when
    // nothing is reloaded.
    if (m_sync)
        m_sync->setEnabled(!(m_state && m_state->sync().syncing()));

    // An error and events can be present together, for example when a reload fails over rows
    // loaded earlier. The body then keeps showing the events, and this banner is what tells of the
    // failure.
    if (const std::optional<ScreenError> &error = store.error())
        m_banner->post(error->text, error->occurrence, [store = QPointer<CompetitorTimelineStore>(m_store)] {
            if (store)
                store->reload();
        });
    else
        m_banner = std::make_unique<ErrorBanner>(ErrorWording::Reading); // a later failure is news again

    const CompetitorTimelineStore::Body body = store.body();
    if (body == CompetitorTimelineStore::Body::Failure) {
        const LoadFailed::Text text = LoadFailed::text(failureTitle, errorText(store.error()), ErrorWording::Reading);
        if (text != m_failureText) {
            auto *failure = new LoadFailed(failureTitle, errorText(store.error()), reloadOf(m_store), nullptr, ErrorWording::Reading);
            // `replaceWidget` hands back the old layout item, which the caller must delete, and
            // leaves the old widget alive. Hence the two deletes: one for the item, one for the
            // widget.
            delete m_bodyLayout->replaceWidget(m_failure, failure);
            delete m_failure;
            m_failure = failure;
            m_failureText = text;
        }
    }
    QList<CompetitorTimelineStore::Event> events;
    if (body == CompetitorTimelineStore::Body::Events) {
        // Events sharing an identity share one card, as rows of one id do.
        QSet<std::int64_t> seen;
        const QList<CompetitorTimelineStore::Event> &all = store.events();
        // The first pass only counts distinct identities. For ids 7, 9, 7 the set has 2 entries
        // against 3 events, so the second pass builds a shorter list; without duplicates the
        // store's list is shared as it is. Weekly mode shows its few events unfiltered.
        if (!store.weekly()) {
            seen.reserve(all.size());
            for (const CompetitorTimelineStore::Event &event : all)
                seen.insert(identityNumber(event));
        }
        if (store.weekly() || seen.size() == all.size()) {
            events = all; // shared: nothing to drop
        } else {
            events.reserve(seen.size());
            seen.clear();
            for (const CompetitorTimelineStore::Event &event : all) {
                // The set grows only at the first event of an identity, so that one is kept and
                // later ones are dropped, with the order preserved.
                const qsizetype before = seen.size();
                seen.insert(identityNumber(event));
                if (seen.size() != before)
                    events.append(event);
            }
        }
    }
    // Not disabled meanwhile: a disabled layout would keep the items of the widgets the
    // stack deletes. The insertions only ask for one later layout pass.
    m_placeholder->setVisible(body == CompetitorTimelineStore::Body::Placeholder);
    m_failure->setVisible(body == CompetitorTimelineStore::Body::Failure);
    m_empty->setVisible(body == CompetitorTimelineStore::Body::Empty);
    if (m_events) {
        m_events->set(events);
    } else {
        // A card stays with an event still shown unchanged, wherever it moved.
        QHash<std::int64_t, int> before;
        // Maps each event on screen to its old row, so the lookup for every new row needs no
        // search through the old list.
        before.reserve(m_shown.size());
        for (int i = 0; i < m_shown.size(); ++i)
            before.insert(identityNumber(m_shown[i]), i);
        // `m_shown` must change before `setRows`, as the column's callbacks read it; the old list
        // is kept aside for the comparison below.
        const QList<CompetitorTimelineStore::Event> previous = std::exchange(m_shown, events);
        m_column->setVisible(!events.isEmpty());
        LazyColumn::Previous kept;
        if (!before.isEmpty()) {
            // Answers which old row a new row may take its card from, or -1 for a new card. From
            // A, B to C, A, B the answers are -1, 0, 1. An event with a known identity but changed
            // content also gives -1, so its card is made afresh. The lambda refers to locals of
            // this call and must not be used after `render()` returns.
            kept = [&](int row) {
                const int at = before.value(identityNumber(events[row]), -1);
                return at >= 0 && previous[at] == events[row] ? at : -1;
            };
        }
        m_column->setRows(int(events.size()), kept);
    }
    // The limit is judged by the store's own list, before duplicates were dropped, so 500 received
    // events show the note even if fewer cards appear.
    m_limitNote->setVisible(body == CompetitorTimelineStore::Body::Events && store.showsLimitNote());
    // Lays the body out now instead of at a later event, after blocks were shown, hidden or
    // replaced.
    m_bodyLayout->activate();
}

// Returned without a parent, for the row stack to place. A missing name reads "App" and a missing
// field a dash, so the title always has both halves.
QWidget *CompetitorTimeline::weeklyRow(const CompetitorsAPI::CompetitorChange &event)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Theme::metrics().spacing.ml);
    line->addWidget(new AppIcon(event.icon, event.name.value_or(QString()), 32), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.tight);
    auto *title = new ThemedLabel(
        event.name.value_or(QStringLiteral("App")) + QStringLiteral(" · ") +
            (event.field ? CompetitorText::fieldLabel(*event.field) : QStringLiteral("—")),
        Fonts::system(Theme::metrics().font.footnote, QFont::Medium), Theme::foreground);
    title->setMaximumLines(1);
    texts->addWidget(title);
    texts->addWidget(new ThemedLabel(CompetitorText::dayText(event.ts),
                                     Fonts::system(Theme::metrics().font.footnote), Theme::muted));
    line->addLayout(texts, 1);
    auto *view = new HButton(QStringLiteral("View app"), HButton::Kind::Ghost);
    view->setControlSize(ControlSize::Small);
    view->setObjectName(QStringLiteral("viewApp"));
    // The event is copied into the lambda because the list it came from may be replaced while the
    // row is still on screen.
    connect(view, &QAbstractButton::clicked, this, [store = QPointer<CompetitorTimelineStore>(m_store), event] {
        if (store)
            store->viewApp(event);
    });
    line->addWidget(view, 0, Qt::AlignTop);
    return row;
}

QList<CompetitorEventCard *> CompetitorTimeline::cards() const
{
    QList<CompetitorEventCard *> shown;
    if (m_column) {
        // The cast needs no check, as the column's factory in `build()` makes nothing but
        // `CompetitorEventCard`.
        for (QWidget *made : m_column->madeWidgets())
            shown.append(static_cast<CompetitorEventCard *>(made));
        return shown;
    }
    for (int i = 0; i < m_bodyLayout->count(); ++i) {
        // Spacers and nested layouts have no widget; `qobject_cast` passes that null on, so they
        // are skipped like widgets of other types.
        if (auto *card = qobject_cast<CompetitorEventCard *>(m_bodyLayout->itemAt(i)->widget()))
            shown.append(card);
    }
    return shown;
}

QList<QAbstractButton *> CompetitorTimeline::viewButtons() const
{
    // Matches the object name given in `weeklyRow()`, at any depth; the two strings must stay
    // equal.
    return m_body->findChildren<QAbstractButton *>(QStringLiteral("viewApp"));
}

void CompetitorTimeline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window.
    // Ignoring them avoids a new load each time; a show from within the application starts one.
    if (!event->spontaneous())
        m_store->start();
}

void CompetitorTimeline::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stopping drops a running load but keeps the events already received, so they are there at
    // once on the next show.
    if (!event->spontaneous())
        m_store->stop();
}

} // namespace Orvane
