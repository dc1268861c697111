/*
 * Shows the store's candidates as rows in a panel and turns clicks on them into store calls. The
 * constructor builds the fixed parts, connects the store's change signal and renders once;
 * render() then reads the store afresh on each change and keeps what it can of the widgets already
 * there. Show and hide events start and stop the loading. An action such as Track goes from a
 * row's button to the store, and its effect comes back here through the change signal. The
 * callbacks hold the store through a QPointer, because they may outlive it.
 */
#include "Competitors/NewCompetitorsCard.h"

#include "Competitors/ThreatScorePill.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/FlowChips.h"
#include "Kit/Fonts.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadFailed.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Rules/CompetitorText.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace Orvane {

namespace {

using Candidate = NewCompetitorsStore::Candidate;
using Action = NewCompetitorsStore::Action;

// The parameters are taken by value so that the coroutine's frame owns them. The action removes
// its candidate from the list, which can delete the row, its button and the button's lambda while
// the task still waits.
QCoro::Task<> actThrough(QPointer<NewCompetitorsStore> store, Candidate candidate, Action action)
{
    if (store)
        co_await store->act(std::move(candidate), action);
}

// Used both for the text that render() compares and for the widget itself, so the two stay in
// step.
const QString failureTitle = QStringLiteral("Couldn’t load new competitors");

// The returned function may be kept by a widget and called late; once the store is gone it does
// nothing.
std::function<void()> reloadOf(NewCompetitorsStore *store)
{
    return [guard = QPointer<NewCompetitorsStore>(store)] {
        if (guard)
            guard->reload();
    };
}

} // namespace

NewCompetitorsCard::NewCompetitorsCard(AppState &state, std::optional<NewCompetitorsStore::Preview> preview,
                                       QWidget *parent)
    : NewCompetitorsCard(new NewCompetitorsStore(state, std::move(preview)), parent)
{
}

