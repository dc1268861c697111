/*
 * Shows the suggested keywords with their actions and keeps the widgets in step with the store.
 * render() takes a snapshot with Input::of(), turns it into texts and flags with content(), and
 * touches the widgets only if the result differs from what was last drawn. Clicks go the other
 * way, straight to the store, which is held by a guarded pointer. The panel connects to no signal
 * of the store, so its owner has to call render() after a change there.
 */
#include "Keywords/Discover/SuggestionsPanel.h"
#include "Support/Format.h"

#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Keywords/Discover/TrackedToggle.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Support/Completion.h"
#include "Support/Storefronts.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

namespace {

constexpr int blockSpacing = 8;

// A task with nothing to wait for, returned by button actions that must hand back a task although
// the store is gone.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

SuggestionsPanel::Input SuggestionsPanel::Input::of(const KeywordDiscoverStore &store)
{
    Input input;
    input.suggestions = store.suggestions();
    input.tracked = store.trackedSet();
    input.trackingKeywords = store.trackingKeywords();
    input.loading = store.loading();
    input.bulkLoading = store.bulkLoading();
    // Without an app state the name, storefront and batch keep their defaults, and content() then
    // treats the panel as having no app selected.
    if (const AppState *state = store.state()) {
        if (const std::optional<SavedApp> app = state->selectedApp())
            input.appName = app->name;
        input.storefront = state->navigation().storefront();
        const auto &progress = state->sync().batchProgress();
        // No entry under the comparison's key leaves batch unset, which later hides the progress
        // row.
        if (const auto found =
                progress.find(QString::fromUtf8(KeywordDiscoverStore::comparisonOperation));
            found != progress.end())
            input.batch = found->second;
    }
    input.comparisonCount = store.comparisonKeywords().size();
    if (const std::optional<QString> untracking = store.untrackingKeyword())
        input.untracking.insert(*untracking);
    return input;
}

// Works from the input alone and touches neither store nor widgets, so each state of the panel can
// be checked by passing an Input.
SuggestionsPanel::Content SuggestionsPanel::content(const Input &input)
{
    Content content;
    // An empty list ends here: the other fields keep their defaults, and render() skips them when
    // none is set.
    if (input.suggestions.isEmpty()) {
        content.none = true;
        return content;
    }
    const QStringList visible =
        input.suggestions.mid(0, KeywordDiscoverStore::visibleSuggestionLimit);
    // Any running action blocks all the others: an analysis, a comparison or a single keyword in
    // flight disables every row as well as both buttons below.
    const bool busy = input.loading || input.bulkLoading || !input.trackingKeywords.isEmpty();
    const QString appName = input.appName.value_or(QStringLiteral("your app"));
    // The tracked set has to hold lower-case keywords for this to match: "Running Shoes" is looked
    // up as "running shoes".
    auto isTracked = [&](const QString &keyword) {
        return input.tracked.contains(keyword.toLower());
    };

    content.enabled = !busy;
    content.intro =
        input.appName
            ? QStringLiteral(
                  "Track keywords to follow your rank over time. Compare to find the best ones.")
            : QStringLiteral("Compare to find the best keywords.");
    for (const QString &keyword : visible) {
        Row row;
        row.keyword = keyword;
        // Without an app there is nothing to track for, so the control stays None and the row is
        // just its keyword button.
        if (input.appName) {
            const bool inFlight = input.trackingKeywords.contains(keyword);
            if (isTracked(keyword)) {
                row.control = Row::Control::Tracked;
                // Both conditions count: a tracked keyword in flight that is not being untracked
                // keeps its normal look, though it is disabled.
                row.removing = inFlight && input.untracking.contains(keyword);
                row.help = QStringLiteral("Already tracking \u2018") + keyword +
                           QStringLiteral("\u2019. Click to stop.");
            } else {
                row.control = Row::Control::Track;
                row.trackTitle =
                    inFlight ? QStringLiteral("Tracking\u2026") : QStringLiteral("Track");
                row.help =
                    QStringLiteral("Save ") + appName +
                    QStringLiteral("\u2019s position for \u2018") + keyword +
                    QStringLiteral("\u2019 in ") + Storefronts::name(input.storefront) +
                    QStringLiteral(
                        " now, then check again on each sync. View its history in Tracking.");
            }
        }
        content.rows.append(row);
    }

    if (input.appName) {
        // Counts the visible suggestions alone, since these are the ones the button tracks; a
        // suggestion past the limit has no effect on the title.
        qsizetype untracked = 0;
        for (const QString &keyword : visible)
            untracked += isTracked(keyword) ? 0 : 1;
        Button trackAll;
        // Two or more keywords in flight read as a bulk action. With one in flight the title still
        // follows the count: 5 visible and 3 tracked leave 2, so it says "Track all", but disabled
        // until the request is over.
        trackAll.title = input.trackingKeywords.size() >= 2 ? QStringLiteral("Tracking all\u2026")
                         : untracked > 0                    ? QStringLiteral("Track all")
                                                            : QStringLiteral("All tracked");
        trackAll.enabled = !busy && untracked > 0;
        trackAll.help = QStringLiteral("Start tracking the ") +
                        Format::count(untracked, QStringLiteral("suggestion"), QStringLiteral("suggestions")) +
                        QStringLiteral(" here you don\u2019t track yet.");
        content.trackAll = trackAll;
    }
    content.compare.title =
        input.bulkLoading ? QStringLiteral("Comparing\u2026") : QStringLiteral("Compare all");
    content.compare.enabled = !busy;
    content.compare.help =
        QStringLiteral("Compare your search term and all ") +
        Format::count(visible.size(), QStringLiteral("suggestion"), QStringLiteral("suggestions")) +
        QStringLiteral(" shown here by estimated difficulty, demand and "
                       "opportunity. Results appear below.");

    // A plain analysis disables the buttons but shows no block; a comparison or tracking does.
    if (input.bulkLoading || !input.trackingKeywords.isEmpty()) {
        // Progress counts only while a comparison runs, so an entry found at another time is not
        // drawn. With 3 of 8 done the text is "3/8 · " and the batch's message.
        if (input.bulkLoading && input.batch) {
            content.batch = input.batch;
            content.batchText = QString::number(input.batch->done) + QStringLiteral("/") +
                                QString::number(input.batch->total) + QStringLiteral(" \u00B7 ") +
                                input.batch->message;
        }
        // If a comparison and tracking overlap, the comparison's line is the one shown.
        content.statusLine = input.bulkLoading
                                 ? QStringLiteral("Comparing ") +
                                       QString::number(input.comparisonCount) +
                                       QStringLiteral(" keywords\u2026 Results will appear below.")
                                 : QStringLiteral("Saving search positions\u2026");
    }
    content.showsViewTracked = input.appName.has_value();
    return content;
}

// Builds the fixed widgets once; later draws change their text, state and visibility, and only the
// suggestion rows are created anew.
SuggestionsPanel::SuggestionsPanel(KeywordDiscoverStore &store,
                                   std::function<void()> onShowTracking, QWidget *parent)
    : QWidget(parent), m_store(&store), m_onShowTracking(std::move(onShowTracking))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_none = new ThemedLabel(QStringLiteral("No suggestions found."),
                             Fonts::system(Theme::metrics().font.body), Theme::secondary, this);
    root->addWidget(m_none);

