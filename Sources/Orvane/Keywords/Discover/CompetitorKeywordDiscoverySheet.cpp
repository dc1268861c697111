/*
 * Builds the dialog that lists discovered keywords and lets the user track them, and keeps its
 * widgets in step with a snapshot of the research store. Data goes one way: a Content arrives
 * through the constructor or setContent, the static rule functions turn it into pages, texts and
 * button looks, and render writes those to the widgets. Clicks leave through the Actions
 * callbacks, and their effect on the rows is seen once a new Content is set. The whole widget tree
 * must exist before the first render.
 */
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "AppWidgets/ViewParts.h"
#include "Kit/SelectionLook.h"
#include "Support/Format.h"

#include "Keywords/Discover/DiscoveryTableModel.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/SettingDivider.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/SymbolTile.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Support/Completion.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A task with no work in it, for a plain function that must return something awaitable when there
// is nothing to run.
QCoro::Task<> nothing()
{
    co_return;
}

// QString::number adds no group separators, so 12000 reads "12000" in every locale.
QString decimal(std::int64_t value)
{
    return QString::number(value);
}

// A missing rank becomes a dash, so it can't be mistaken for a real position.
QString rankText(const std::optional<std::int64_t> &rank)
{
    return rank ? decimal(*rank) : QStringLiteral("\u2014");
}

} // namespace

// MARK: Filling from the research store

CompetitorKeywordDiscoverySheet::Content
CompetitorKeywordDiscoverySheet::Content::of(const KeywordDiscoverStore &store)
{
    // Busy keywords are lower-cased here because trackButton looks them up by the lower-cased row
    // keyword; a mixed-case entry would never match and its row would show no spinner.
    QSet<QString> busy;
    for (const QString &keyword : store.trackingKeywords())
        busy.insert(keyword.toLower());
    // Filled by position in the order Content declares its fields. The tracked and busy sets have
    // the same type, so exchanging them would compile and mix up the button states.
    return {store.discoveryRows(), store.trackedSet(),     std::move(busy),
            store.discovering(),   store.discoveryError(), store.discoveryStatus(),
            store.discoveryCompetitors(), store.discoveryNote()};
}

CompetitorKeywordDiscoverySheet::Actions
CompetitorKeywordDiscoverySheet::Actions::of(KeywordDiscoverStore &store)
{
    // The callbacks hold a guarded pointer, so one called after the store is destroyed does
    // nothing instead of reaching a dead object.
    QPointer<KeywordDiscoverStore> owner(&store);
    Actions actions;
    actions.onTrack = [owner](QString keyword) {
        if (!owner)
            return;
        QStringList one{std::move(keyword)};
        owner->trackDiscoveredKeywords(std::move(one));
    };
    // Not a coroutine itself: the lambda may be gone before the run ends.
    actions.onTrackAll = [owner]() -> QCoro::Task<> {
        // A finished task lets the awaiting side end normally when the store is gone.
        if (!owner)
            return nothing();
        // The untracked keywords are gathered when the action runs, not when it is made, so
        // keywords tracked in the meantime are judged by the store's state at that moment.
        return ViewParts::awaited(owner->trackDiscoveredKeywords(owner->untrackedDiscoveryKeywords()));
    };
    actions.onClose = [owner] {
        if (owner)
            owner->setDiscoveryPresented(false);
    };
    actions.onFindCompetitors = [owner] {
        if (owner)
            owner->findCompetitorsInChat();
    };
    return actions;
}

// MARK: Rules

CompetitorKeywordDiscoverySheet::Shows
CompetitorKeywordDiscoverySheet::shows(const Content &content)
{
    // Loading is tested first, so a search in progress hides rows still held from before.
    if (content.isLoading)
        return Shows::Loading;
    return content.rows.isEmpty() ? Shows::Empty : Shows::Rows;
}

qsizetype CompetitorKeywordDiscoverySheet::trackableCount(const Content &content)
{
    // Counts rows, not distinct keywords. With rows "Cat" and "Dog" and a tracked set of "cat",
    // the result is 1.
    return std::count_if(content.rows.cbegin(), content.rows.cend(), [&](const DiscoveryRow &row) {
        return !content.tracked.contains(row.keyword.toLower());
    });
}