// The card takes ownership of the store, including one passed in by a caller, who must not delete
// it separately.
NewCompetitorsCard::NewCompetitorsCard(NewCompetitorsStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_banner(std::make_unique<ErrorBanner>(ErrorWording::Reading))
{
    m_store->setParent(this);
    // Has to come before the connection and the first render, which use the widgets made here.
    build();
    connect(m_store, &CompetitorStore::changed, this, &NewCompetitorsCard::render);
    // A preview store fills itself in its constructor, before the connection exists, so its data
    // would not appear without this call.
    render();
}

// Defined here because the header only forward-declares ErrorBanner, and the unique_ptr needs the
// complete type to delete it.
NewCompetitorsCard::~NewCompetitorsCard() = default;

void NewCompetitorsCard::build()
{
    // Goes into the panel empty; render() puts the threshold tag in it.
    auto *slot = new QWidget;
    m_tagSlot = new QHBoxLayout(slot);
    m_tagSlot->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    SkeletonRows::Options options;
    options.count = 3;
    options.icon = true;
    options.columns = 2;
    options.label = QStringLiteral("Loading new competitors");
    m_placeholder = new SkeletonRows(options);
    // Must describe the same widget as the next line builds. render() compares against it to
    // decide whether the failure block can stay.
    m_failureText = LoadFailed::text(failureTitle, std::nullopt, ErrorWording::Reading);
    m_failure = new LoadFailed(failureTitle, std::nullopt, reloadOf(m_store), nullptr, ErrorWording::Reading);
    m_empty = new InlineEmpty(Icon::Binoculars, QStringLiteral("No new competitors"),
                              QStringLiteral("Apps that start ranking for your keywords, enter your charts or "
                                             "show up as similar appear here after a sync."),
                              Theme::cyan);
    // All three blocks stay in the layout for the card's lifetime, and render() shows at most one
    // of them.
    for (QWidget *block : {static_cast<QWidget *>(m_placeholder), static_cast<QWidget *>(m_failure),
                           static_cast<QWidget *>(m_empty)}) {
        block->hide();
        m_bodyLayout->addWidget(block);
    }
    m_rows = std::make_unique<RowStack<Shown>>(
        m_bodyLayout, [this](const Shown &shown, QWidget *) { return makeRow(shown.candidate); },
        [](QWidget *parent) { return new SettingDivider(parent); }, RowStack<Shown>::Separators::Between, 3);
    m_panel = new Panel(QStringLiteral("New competitors"), slot, false, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    // Takes up spare height, so the panel stays at the top instead of being stretched.
    outer->addStretch();
}

void NewCompetitorsCard::render()
{
    const NewCompetitorsStore &store = *m_store;
    // The remembered threshold starts out empty and so differs from any number, which makes the
    // first pass create the tag. Later passes replace it only on a change, say from 60 to 75.
    if (m_shownThreshold != store.threshold()) {
        delete m_tag;
        m_tag = new SourceTag(QStringLiteral("Alerts at score %1+").arg(store.threshold()));
        m_tagSlot->addWidget(m_tag);
        m_shownThreshold = store.threshold();
        // The pills are coloured against the threshold: the rows are drawn anew.
        m_rows->set({});
    }

    const QPointer<NewCompetitorsStore> guard(m_store);
    // Errors are posted whatever the body is. When a reload fails with candidates already listed,
    // the body remains Candidates and the rows stay, so the failure block is not shown and the
    // banner is what reports it. Once there is no error, a new banner object replaces the one that
    // posted.
    if (const std::optional<ScreenError> &error = store.error())
        m_banner->post(error->text, error->occurrence, [guard] {
            if (guard)
                guard->reload();
        });
    else
        m_banner = std::make_unique<ErrorBanner>(ErrorWording::Reading);

    const NewCompetitorsStore::Body body = store.body();
    if (body == NewCompetitorsStore::Body::Failure) {
        const LoadFailed::Text text = LoadFailed::text(failureTitle, errorText(store.error()), ErrorWording::Reading);
        // Renders also happen for reasons unrelated to the error, so an unchanged text keeps the
        // existing widget.
        if (text != m_failureText) {
            auto *failure = new LoadFailed(failureTitle, errorText(store.error()), reloadOf(m_store), nullptr, ErrorWording::Reading);
            // replaceWidget() puts the new block at the old one's position and hands back the old
            // layout item, which the caller has to delete. The old widget is not deleted with it
            // and needs its own delete.
            delete m_bodyLayout->replaceWidget(m_failure, failure);
            delete m_failure;
            m_failure = failure;
            m_failureText = text;
        }
    }
    // Rows are matched by identity, so a repeated identity is dropped here: a, b, a, c, d gives
    // four rows, not five. The loop below also needs one widget for each entry, in the same order.
    QList<Shown> shown;
    if (body == NewCompetitorsStore::Body::Candidates) {
        for (const Candidate &candidate : store.visibleCandidates()) {
            if (!shown.contains(Shown{candidate}))
                shown.append(Shown{candidate});
        }
    }
    // Not disabled meanwhile: a disabled layout would keep the items of the widgets the
    // stack deletes.
    m_placeholder->setVisible(body == NewCompetitorsStore::Body::Placeholder);
    m_failure->setVisible(body == NewCompetitorsStore::Body::Failure);
    m_empty->setVisible(body == NewCompetitorsStore::Body::Empty);
    // Calls makeRow() for new entries, which registers their Track buttons in m_tracks; the loop
    // below looks them up and must therefore come after.
    m_rows->set(shown);
    const QList<QWidget *> widgets = m_rows->widgets();
    // Rebuilt from the rows now present, so that m_tracks drops the pointers to rows the stack has
    // deleted.
    QHash<QWidget *, AsyncButton *> tracks;
    for (int i = 0; i < widgets.size(); ++i) {
        AsyncButton *track = m_tracks.value(widgets[i]);
        tracks.insert(widgets[i], track);
        const std::optional<std::int64_t> appID = shown[i].candidate.appID;
        // The id is tested first because two empty optionals compare equal: with nothing busy, a
        // candidate without an id would otherwise appear to be loading.
        track->setLoading(appID && store.busy() == appID);
    }
    m_tracks = tracks;
    // Applies the new layout at once instead of waiting for the event loop.
    m_bodyLayout->activate();
}

QWidget *NewCompetitorsCard::makeRow(const Candidate &candidate)
{
    auto *widget = new QWidget;
    // rows() recognises candidate rows by this name.
    widget->setObjectName(QStringLiteral("candidateRow"));
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
    column->setSpacing(Theme::metrics().spacing.s);

    const std::int64_t appID = candidate.appID.value_or(0);
    // Without a name the id stands in, as in "App 42"; with neither it reads "App 0".
    const QString name = candidate.name.value_or(QStringLiteral("App %1").arg(appID));
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::metrics().spacing.ml);
    top->addWidget(new AppIcon(candidate.icon, name, 32), 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    details->setSpacing(Theme::metrics().spacing.xs);
    auto *titleLine = new QHBoxLayout;
    auto *title = new ThemedLabel(name, Fonts::system(Theme::metrics().font.body, QFont::DemiBold),
                                  Theme::foreground);
    title->setMaximumLines(1);
    // The title's own width is ignored, so a long name gives way to the score pill instead of
    // widening the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLine->addWidget(title, 1);
    titleLine->addWidget(new ThreatScorePill(candidate.score, m_store->threshold()));
    details->addLayout(titleLine);
    if (const QString &summary = candidate.summaryLine; !summary.isEmpty()) {
        auto *line = new ThemedLabel(summary, Fonts::system(Theme::metrics().font.footnote),
                                     Theme::secondary);
        line->setMaximumLines(2);
        line->setObjectName(QStringLiteral("summary"));
        details->addWidget(line);
    }
    QStringList chips;
    for (const QString &signal : candidate.signalKeys)
        chips.append(CompetitorText::signalLabel(signal));
    const bool generic = candidate.generic;
    // Has to be appended last, since the tooltip below is set on the last chip. It also means the
    // chip list is never empty when that tooltip is set.
    if (generic)
        chips.append(QStringLiteral("Large general app"));
    if (!chips.isEmpty()) {
        auto *flow = new FlowChips(chips);
        if (generic)
            flow->chips().constLast()->setToolTip(candidate.genericReason);
        details->addWidget(flow);
    }
    top->addLayout(details, 1);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(Theme::metrics().spacing.s);
    bottom->addWidget(
        new ThemedLabel(QStringLiteral("Since ") + CompetitorText::dayText(candidate.firstSeen),
                        Fonts::system(Theme::metrics().font.caption), Theme::muted));
    bottom->addStretch();
    // The lambdas below copy this guarded pointer and the candidate, because the reference passed
    // to makeRow() need not outlast the call.
    const QPointer<NewCompetitorsStore> store(m_store);
    auto *dismiss = new AsyncButton(
        QStringLiteral("Dismiss"), [store, candidate] { return actThrough(store, candidate, Action::Dismiss); },
        HButton::Kind::Ghost);
    dismiss->setControlSize(ControlSize::Small);
    dismiss->setToolTip(QStringLiteral("Never alert about this app again"));
    auto *view = new HButton(QStringLiteral("View App"), HButton::Kind::Ghost);
    view->setControlSize(ControlSize::Small);
    connect(view, &QAbstractButton::clicked, this, [store, candidate] {
        if (store)
            store->viewApp(candidate);
    });
    auto *track = new AsyncButton(
        QStringLiteral("Track"), [store, candidate] { return actThrough(store, candidate, Action::Watch); },
        HButton::Kind::Secondary);
    track->setControlSize(ControlSize::Small);
    track->setToolTip(QStringLiteral("Add to your tracked competitors"));
    bottom->addWidget(dismiss);
    bottom->addWidget(view);
    bottom->addWidget(track);
    column->addLayout(bottom);
    // render() finds the button through this entry to set its loading state.
    m_tracks.insert(widget, track);
    return widget;
}

// Walks the layout because m_tracks is a hash and has no order. Items without a widget, the fixed
// blocks and the dividers are passed over.
QList<QWidget *> NewCompetitorsCard::rows() const
{
    QList<QWidget *> shown;
    for (int i = 0; i < m_bodyLayout->count(); ++i) {
        QWidget *widget = m_bodyLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("candidateRow"))
            shown.append(widget);
    }
    return shown;
}

// Compares the button's text exactly, so a title changed in makeRow() must be changed at the
// callers too. Returns null when no button matches; the row itself must not be null.
QAbstractButton *NewCompetitorsCard::button(QWidget *row, const QString &title)
{
    for (QAbstractButton *button : row->findChildren<QAbstractButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

void NewCompetitorsCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They start no new load, just as minimising does not cancel one in hideEvent().
    if (!event->spontaneous())
        m_store->start();
}

void NewCompetitorsCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_store->stop();
}

} // namespace Orvane