    m_list = new QWidget(this);
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(blockSpacing);
    m_intro = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                              Theme::secondary, m_list);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);

    auto *rows = new QWidget(m_list);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(rows);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(blockSpacing);
    m_trackAll = new AsyncButton(
        QStringLiteral("Track all"),
        [this]() -> QCoro::Task<> {
            if (!m_store)
                return nothing();
            // The list is worked out from the store at the moment of the click rather than from
            // the last drawn content, so a keyword tracked since then is left out.
            QStringList untracked;
            const QSet<QString> tracked = m_store->trackedSet();
            for (const QString &keyword : m_store->visibleSuggestions()) {
                if (!tracked.contains(keyword.toLower()))
                    untracked.append(keyword);
            }
            return m_store->track(std::move(untracked));
        },
        HButton::Kind::Secondary, m_list);
    m_compare = new AsyncButton(
        QStringLiteral("Compare all"),
        [this]() -> QCoro::Task<> { return m_store ? m_store->compareAll() : nothing(); },
        HButton::Kind::Secondary, m_list);
    buttons->addWidget(m_trackAll);
    buttons->addWidget(m_compare);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_block = new QWidget(m_list);
    auto *block = new QVBoxLayout(m_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(Theme::metrics().spacing.s);
    m_batchRow = new QWidget(m_block);
    auto *batch = new QHBoxLayout(m_batchRow);
    batch->setContentsMargins(0, 0, 0, 0);
    batch->setSpacing(Theme::metrics().spacing.m);
    m_progress = new QProgressBar(m_batchRow);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Comparison progress"));
    batch->addWidget(m_progress, 1, Qt::AlignVCenter);
    m_batchText = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                                  Theme::secondary, m_batchRow);
    m_batchText->setMaximumLines(1);
    batch->addWidget(m_batchText, 0, Qt::AlignVCenter);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, m_batchRow);
    m_cancel->setControlSize(ControlSize::Small);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->cancelComparison();
    });
    batch->addWidget(m_cancel, 0, Qt::AlignVCenter);
    block->addWidget(m_batchRow);
    m_statusLine = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.caption),
                                   Theme::secondary, m_block);
    m_statusLine->setWordWrap(true);
    block->addWidget(m_statusLine);
    column->addWidget(m_block);

    m_viewTracked =
        new HButton(QStringLiteral("View tracked keywords"), HButton::Kind::Ghost, m_list);
    // The callback may be empty, in which case the click does nothing.
    connect(m_viewTracked, &QAbstractButton::clicked, this, [this] {
        if (m_onShowTracking)
            m_onShowTracking();
    });
    column->addWidget(m_viewTracked, 0, Qt::AlignLeft);
    root->addWidget(m_list);

    // Has to come last, since render() uses the widgets created above.
    render();
}