CompetitorKeywordDiscoverySheet::HeaderButton
CompetitorKeywordDiscoverySheet::headerButton(const Content &content, bool watchingAll)
{
    // Five rows with two tracked leave three trackable, giving "Track All" with a plus; with all
    // five tracked the title is "All tracked" with a checkmark and the button is disabled.
    const qsizetype trackable = trackableCount(content);
    HeaderButton button;
    button.shown = !content.rows.isEmpty();
    button.title = trackable > 0 ? QStringLiteral("Track All") : QStringLiteral("All tracked");
    button.symbol = trackable > 0 ? Icon::Plus : Icon::Checkmark;
    // One keyword being added from its own row is enough to disable the button, so a Track All run
    // can't be started from here on top of it. The sheet's own flag covers the time in which its
    // run has not yet shown up in the busy set.
    button.enabled =
        !content.isLoading && trackable > 0 && !watchingAll && content.busyKeywords.isEmpty();
    button.loading = watchingAll;
    return button;
}

CompetitorKeywordDiscoverySheet::TrackButton
CompetitorKeywordDiscoverySheet::trackButton(const QString &keyword, const Content &content)
{
    const QString key = keyword.toLower();
    const bool tracked = content.tracked.contains(key);
    TrackButton button;
    button.kind = tracked ? HButtonStyle::Kind::Ghost : HButtonStyle::Kind::Secondary;
    // The spinner belongs to the busy keyword alone, while a busy keyword anywhere disables the
    // Track button of every row.
    button.spinner = content.busyKeywords.contains(key);
    button.title = tracked ? QStringLiteral("Tracking") : QStringLiteral("Track");
    button.symbol = tracked ? Icon::Checkmark : Icon::Plus;
    button.enabled = !tracked && content.busyKeywords.isEmpty();
    return button;
}

CompetitorKeywordDiscoverySheet::EmptyTexts
CompetitorKeywordDiscoverySheet::emptyTexts(const Content &content)
{
    // An error takes precedence over the empty message, so a failed search is not presented as one
    // that found nothing.
    if (content.error)
        return {Icon::ExclamationmarkTriangle, QStringLiteral("Couldn\u2019t find keyword ideas"),
                *content.error};
    return {Icon::TextMagnifyingglass, QStringLiteral("No keyword ideas found"),
            content.emptyMessage.value_or(QStringLiteral("Add competitor apps and try again."))};
}

bool CompetitorKeywordDiscoverySheet::offersFindCompetitors(const Content &content, bool hasAction)
{
    // After an error the offer is withheld even if the action exists, since the empty page then
    // reports the failure.
    return !content.error && hasAction;
}

CompetitorKeywordDiscoverySheet::RowTexts
CompetitorKeywordDiscoverySheet::rowTexts(const DiscoveryRow &row, std::int64_t competitors)
{
    // Ranked of those checked: the listings mentioning a term are another count, and a
    // competitor can rank for a term its listing never names.
    const QString ranked = competitors > 0
                               ? decimal(row.found) + QStringLiteral(" of ") + decimal(competitors)
                               : decimal(row.found);
    return {decimal(row.score), ranked, rankText(row.bestPosition), rankText(row.ownPosition)};
}

QString CompetitorKeywordDiscoverySheet::countText(qsizetype rows)
{
    return Format::count(rows, QStringLiteral("idea"), QStringLiteral("ideas"));
}

// MARK: The sheet