QList<AsyncButton *> SuggestionsPanel::suggestionButtons() const
{
    QList<AsyncButton *> buttons;
    for (const RowWidgets &row : m_rows)
        buttons.append(row.keyword);
    return buttons;
}

// Null for an index out of range as well as for a row without a control.
QWidget *SuggestionsPanel::rowControl(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].control : nullptr;
}

void SuggestionsPanel::render()
{
    // With the store gone the panel keeps its last drawing.
    if (!m_store)
        return;
    const Input input = Input::of(*m_store);
    Content content = SuggestionsPanel::content(input);
    // m_drawn lets the first call through whatever the default content compares to; from then on
    // an unchanged state costs no widget work.
    if (m_drawn && content == m_shown)
        return;
    m_drawn = true;

    m_none->setVisible(content.none);
    m_list->setVisible(!content.none);
    // With no suggestions the list is merely hidden. Its old rows stay in m_rows and are compared
    // again when suggestions return.
    if (!content.none) {
        m_intro->setText(content.intro);
        QStringList shownKeywords;
        for (const RowWidgets &row : m_rows)
            shownKeywords.append(row.keyword->text());
        QStringList keywords;
        for (const Row &row : content.rows)
            keywords.append(row.keyword);
        // The button texts serve as the record of what is drawn. Any difference in keywords, their
        // number or their order rebuilds all the rows; a mere change of state keeps them. Either
        // way m_rows and content.rows have the same length afterwards, which the loop below relies
        // on.
        if (keywords != shownKeywords)
            rebuildRows(content);
        for (int index = 0; index < m_rows.size(); ++index)
            updateRow(m_rows[index], content.rows[index], content.enabled);

        m_trackAll->setVisible(content.trackAll.has_value());
        if (content.trackAll) {
            m_trackAll->setText(content.trackAll->title);
            m_trackAll->setEnabled(content.trackAll->enabled);
            m_trackAll->setToolTip(content.trackAll->help);
        }
        m_compare->setText(content.compare.title);
        m_compare->setEnabled(content.compare.enabled);
        m_compare->setToolTip(content.compare.help);

        m_block->setVisible(content.statusLine.has_value());
        m_batchRow->setVisible(content.batch.has_value());
        if (content.batch) {
            // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at
            // least 1. The value is held within the range: 12 done of 10 shows as 10, and a total
            // of 0 shows an empty bar.
            m_progress->setRange(0, int(std::max<std::int64_t>(content.batch->total, 1)));
            m_progress->setValue(
                int(std::clamp<std::int64_t>(content.batch->done, 0, m_progress->maximum())));
            m_batchText->setText(content.batchText);
        }
        m_statusLine->setText(content.statusLine.value_or(QString()));
        m_viewTracked->setVisible(content.showsViewTracked);
    }
    // Moved last, as the lines above still read from content.
    m_shown = std::move(content);
}