CompetitorKeywordDiscoverySheet::CompetitorKeywordDiscoverySheet(Content content, Actions actions,
                                                                 ErrorToastCenter &toasts,
                                                                 QWidget *parent)
    : QDialog(parent), m_content(std::move(content)), m_actions(std::move(actions)),
      m_banner(toasts, ErrorWording::Reading)
{
    // Widgets that depend on content are created here with blank or provisional texts; the render
    // call at the end gives them their real state.
    setWindowTitle(QStringLiteral("Competitor keyword ideas"));
    // Window modality blocks the parent window and its ancestors, not the application's other
    // windows.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(idealWidth, idealHeight);
    Theme::repaintOnChange(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xl);
    header->setSpacing(Theme::metrics().spacing.l);
    header->addWidget(new SymbolTile(Icon::SparkleMagnifyingglass, Theme::accent,
                                     {.edge = 38,
                                      .radius = Theme::metrics().radius.symbol,
                                      .extent = 18,
                                      .weight = Icons::Weight::Medium,
                                      .fillOpacity = 0.12},
                                     this),
                      0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(Theme::metrics().spacing.tight);
    titles->addWidget(new ThemedLabel(
        QStringLiteral("Competitor keyword ideas"),
        Fonts::system(Theme::metrics().font.headline, QFont::DemiBold), Theme::foreground, this));
    titles->addWidget(
        new ThemedLabel(QStringLiteral("Listing phrase opportunities ranked by search signals"),
                        Fonts::system(Theme::metrics().font.footnote), Theme::secondary, this));
    m_note = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption), Theme::muted, this);
    m_note->setWordWrap(true);
    // Hidden so that an absent note takes no room under the title; render shows it when the
    // content has one.
    m_note->hide();
    titles->addWidget(m_note);
    header->addLayout(titles);
    header->addStretch(1);
    // The button is given a function that returns the task, so it can follow the run to its end.
    m_trackAll = new AsyncButton(
        QStringLiteral("Track All"), [this] { return trackAll(); }, HButton::Kind::Primary, this);
    header->addWidget(m_trackAll, 0, Qt::AlignVCenter);
    m_close = new HButton(Icon::Xmark, HButton::Kind::Icon, this);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    // Goes through reject, so this button runs the close action in the same way as Escape does.
    connect(m_close, &QAbstractButton::clicked, this, &CompetitorKeywordDiscoverySheet::reject);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new SettingDivider(this));

    // Content, one page per state.
    auto *pages = new QWidget(this);
    // Shows one page at a time. Render picks pages by widget pointer, so the order in which they
    // are added doesn't matter.
    m_pages = new QStackedLayout(pages);

    m_loadingPage = new QWidget(pages);
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->setSpacing(Theme::metrics().spacing.l);
    loading->addStretch(1);
    m_spinner = new Spinner(m_loadingPage);
    m_spinner->setExtent(Spinner::regularExtent);
    loading->addWidget(m_spinner, 0, Qt::AlignHCenter);
    loading->addWidget(new ThemedLabel(QStringLiteral("Finding keyword ideas\u2026"),
                                       Fonts::system(Theme::metrics().font.body, QFont::Medium),
                                       Theme::secondary, m_loadingPage),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_pages->addWidget(m_loadingPage);

    m_rowsPage = new QWidget(pages);
    auto *rows = new QVBoxLayout(m_rowsPage);
    rows->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.m,
                             Theme::metrics().spacing.xl, Theme::metrics().spacing.l);
    rows->setSpacing(0);
    m_model = new DiscoveryTableModel(this);
    m_table = new QTableView(m_rowsPage);
    useSoftSelection(m_table);
    m_table->setObjectName(QStringLiteral("discoveryTable"));
    m_table->setModel(m_model);
    // The cells can't be selected, edited or focused; the controls to use are the buttons placed
    // in the Track column.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setAlternatingRowColors(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(DiscoveryTableModel::rowHeight);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setFixedHeight(DiscoveryTableModel::headerHeight);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    // Adds up the columns that don't stretch, to find the narrowest width at which the table still
    // works: fixed columns of 80 and 100 would give 180 plus the keyword column's minimum.
    int fixedWidths = 0;
    for (int index = 0; index < DiscoveryTableModel::ColumnCount; ++index) {
        const DiscoveryTableModel::ColumnSpec &spec = DiscoveryTableModel::column(index);
        columns->setSectionResizeMode(index,
                                      spec.flexible ? QHeaderView::Stretch : QHeaderView::Fixed);
        // The width matters for the fixed columns; a stretched section is sized by the header from
        // the space left over.
        m_table->setColumnWidth(index, spec.width);
        if (!spec.flexible)
            fixedWidths += spec.width;
    }
    m_table->setMinimumWidth(fixedWidths + DiscoveryTableModel::keywordMinimumWidth);
    // The cells' colours are read from the theme as they are drawn.
    Theme::repaintOnChange(m_table->viewport());
    rows->addWidget(m_table);
    m_pages->addWidget(m_rowsPage);

    m_emptyPage = new QWidget(pages);
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl,
                              Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl);
    empty->setSpacing(Theme::metrics().spacing.l);
    empty->addStretch(1);
    auto *emptyState = new QVBoxLayout;
    emptyState->setSpacing(Theme::metrics().spacing.m);
    m_emptySymbol = new SymbolView(Icon::TextMagnifyingglass, 25, Theme::muted, m_emptyPage);
    emptyState->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new ThemedLabel(
        QString(), Fonts::system(Theme::metrics().font.subheadline, QFont::DemiBold),
        Theme::foreground, m_emptyPage);
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyState->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyDetail = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                                    Theme::secondary, m_emptyPage);
    m_emptyDetail->setAlignment(Qt::AlignHCenter);
    m_emptyDetail->setWordWrap(true);
    // Centred lines in a column as wide as the longest allowed: the same look as a narrower
    // label, and a width the wrapping can be measured against.
    m_emptyDetail->setFixedWidth(emptyDetailWidth);
    emptyState->addWidget(m_emptyDetail, 0, Qt::AlignHCenter);
    empty->addLayout(emptyState);
    m_findCompetitors = new HButton(QStringLiteral("Find competitors with AI"),
                                    HButton::Kind::Primary, m_emptyPage);
    m_findCompetitors->setSymbol(Icon::Sparkles);
    m_findCompetitors->setControlSize(ControlSize::Large);
    // The callback is looked up at the click, and the connection ends with the sheet because the
    // sheet is its context object.
    connect(m_findCompetitors, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onFindCompetitors)
            m_actions.onFindCompetitors();
    });
    auto *find = new QVBoxLayout;
    find->setContentsMargins(0, 0, 0, Theme::metrics().spacing.xxxl);
    find->addWidget(m_findCompetitors, 0, Qt::AlignHCenter);
    empty->addLayout(find);
    empty->addStretch(1);
    m_pages->addWidget(m_emptyPage);
    // The stretch factor gives the pages the spare height, so the header and footer keep their
    // own.
    column->addWidget(pages, 1);

    // Footer.
    column->addWidget(new SettingDivider(this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.l,
                               Theme::metrics().spacing.xxxl, Theme::metrics().spacing.l);
    footer->addWidget(new ThemedLabel(
        QStringLiteral("Keyword ideas are ranked estimates. Search volume and position "
                       "may vary by shopper and storefront."),
        Fonts::system(Theme::metrics().font.caption), Theme::muted, this));
    footer->addStretch(1);
    m_count =
        new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption, QFont::Medium),
                        Theme::secondary, this);
    footer->addWidget(m_count);
    column->addLayout(footer);

    toastHost(this, toasts);
    // Must come last: render uses nearly every widget pointer, and those have no value until they
    // are assigned above.
    render();
}

void CompetitorKeywordDiscoverySheet::setContent(Content content)
{
    // An equal snapshot stops here, which spares the widgets an update and keeps an unchanged
    // error from being posted again by this call.
    if (content == m_content)
        return;
    m_content = std::move(content);
    render();
}

HButton *CompetitorKeywordDiscoverySheet::rowButton(int row) const
{
    // A row that is negative or past the end gives a null pointer, so callers have to check the
    // result.
    return row >= 0 && row < m_rowButtons.size() ? m_rowButtons[row] : nullptr;
}

QCoro::Task<> CompetitorKeywordDiscoverySheet::trackAll()
{
    // The work is handed to a static coroutine with a guarded pointer and a copy of the action.
    // Both live in the coroutine's frame, so the run can go on after the sheet and its m_actions
    // are destroyed.
    return runTrackAll(this, m_actions.onTrackAll);
}

QCoro::Task<>
CompetitorKeywordDiscoverySheet::runTrackAll(QPointer<CompetitorKeywordDiscoverySheet> sheet,
                                             std::function<QCoro::Task<>()> action)
{
    // A second call during a run finishes at once without starting the action again, as does a
    // call with no action set.
    if (!sheet || !action || sheet->m_watchingAll)
        co_return;
    // Set and drawn before the action starts, so the button already shows as loading and disabled
    // at the first suspension.
    sheet->m_watchingAll = true;
    sheet->render();
    // The failure is held back so that the flag is cleared on both the normal and the failing path
    // before the exception goes on.
    std::exception_ptr failure;
    try {
        // The task is a named local, so it stays alive in this frame for the whole wait.
        QCoro::Task<> run = action();
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because the sheet may have been destroyed during the wait, which leaves the
    // guarded pointer null.
    if (sheet) {
        sheet->m_watchingAll = false;
        sheet->render();
    }
    // Passes the failure on to whoever awaits trackAll, even when the sheet is gone.
    if (failure)
        std::rethrow_exception(failure);
}

void CompetitorKeywordDiscoverySheet::render()
{
    // Rewrites the widgets from m_content and m_watchingAll alone, so it can be called after
    // either one changes. The table must get its rows before the row buttons are styled, since
    // that loop pairs the two by index.
    const Shows state = shows(m_content);

    m_note->setText(m_content.note.value_or(QString()));
    m_note->setVisible(m_content.note.has_value());

    const HeaderButton all = headerButton(m_content, m_watchingAll);
    m_trackAll->setVisible(all.shown);
    m_trackAll->setText(all.title);
    m_trackAll->setSymbol(all.symbol);
    m_trackAll->setEnabled(all.enabled);
    m_trackAll->setLoading(all.loading);

    switch (state) {
    case Shows::Loading:
        m_pages->setCurrentWidget(m_loadingPage);
        break;
    case Shows::Rows:
        m_pages->setCurrentWidget(m_rowsPage);
        // With rows to show, the empty page and its error text are out of sight, so the error goes
        // to the banner and the rows stay visible.
        if (m_content.error)
            m_banner.post(*m_content.error);
        break;
    case Shows::Empty: {
        m_pages->setCurrentWidget(m_emptyPage);
        const EmptyTexts texts = emptyTexts(m_content);
        m_emptySymbol->setIcon(texts.symbol);
        m_emptyTitle->setText(texts.title);
        // The text has to be set before the height is measured, because heightForWidth works from
        // the label's current text.
        m_emptyDetail->setText(texts.detail);
        // A centred item of a box layout is given its hinted height, not the one its wrapped
        // lines need.
        m_emptyDetail->setFixedHeight(m_emptyDetail->heightForWidth(emptyDetailWidth));
        m_findCompetitors->setVisible(
            offersFindCompetitors(m_content, bool(m_actions.onFindCompetitors)));
        break;
    }
    }

    // The model is updated whichever page is showing, so the table is already current when its
    // page comes up.
    m_model->setCompetitors(m_content.competitors);
    // Buttons are created anew only when setRows returns true. Otherwise the existing ones stay
    // and are merely restyled below, as when a keyword becomes busy or tracked.
    if (m_model->setRows(m_content.rows))
        rebuildRowButtons();
    for (int row = 0; row < m_rowButtons.size(); ++row) {
        // Requires one button per content row, in the same order; rebuildRowButtons keeps that by
        // adding them in model row order.
        const TrackButton look = trackButton(m_content.rows[row].keyword, m_content);
        HButton *button = m_rowButtons[row];
        button->setKind(look.kind);
        button->setText(look.title);
        button->setSymbol(look.symbol);
        button->setLoading(look.spinner);
        button->setEnabled(look.enabled);
    }

    m_count->setVisible(!m_content.rows.isEmpty());
    m_count->setText(countText(m_content.rows.size()));
}

void CompetitorKeywordDiscoverySheet::rebuildRowButtons()
{
    // The view dropped the old buttons with the model's reset.
    m_rowButtons.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Made without a parent because setIndexWidget passes ownership to the table view, which
        // deletes the cell along with its button.
        auto *cell = new QWidget;
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, Theme::metrics().spacing.m, 0);
        auto *button = new HButton(QStringLiteral("Track"), HButton::Kind::Secondary, cell);
        button->setControlSize(ControlSize::Small);
        // The keyword is copied into the click handler, so a click acts on the text this button
        // was made for and not on whatever the model holds at that row number later.
        const QString keyword = m_model->rows()[row].keyword;
        connect(button, &QAbstractButton::clicked, this, [this, keyword] {
            if (m_actions.onTrack)
                m_actions.onTrack(keyword);
        });
        line->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
        line->addStretch(1);
        // The index has to come from the current model state, so the rows must be in the model
        // before this runs.
        m_table->setIndexWidget(m_model->index(row, DiscoveryTableModel::Track), cell);
        m_rowButtons.append(button);
    }
}

void CompetitorKeywordDiscoverySheet::reject()
{
    // The close action runs first, then the base class hides the dialog and sets its result to
    // Rejected. A sheet without a close action still closes.
    if (m_actions.onClose)
        m_actions.onClose();
    QDialog::reject();
}

void CompetitorKeywordDiscoverySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read from the theme on each paint, so the repaint requested on a theme change
    // is enough to update the background.
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