void SuggestionsPanel::rebuildRows(const Content &content)
{
    for (RowWidgets &row : m_rows) {
        // A rebuild can start from a click inside one of these rows, so deletion waits for the
        // event loop. Hiding takes the old row out of sight and out of the layout until then.
        row.line->hide();
        row.line->deleteLater();
    }
    m_rows.clear();
    for (const Row &row : content.rows) {
        // The control starts as null with kind None; updateRow() has to follow to add it and to
        // set the enabled state.
        RowWidgets widgets;
        widgets.line = new QWidget(m_rowsLayout->parentWidget());
        auto *line = new QHBoxLayout(widgets.line);
        line->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
        line->setSpacing(Theme::metrics().spacing.m);
        const QString keyword = row.keyword;
        widgets.keyword = new AsyncButton(
            keyword,
            [store = m_store, keyword] {
                if (!store)
                    return Completion<>::done();
                // analyze() takes no keyword, so the query has to be set before it.
                store->setQuery(keyword);
                return store->analyze();
            },
            HButton::Kind::Ghost, widgets.line);
        // Long searches are cut at the panel's edge rather than widening it.
        widgets.keyword->setMinimumWidth(1);
        widgets.keyword->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        widgets.keyword->setToolTip(keyword);
        line->addWidget(widgets.keyword, 0, Qt::AlignVCenter);
        // The stretch pushes the control, which updateRow() appends after it, to the right edge.
        line->addStretch(1);
        m_rowsLayout->addWidget(widgets.line);
        m_rows.append(widgets);
    }
}

void SuggestionsPanel::startUntrack(const QString &keyword)
{
    if (!m_store)
        return;
    // Drawing straight after the call shows whatever untrack() has already changed, without
    // waiting for the owner's next render().
    m_store->untrack(keyword);
    render();
}

void SuggestionsPanel::updateRow(RowWidgets &widgets, const Row &row, bool enabled)
{
    widgets.keyword->setEnabled(enabled);
    // The control is replaced only when its kind changes. "Track" turning into "Tracking…" keeps
    // the same button, so the one whose action is running is not swapped for a new one.
    if (widgets.kind != row.control) {
        if (widgets.control) {
            widgets.control->hide();
            // Deferred because this can run inside the control's own click: the toggle calls
            // startUntrack(), which calls render() and so ends up here.
            widgets.control->deleteLater();
            widgets.control = nullptr;
        }
        widgets.kind = row.control;
        // The cast holds because rebuildRows() gives each line a QHBoxLayout.
        auto *line = static_cast<QHBoxLayout *>(widgets.line->layout());
        const QString keyword = row.keyword;
        if (row.control == Row::Control::Tracked) {
            widgets.control = new TrackedToggle(
                row.removing,
                [panel = QPointer<SuggestionsPanel>(this), keyword] {
                    if (panel)
                        panel->startUntrack(keyword);
                },
                widgets.line);
        } else if (row.control == Row::Control::Track) {
            auto *button = new AsyncButton(
                row.trackTitle,
                [store = m_store, keyword]() -> QCoro::Task<> {
                    return store ? store->track(QStringList{keyword}) : nothing();
                },
                HButton::Kind::Secondary, widgets.line);
            button->setControlSize(ControlSize::Small);
            widgets.control = button;
        }
        if (widgets.control)
            line->addWidget(widgets.control, 0, Qt::AlignVCenter);
    }
    // qobject_cast gives null for a null pointer, so a row without a control falls through both
    // branches. A control made just above passes here too and gets the same state again.
    if (auto *toggle = qobject_cast<TrackedToggle *>(widgets.control))
        toggle->setBusy(row.removing);
    else if (auto *button = qobject_cast<AsyncButton *>(widgets.control))
        button->setText(row.trackTitle);
    if (widgets.control) {
        widgets.control->setEnabled(enabled);
        widgets.control->setToolTip(row.help);
    }
}

} // namespace Orvane
