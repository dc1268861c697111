/*
 * Builds the listing page once, then redraws it from ListingEditorStore whenever the store reports
 * a change. User actions go to the store or to the app's navigation, the store's changed() signal
 * leads back to render(), and render() ends with syncSheet(), which opens or closes the review
 * dialog to match. Loading begins in start() at the first showing, and again when loadKey() gives
 * a new value for the account connection. The view itself remembers little: its dialogs, the key
 * last loaded and the failure already announced. Whether the foldable groups are open is kept in
 * the app state's memory.
 */
#include "Listing/ListingEditorView.h"

#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/StackingRow.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/FixesPanel.h"
#include "Listing/ListingBatchViews.h"
#include "Listing/ListingEditorParts.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingGrid.h"
#include "Listing/ListingStepPill.h"
#include "Listing/ListingViews.h"
#include "State/AppState.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace Orvane {

using namespace ListingEditorParts;

namespace {

// The least width the page title keeps beside the steps before they go under it.
constexpr int headerTitleLeast = 360;

// The order in these lists is the order of the cards on the page. buildCards() skips a key that
// BulkEdit::field() doesn't know, so a misspelt key shows no card and gives no error.
const QStringList searchKeys{QStringLiteral("name"), QStringLiteral("subtitle"), QStringLiteral("keywords")};
const QStringList downloadKeys{QStringLiteral("promotional_text"), QStringLiteral("description"),
                               QStringLiteral("whats_new")};
// linksOpen() reads this list too: a key added here gets a card and also holds the group open
// while it has an edit.
const QStringList linkKeys{QStringLiteral("support_url"), QStringLiteral("marketing_url"),
                           QStringLiteral("privacy_policy_url")};

// Whether the recent changes list is open; kept across navigation.
struct RecentMemory {
    // Closed until the user opens it. The struct's type is what picks this value out of the
    // state's memory, so each foldable group has a type of its own.
    bool open = false;
};

// Whether the user opened the LINKS group; kept across navigation.
struct LinksMemory {
    bool open = false;
};

// "TITLE  — detail": the title in small capitals weight, the detail in regular text.
QWidget *groupTitle(const QString &title, const std::optional<QString> &detail, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *head = textLabel(title, TextRole::caption, Theme::muted, line, QFont::DemiBold);
    head->setObjectName(QStringLiteral("groupTitle"));
    row->addWidget(head);
    if (detail) {
        auto *rest = textLabel(QStringLiteral("  \u2014 ") + *detail, TextRole::footnote, Theme::muted, line);
        rest->setObjectName(QStringLiteral("groupDetail"));
        row->addWidget(rest);
    }
    // Takes the spare width, so the detail follows right after the title instead of the two
    // spreading across the line.
    row->addStretch(1);
    return line;
}

} // namespace

// Makes the widgets once, most of them without their final text or visibility; render() supplies
// both from the store. The signal connections come after the widgets, and buildCards() and the
// first render() come last. No load starts here: that waits for the first showEvent().
ListingEditorView::ListingEditorView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(ListingEditorStore::of(state))
{
    setObjectName(QStringLiteral("listingEditor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new PageScroll(metrics().spacing.xl, PageScroll::Backdrop::Page, this);
    // The scroll area takes all the height the footer leaves.
    outer->addWidget(scroll, 1);
    QWidget *body = scroll->body();
    QVBoxLayout *column = scroll->column();
    // Room under the last row, so it never ends flush against the footer.
    column->setContentsMargins(0, 0, 0, metrics().spacing.xl);

    m_noApp = textLabel(QStringLiteral("Select an app to load its App Store listing."), TextRole::body,
                        Theme::secondary, body);
    column->addWidget(m_noApp);

    // Header: the picker at the trailing end, then the title and the steps.
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addStretch(1);
    m_picker = new HDropdown(QStringLiteral("Language"), {}, QStringLiteral("Language"), 200, true, false, body);
    m_picker->setObjectName(QStringLiteral("languagePicker"));
    // Picking the language already on screen does nothing. Another one goes through showLocale(),
    // and render() then sets the picker's selection from the store, so the store's language is the
    // one that counts.
    connect(m_picker, &HDropdown::activated, this, [this](const QVariant &value) {
        const QString code = value.toString();
        if (code != m_store.locale())
            showLocale(code);
    });
    pickerRow->addWidget(m_picker);
    column->addLayout(pickerRow);
    auto *titleBlock = new QWidget(body);
    auto *titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(metrics().spacing.xs);
    titles->addWidget(textLabel(QStringLiteral("Your App Store page"), TextRole::editorTitle, Theme::foreground, body,
                                QFont::DemiBold));
    auto *intro = textLabel(QStringLiteral("The text people see when they find your app. Edit it here, then send "
                                           "changes to Apple."),
                            TextRole::body, Theme::secondary, body);
    intro->setWordWrap(true);
    titles->addWidget(intro);
    m_pills = new QWidget(body);
    auto *pills = new QHBoxLayout(m_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(metrics().spacing.m);
    const QStringList steps{QStringLiteral("Check"), QStringLiteral("Edit"), QStringLiteral("Send to Apple")};
    for (int index = 0; index < steps.size(); ++index) {
        auto *pill = new ListingStepPill(index + 1, steps[index], m_pills);
        m_pillWidgets.push_back(pill);
        pills->addWidget(pill);
        // The arrows stand between the pills, two for three steps. They are kept out of
        // m_pillWidgets, because render() takes a pill's position there, plus one, as its step
        // number.
        if (index + 1 < steps.size())
            pills->addWidget(
                textLabel(QStringLiteral("\u203A"), TextRole::body, Theme::muted, m_pills, QFont::DemiBold));
    }
    // The steps go under the title where the two do not fit side by side.
    auto *titleRow = new StackingRow(titleBlock, m_pills, headerTitleLeast, metrics().spacing.xl, body);
    titleRow->setTrailingAlignment(Qt::AlignRight | Qt::AlignBottom);
    column->addWidget(titleRow);

    // The store's failure, with the ways on that its words point to.
    m_errorBox = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(metrics().spacing.m);
    m_errorText = textLabel({}, TextRole::body, Theme::danger, m_errorBox);
    m_errorText->setObjectName(QStringLiteral("editorError"));
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    auto *errorActions = new QHBoxLayout;
    m_aiSettings = new HButton(QStringLiteral("Open AI settings"), HButton::Kind::Secondary, m_errorBox);
    connect(m_aiSettings, &HButton::clicked, this, [this] {
        if (!m_state)
            return;
        // The anchor is set before the route, so it is already in place when the change of route
        // is acted on.
        m_state->navigation().setSettingsAnchor(QStringLiteral("ai"));
        m_state->navigation().setRoute(Route::Settings);
    });
    m_releaseLink = new HButton(QStringLiteral("Check release requirements"), HButton::Kind::Ghost, m_errorBox);
    m_releaseLink->setControlSize(ControlSize::Small);
    connect(m_releaseLink, &HButton::clicked, this, [this] {
        // Ends the review in the store before the signal goes out; with reviewing() false,
        // syncSheet() closes the review dialog at the next render.
        m_store.setReviewing(false);
        emit releaseRequested();
    });
    errorActions->addWidget(m_aiSettings);
    errorActions->addWidget(m_releaseLink);
    errorActions->addStretch(1);
    errorColumn->addLayout(errorActions);
    column->addWidget(m_errorBox);

    // While loading: the shape of the card and of four field cards.
    m_skeleton = new QWidget(body);
    m_skeleton->setObjectName(QStringLiteral("checksSkeleton"));
    m_skeleton->setAccessibleName(QStringLiteral("Loading listing checks"));
    auto *skeleton = new QVBoxLayout(m_skeleton);
    skeleton->setContentsMargins(0, 0, 0, 0);
    skeleton->setSpacing(metrics().spacing.xl);
    skeleton->addWidget(new SkeletonPanel(2, m_skeleton));
    for (int index = 0; index < 4; ++index)
        skeleton->addWidget(new SkeletonPanel(3, m_skeleton));
    column->addWidget(m_skeleton);

    // The verdict of the checks.
    auto *summary = new QWidget(body);
    // The verdict and the actions are built as two separate widgets because StackingRow further
    // down moves each as a whole.
    auto *verdictPart = new QWidget(summary);
    auto *summaryRow = new QHBoxLayout(verdictPart);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(metrics().spacing.l);
    m_statusSymbol = new SymbolView(Icon::CheckmarkCircleFill, 22, Theme::success, summary);
    m_statusSymbol->setObjectName(QStringLiteral("healthSymbol"));
    m_statusSymbol->setToolTip(QStringLiteral(
        "Checks your listing text for missing information, length limits and keyword problems. These checks use "
        "listing rules, not AI, and don't verify app features or predict rankings or downloads. Improve with AI uses "
        "your selected AI connection to suggest changes you can review before sending."));
    summaryRow->addWidget(m_statusSymbol, 0, Qt::AlignVCenter);
    auto *verdict = new QVBoxLayout;
    verdict->setSpacing(Theme::metrics().spacing.tight);
    m_status = textLabel({}, TextRole::subheadline, Theme::foreground, summary, QFont::DemiBold);
    m_status->setObjectName(QStringLiteral("healthStatus"));
    verdict->addWidget(m_status);
    m_coverage = textLabel(QStringLiteral("Some fields can't be checked, so they stay as they are."), TextRole::caption,
                           Theme::muted, summary);
    verdict->addWidget(m_coverage);
    m_verdictNote = textLabel(QStringLiteral("Rules only check limits and format, not whether your text sells."),
                              TextRole::footnote, Theme::secondary, summary);
    // Index 1 puts the note between the status line and the coverage line, which was added before
    // it. The order from top to bottom is status, note, coverage.
    verdict->insertWidget(1, m_verdictNote);
    summaryRow->addLayout(verdict, 1);
    auto *actions = new QWidget(summary);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(metrics().spacing.l);
    m_retryCheck = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary, summary);
    m_retryCheck->setObjectName(QStringLiteral("retryCheck"));
    // Runs the check alone, on the values already loaded. "Check again" below does more: it reads
    // the languages anew before checking. Both results are dropped here, since the outcome arrives
    // through the store's changed() signal.
    connect(m_retryCheck, &HButton::clicked, this, [this] { m_store.checkHealth(); });
    actionRow->addWidget(m_retryCheck);
    m_checkConnection = new HButton(QStringLiteral("Check connection"), HButton::Kind::Ghost, summary);
    connect(m_checkConnection, &HButton::clicked, this, [this] {
        if (m_state)
            m_state->navigation().setRoute(Route::Integrations);
    });
    actionRow->addWidget(m_checkConnection);
    m_checkAgain = new HButton(QStringLiteral("Check again"), HButton::Kind::Secondary, summary);
    connect(m_checkAgain, &HButton::clicked, this, [this] { m_store.checkAgain(); });
    actionRow->addWidget(m_checkAgain);
    m_generation = textLabel({}, TextRole::footnote, Theme::secondary, summary);
    m_generation->setObjectName(QStringLiteral("generationNote"));
    actionRow->addWidget(m_generation);
    m_stop = new HButton(QStringLiteral("Stop"), HButton::Kind::Secondary, summary);
    // This is a request. generating() stays true until the review has reached its own end, so the
    // note and this button remain on screen until then.
    connect(m_stop, &HButton::clicked, this, [this] { m_store.stopReview(); });
    actionRow->addWidget(m_stop);
    m_fix = new HButton(QStringLiteral("Improve with AI"), HButton::Kind::Primary, summary);
    m_fix->setObjectName(QStringLiteral("fixWithAI"));
    connect(m_fix, &HButton::clicked, this, [this] { m_store.fixWithAI(); });
    actionRow->addWidget(m_fix);
    // The actions go under the verdict where the two do not fit side by side.
    auto *summaryLine = new QVBoxLayout(summary);
    summaryLine->setContentsMargins(0, 0, 0, 0);
    summaryLine->addWidget(new StackingRow(verdictPart, actions, 0, metrics().spacing.l, summary));
    m_summary = new Panel(std::nullopt, nullptr, false, summary, body);
    column->addWidget(m_summary);
    m_fixes = new FixesPanel(m_store, body);
    column->addWidget(m_fixes);

    m_fields = new QWidget(body);
    m_fieldColumn = new QVBoxLayout(m_fields);
    m_fieldColumn->setContentsMargins(0, 0, 0, 0);
    m_fieldColumn->setSpacing(metrics().spacing.xl);
    column->addWidget(m_fields);

    // Secondary tools and the recent change batches.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(metrics().spacing.l);
    m_gridButton = new HButton(QStringLiteral("Edit several languages…"), HButton::Kind::Ghost, body);
    connect(m_gridButton, &HButton::clicked, this, &ListingEditorView::openGrid);
    tools->addWidget(m_gridButton);
    m_historyButton = new HButton(QStringLiteral("History"), HButton::Kind::Ghost, body);
    connect(m_historyButton, &HButton::clicked, this, &ListingEditorView::historyRequested);
    tools->addWidget(m_historyButton);
    // The button wants a task while refresh() gives a Completion, so a small coroutine waits for
    // it. The Completion is a parameter, not a capture: parameters live in the coroutine's frame,
    // while the inner lambda's captures would be gone once it first suspends.
    m_refresh = new AsyncButton(
        QStringLiteral("Refresh from App Store Connect"),
        [this]() -> QCoro::Task<> { return [](Completion<> done) -> QCoro::Task<> { co_await done; }(m_store.refresh()); },
        AsyncButton::Kind::Ghost, body);
    tools->addWidget(m_refresh);
    tools->addStretch(1);
    column->addLayout(tools);
    m_recent = new QWidget(body);
    m_recent->setObjectName(QStringLiteral("recentChanges"));
    auto *recentColumn = new QVBoxLayout(m_recent);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(metrics().spacing.l);
    m_recentToggle = new HButton(QStringLiteral("Recent changes"), HButton::Kind::Ghost, m_recent);
    connect(m_recentToggle, &HButton::clicked, this, [this] {
        if (!m_state)
            return;
        // The choice is stored in the app state and not in the store, so no changed() signal
        // follows. That is why renderRecent() is called directly after the change.
        RecentMemory &memory = *m_state->memory<RecentMemory>();
        memory.open = !memory.open;
        renderRecent();
    });
    recentColumn->addWidget(m_recentToggle, 0, Qt::AlignLeft);
    m_recentList = new QWidget(m_recent);
    m_recentColumn = new QVBoxLayout(m_recentList);
    m_recentColumn->setContentsMargins(0, 0, 0, 0);
    m_recentColumn->setSpacing(0);
    recentColumn->addWidget(m_recentList);
    column->addWidget(m_recent);

    // A running step.
    m_progressPanel = new QWidget(body);
    auto *progress = new QHBoxLayout(m_progressPanel);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(metrics().spacing.l);
    auto *progressTexts = new QVBoxLayout;
    m_progressText = textLabel({}, TextRole::body, Theme::foreground, m_progressPanel, QFont::Medium);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    progressTexts->addWidget(m_progressText);
    m_progressBar = new LengthBar(m_progressPanel);
    progressTexts->addWidget(m_progressBar);
    progress->addLayout(progressTexts, 1);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, m_progressPanel);
    m_cancel->setObjectName(QStringLiteral("cancelStep"));
    m_cancel->setToolTip(QStringLiteral("Stops before the next App Store Connect write. What's already written stays "
                                        "applied."));
    // Asks the store to stop and changes nothing on the page. The progress panel goes when the
    // store no longer has a progress value.
    connect(m_cancel, &HButton::clicked, this, [this] { m_store.cancel(); });
    progress->addWidget(m_cancel);
    column->addWidget(new Panel(QStringLiteral("Sending to App Store Connect"), nullptr, false, m_progressPanel, body));

    m_results = new BatchResultsPanel(m_store, body);
    column->addWidget(m_results);
    // Takes up the height left over on a short page, so the sections above stay together at the
    // top.
    column->addStretch(1);

    // The footer: what is unsaved, and the one way towards App Store Connect.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("editorFooter"));
    auto *footerOuter = new QVBoxLayout(m_footer);
    footerOuter->setContentsMargins(0, 0, 0, 0);
    footerOuter->setSpacing(0);
    footerOuter->addWidget(ListingViews::divider(m_footer));
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(metrics().spacing.xxxl, metrics().spacing.l, metrics().spacing.xxxl,
                                  metrics().spacing.l);
    footerRow->setSpacing(metrics().spacing.l);
    auto *footerTexts = new QVBoxLayout;
    footerTexts->setSpacing(Theme::metrics().spacing.tight);
    m_footerLine = textLabel({}, TextRole::body, Theme::foreground, m_footer, QFont::Medium);
    m_footerLine->setObjectName(QStringLiteral("footerLine"));
    m_footerHint = textLabel({}, TextRole::caption, Theme::danger, m_footer);
    footerTexts->addWidget(m_footerLine);
    footerTexts->addWidget(m_footerHint);
    footerRow->addLayout(footerTexts, 1);
    // A guarded pointer, as the button's action could be started when the page is already being
    // torn down; it then ends without doing anything.
    QPointer<ListingEditorView> self(this);
    m_send = new AsyncButton(QStringLiteral("Review & send to Apple"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The store's reason is passed as the summary of the new proposal. The task is held in a
        // local, which keeps it alive in the coroutine's frame until it has ended, and the
        // captured pointer is not read again after the wait.
        QCoro::Task<> step = self->m_store.propose(self->m_store.reason());
        co_await step;
    }, HButton::Kind::Primary, m_footer);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setToolTip(QStringLiteral("Nothing changes on the App Store until you approve it in the review step."));
    footerRow->addWidget(m_send);
    footerOuter->addLayout(footerRow);
    // Added to the outer layout below the scroll area, not to the scrolled column, so the unsaved
    // changes and the send button stay in view wherever the page is scrolled.
    outer->addWidget(m_footer);

    // The one link from the store's state to the widgets. Slots that change the store need no
    // drawing code of their own.
    connect(&m_store, &ListingEditorStore::changed, this, &ListingEditorView::render);
    // A step that changed App Store Connect raises the revision by one, which changes loadKey():
    // "4|true" becomes "5|true". The handler below compares that key with the one last loaded.
    connect(&m_store, &ListingEditorStore::listingChanged, this, [this] {
        if (m_state)
            m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
    });
    // A change of the account's listing (a batch step, a new connection) loads it again.
    connect(&state.connections(), &Connections::changed, this, [this] {
        // m_started leaves the first load to showEvent(). A signal that leaves the key as it was
        // starts nothing, so changes of no concern to the listing don't cause a reload.
        if (isVisible() && m_started && loadKey() != m_loadedRevision)
            start();
    });
    // Must come before render(), which writes to the notice, the links group and the cards that
    // buildCards() creates.
    buildCards();
    render();
}

// Lets go of what would outlast the page: the load sequence, which runs in a store kept with the
// app state, and the review dialog.
ListingEditorView::~ListingEditorView()
{
    // Tells openPage() that the page is gone, so the sequence doesn't carry on to the end for a
    // page nobody sees.
    m_onScreen.cancel();
    // The dialog's parent is the window, not this page, so Qt would not delete it along with the
    // page.
    if (m_sheet)
        delete m_sheet;
}

// Qt sends a show event each time the page appears. The flag limits the first load to the first of
// them, so a page that is built and not shown loads nothing.
void ListingEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        start();
    }
}

// Brings the store in line with the app state, then starts the load sequence. It runs at the first
// showing and again when the connection key changes, so each step has to bear being repeated on a
// store that is already set up and may hold edits. Without an app state it returns a finished
// completion.
Completion<> ListingEditorView::start()
{
    if (!m_state)
        return Completion<>::done();
    AppState &state = *m_state;
    const QString key = loadKey();
    const std::optional<BulkEdit::Batch> &batch = m_store.batch();
    // A batch with one of these results has written to App Store Connect, so the loaded values may
    // be out of date even when the key is unchanged. A pending batch has written nothing and
    // leaves the loads as they are.
    const bool written = batch && (batch->status == QStringLiteral("applied") ||
                                   batch->status == QStringLiteral("partial") ||
                                   batch->status == QStringLiteral("reverted"));
    if (key != m_loadedRevision || written)
        m_store.invalidateLoads();
    m_loadedRevision = key;
    // Asked after the loads may have been invalidated, so a language about to be fetched again
    // shows the skeleton, while one still loaded keeps its cards on screen.
    m_store.setLoadingListing(!m_store.loaded().contains(m_store.locale()));
    m_store.configure(state.workspace());
    // setRequests() replaces the sender the store works with, so a store that has one from an
    // earlier page keeps it.
    if (!m_store.hasEngine())
        m_store.setRequests(&state.requests());
    m_store.setStorefront(state.navigation().storefront());
    // With no app selected, the store keeps the app it had.
    if (std::optional<SavedApp> app = state.selectedApp())
        m_store.setApp(std::move(app));
    // Comes after configure(), whose restored draft can bring columns of its own. These are the
    // chosen columns; the grid's full set is handled next and is a separate list.
    m_store.setColumns({QStringLiteral("subtitle"), QStringLiteral("keywords"), QStringLiteral("promotional_text")});
    QStringList all;
    for (const BulkEdit::Field &field : BulkEdit::fields())
        all.append(field.key);
    // The cards edit every field, and changeSummary() finds changed rows through the grid's
    // columns, so the grid must hold them all. The comparison includes the order. When the lists
    // match, setGrid() is not called; otherwise the rows and their edits are carried over in the
    // copy.
    if (m_store.grid().columns != all) {
        BulkEdit::Grid grid = m_store.grid();
        grid.columns = all;
        m_store.setGrid(std::move(grid));
    }
    // The token belongs to this page and is cancelled in its destructor.
    return m_store.openPage(m_onScreen);
}

void ListingEditorView::showLocale(const QString &code)
{
    // The store runs the language change: the review and the check go, the language loads and
    // is checked. Its outcome is in the store when the page shows again.
    m_store.selectLocale(code);
    // The cards stay: each shows the new language's field when drawn.
    render();
}

// Sums up the account connection in one text that can be compared: revision 4 with a connection
// gives "4|true". A connection state not known yet counts as false, so learning that there is no
// connection doesn't change the key, while learning that there is one does and leads to a reload.
QString ListingEditorView::loadKey() const
{
    if (!m_state)
        return {};
    const std::optional<bool> connected = m_state->connections().ascConnected();
    return QString::number(m_state->connections().ascRevision()) + u'|' +
           (connected.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"));
}

// Fills the fields column from nothing: the notice, two titled groups of cards and the foldable
// links. Anything from an earlier call is removed first; on the call from the constructor there is
// nothing to remove. The cards take their values from the store when they render, so a change of
// language needs no new cards.
void ListingEditorView::buildCards()
{
    for (FieldCard *card : m_cards)
        card->deleteLater();
    m_cards.clear();
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. For an item without a widget the first delete gets null, which is allowed. Cards
    // inside the links group go with their parent.
    while (QLayoutItem *item = m_fieldColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_notice = textLabel({}, TextRole::footnote, Theme::secondary, m_fields);
    m_notice->setObjectName(QStringLiteral("fieldNotice"));
    m_notice->setWordWrap(true);
    m_fieldColumn->addWidget(m_notice);
    // The parent and the layout are parameters because the link cards belong to m_links, which is
    // hidden as a whole, while the others sit directly in the fields column.
    const auto add = [this](const QStringList &keys, QWidget *into, QVBoxLayout *layout) {
        for (const QString &key : keys) {
            if (const std::optional<BulkEdit::Field> field = BulkEdit::field(key)) {
                auto *card = new FieldCard(m_store, *field, into);
                m_cards.push_back(card);
                layout->addWidget(card);
            }
        }
    };
    m_fieldColumn->addWidget(groupTitle(QStringLiteral("HELPS YOU SHOW UP IN SEARCH"),
                                        QStringLiteral("Apple ranks you on these"), m_fields));
    add(searchKeys, m_fields, m_fieldColumn);
    m_fieldColumn->addWidget(groupTitle(QStringLiteral("CONVINCES PEOPLE TO DOWNLOAD"), std::nullopt, m_fields));
    add(downloadKeys, m_fields, m_fieldColumn);
    m_linksToggle = new HButton(QStringLiteral("LINKS"), HButton::Kind::Ghost, m_fields);
    m_linksToggle->setObjectName(QStringLiteral("linksToggle"));
    m_linksToggle->setControlSize(ControlSize::Small);
    m_fieldColumn->addWidget(m_linksToggle, 0, Qt::AlignLeft);
    m_links = new QWidget(m_fields);
    auto *links = new QVBoxLayout(m_links);
    links->setContentsMargins(0, metrics().spacing.m, 0, 0);
    links->setSpacing(metrics().spacing.l);
    add(linkKeys, m_links, links);
    m_fieldColumn->addWidget(m_links);
    connect(m_linksToggle, &HButton::clicked, this, [this] {
        if (!m_state)
            return;
        // The group stays open while a link has an edit, whatever the click.
        LinksMemory &memory = *m_state->memory<LinksMemory>();
        // Reverses what is shown, not what is stored. If an edit alone holds the group open, the
        // stored value stays false, and the group folds up once that edit is gone.
        memory.open = !linksOpen();
        renderLinks();
    });
    renderLinks();
}

// True when the user opened the group or when a link of the language on screen has an edit, so a
// changed link is not hidden from view. Without a row for that language, the user's choice alone
// decides.
bool ListingEditorView::linksOpen() const
{
    if (m_state && m_state->memory<LinksMemory>()->open)
        return true;
    const BulkEdit::Row *row = m_store.row();
    return row && std::any_of(linkKeys.begin(), linkKeys.end(), [&](const QString &key) { return row->isChanged(key); });
}

// Called from render() and also straight from the toggle, whose click changes the state's memory
// and so brings no signal from the store.
void ListingEditorView::renderLinks()
{
    const bool open = linksOpen();
    m_links->setVisible(open);
    m_linksToggle->setText((open ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) + QStringLiteral("LINKS"));
}

// Redraws the whole page from the store's present state. It runs at each changed() signal, often
// with nothing new for a given widget, so it has to give the same result when repeated. The costly
// or noticeable parts guard themselves: the picker's options, the recent rows, the toast and the
// review dialog.
void ListingEditorView::render()
{
    // Either source is enough: before start() has run, an app can be selected in the app state
    // while the store has not been given it yet.
    const bool hasApp = m_store.app().has_value() || (m_state && m_state->selectedApp());
    m_noApp->setVisible(!hasApp);

    QList<HOption> options;
    for (const QString &code : m_store.languageCodes())
        options.append(HOption{code, m_store.languageName(code), std::nullopt});
    // The options are replaced just when they differ, so the frequent redraws leave the picker's
    // list alone.
    if (options != m_picker->options())
        m_picker->setOptions(options);
    m_picker->setSelection(m_store.locale());
    // Changing the language drops the check and the AI review, so the picker is locked while
    // either is running.
    m_picker->setEnabled(!m_store.checkingHealth() && !m_store.generating());

    const int step = currentStep();
    for (std::size_t index = 0; index < m_pillWidgets.size(); ++index)
        static_cast<ListingStepPill *>(m_pillWidgets[index])->setCurrent(int(index) + 1 == step);

    const std::optional<ScreenError> error = m_store.error();
    m_errorBox->setVisible(error.has_value());
    if (error) {
        // An engine failure comes as its error record, worded by its code; the editor's own
        // sentences stand as they are.
        m_errorText->setText(error->text.startsWith(u'{') ? UserFacingError::fromRaw(error->text).message()
                                                          : error->text);
        // A text starting with a brace is an engine record and goes to the banner; other texts are
        // shown as a toast. The failure stays in the store across many redraws, so the occurrence
        // is compared: the same failure is announced once, and a later one with the same words is
        // announced again.
        if (error->text.startsWith(u'{')) {
            m_banner.post(error->text, error->occurrence);
        } else if (error->occurrence != m_toastedOccurrence) {
            // Our own sentence is shown as written, not reworded as an unknown failure.
            ErrorToastCenter::shared().show(error->text, {}, ToastKind::Error,
                                            UserFacingError{QStringLiteral("Couldn't complete this action"),
                                                            error->text, {}, std::nullopt});
        }
        // Remembered for both kinds of failure, so it names the last one drawn, whichever way it
        // was announced.
        m_toastedOccurrence = error->occurrence;
        m_aiSettings->setVisible(error->text.contains(QStringLiteral("AI"), Qt::CaseInsensitive) ||
                                 error->text.contains(QStringLiteral("key"), Qt::CaseInsensitive) ||
                                 error->text.contains(QStringLiteral("Settings"), Qt::CaseInsensitive));
        m_releaseLink->setVisible(error->text.contains(QStringLiteral("version"), Qt::CaseInsensitive) ||
                                  error->text.contains(QStringLiteral("release"), Qt::CaseInsensitive));
    }

    // The skeleton takes the place of the summary and the cards while loading. The cards also need
    // a row for the language on screen, as without one they have nothing to show.
    const bool loading = isLoading();
    m_skeleton->setVisible(loading);
    m_summary->setVisible(!loading);
    m_fields->setVisible(!loading && m_store.row());
    // The card: a failed check as an error with its retry, the verdict once checked, else a hint.
    const bool failed = m_store.healthError().has_value();
    // A failure comes first: even if an earlier check gave a verdict, the error and its retry
    // button are shown instead.
    const bool verdictShown = !failed && m_store.healthChecked();
    if (failed) {
        m_status->setText(*m_store.healthError());
        m_status->setColor(Theme::danger);
        // The retry may be pressed when this page no longer exists, so it holds a guarded pointer
        // and then does nothing.
        m_checkBanner.post(*m_store.healthError(), [self = QPointer<ListingEditorView>(this)] {
            if (self)
                self->m_store.checkHealth();
        });
    } else if (verdictShown) {
        m_status->setText(m_store.healthStatus());
        m_status->setColor(Theme::foreground);
    } else {
        m_status->setText(QStringLiteral("Load your listing to check for issues."));
        m_status->setColor(Theme::secondary);
    }
    // Sets the icon, its colour and its spoken name together, so the verdict doesn't depend on
    // colour alone. While there is no verdict the symbol is hidden.
    const bool issues = m_store.hasIssues();
    m_statusSymbol->setVisible(verdictShown);
    m_statusSymbol->setIcon(issues ? Icon::ExclamationmarkCircleFill : Icon::CheckmarkCircleFill);
    m_statusSymbol->setColor(issues ? Theme::warning : Theme::success);
    m_statusSymbol->setAccessibleName(issues ? QStringLiteral("Fields need attention") : QStringLiteral("No rule problems"));
    m_verdictNote->setVisible(verdictShown);
    m_retryCheck->setVisible(failed);
    const bool coverage = m_store.missingCoverage();
    const bool generating = m_store.generating();
    m_coverage->setVisible(verdictShown && coverage);
    // During an AI review this button, "Check again" and "Improve with AI" make way for the
    // review's note and "Stop".
    m_checkConnection->setVisible(verdictShown && coverage && !generating);
    m_checkAgain->setVisible(verdictShown && !generating);
    m_checkAgain->setEnabled(!m_store.running());
    m_generation->setVisible(generating);
    m_generation->setText(m_store.generationNote());
    m_stop->setVisible(generating);
    m_fix->setVisible(verdictShown && !generating);
    // The review needs a row to read and an engine that is available. It also waits for a running
    // batch step, which may be changing the same listing.
    m_fix->setEnabled(m_store.row() && !m_store.running() && m_store.engineAvailable());
    m_fixes->render();
    for (FieldCard *card : m_cards) {
        card->render();
        // Typing is blocked during an AI review, because saveFixes() writes suggestions only into
        // the draft the AI saw.
        card->setEnabled(!generating);
    }
    const QString notice = fieldNotice();
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    renderLinks();
    // A refresh reads the listing again, so it waits for loads in flight and for a batch step that
    // may be writing to it.
    m_refresh->setEnabled(!m_store.loading() && !m_store.running());
    renderRecent();

    const std::optional<ListingEditorStore::Progress> &progress = m_store.progress();
    // No member holds the panel built around this content, so it is shown and hidden through the
    // content's parent.
    m_progressPanel->parentWidget()->setVisible(progress.has_value());
    if (progress) {
        // The step's own note is preferred; without one the count is shown, such as "3 of 12".
        m_progressText->setText(progress->note.isEmpty()
                                    ? QString::number(progress->done) + QStringLiteral(" of ") +
                                          QString::number(progress->total)
                                    : progress->note);
        m_progressBar->set(progress->done, int(progress->total));
    }
    const std::optional<BulkEdit::Batch> &batch = m_store.batch();
    // Results are for a batch that has been acted on. A pending one belongs to the review dialog,
    // and while that dialog is open the results stay hidden as well.
    m_results->setVisible(batch && !m_store.reviewing() && batch->status != QStringLiteral("pending"));
    m_results->render();

    // Without changes the whole footer goes, and with it the send button and a summary that would
    // be empty.
    m_footer->setVisible(m_store.changedCount() >= 1);
    m_footerLine->setText(footerLine());
    const QString hint = footerHint();
    m_footerHint->setText(hint);
    m_footerHint->setVisible(!hint.isEmpty());
    // Red is for field errors the user must fix; the hint about connecting an account uses the
    // quieter colour.
    m_footerHint->setColor(m_store.errorCount() >= 1 ? Theme::danger : Theme::secondary);
    m_send->setEnabled(canSend());
    // The store names the step it is running. Only a proposal shows as loading on this button;
    // during other steps canSend() has merely disabled it.
    m_send->setLoading(m_store.running() == QStringLiteral("propose"));
    // Comes last, so the page behind is up to date before the dialog opens or closes.
    syncSheet();
}

// Null while no grid dialog exists.
ListingGridSheet *ListingEditorView::gridSheet() const
{
    return m_grid.data();
}

void ListingEditorView::openGrid()
{
    // One grid dialog at a time: a second click brings the open one to the front.
    if (m_grid) {
        m_grid->raise();
        return;
    }
    m_grid = new ListingGridSheet(m_store, m_state ? m_state->defaults() : nullptr, window());
    // The dialog is deleted when closed, which empties m_grid, so the next click builds a new one.
    // The edits are not lost with it, as the dialog works on the store it is given.
    m_grid->setAttribute(Qt::WA_DeleteOnClose);
    m_grid->open();
}

// Works in two parts. Visibility and the arrow are set at each call, while the rows are rebuilt
// only when the list's contents differ from those last drawn.
void ListingEditorView::renderRecent()
{
    const std::vector<BulkEdit::Batch> &recent = m_store.recent();
    m_recent->setVisible(!recent.empty());
    const bool open = m_state && m_state->memory<RecentMemory>()->open;
    m_recentList->setVisible(open);
    m_recentToggle->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                            QStringLiteral("Recent changes"));
    // One text per batch from its id, status and summary, for example "7|applied|New subtitle".
    // Comparing these avoids a rebuild at each store change, which would delete an "Open" button
    // whose own action had just caused the change.
    std::vector<QString> shown;
    for (const BulkEdit::Batch &batch : recent)
        shown.push_back(batch.id + u'|' + batch.status + u'|' + batch.summary.value_or(QString()));
    if (shown == m_recentShown)
        return;
    m_recentShown = shown;
    m_recentLines.clear();
    while (QLayoutItem *item = m_recentColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One moment for the whole list, so the ages in its rows can be compared with each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const BulkEdit::Batch &batch : recent) {
        auto *line = new QWidget(m_recentList);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, metrics().spacing.m, 0, metrics().spacing.m);
        row->setSpacing(metrics().spacing.l);
        // A missing summary and an empty one are treated alike: the row then shows the number of
        // items, such as "4 changes".
        const QString summary = batch.summary && !batch.summary->isEmpty()
                                    ? *batch.summary
                                    : QString::number(batch.itemCount) + QStringLiteral(" changes");
        const QString when = Format::relative(Format::date(batch.createdAt), now);
        row->addWidget(StatusCapsule::forStatus(batch.status, line));
        row->addWidget(textLabel(summary, TextRole::footnote, Theme::foreground, line), 1);
        row->addWidget(textLabel(when, TextRole::caption, Theme::muted, line));
        // Copied, because the batch is an element of the store's list, which can be replaced
        // before the button is clicked.
        const QString id = batch.id;
        auto *openButton = new AsyncButton(
            QStringLiteral("Open"),
            [this, id]() -> QCoro::Task<> {
                // The inner lambda captures nothing and takes the pointer and id as parameters,
                // which live in the coroutine's frame. They stay valid if the list is rebuilt
                // while the batch is loading and the button, along with the outer lambda, is
                // deleted.
                return [](QPointer<ListingEditorView> self, QString id) -> QCoro::Task<> {
                    QCoro::Task<> opening = self->m_store.open(id);
                    co_await opening;
                }(QPointer<ListingEditorView>(this), id);
            },
            AsyncButton::Kind::Secondary, line);
        row->addWidget(openButton);
        m_recentColumn->addWidget(line);
        m_recentColumn->addWidget(ListingViews::divider(m_recentList));
        m_recentLines.append(batch.status + QStringLiteral(" · ") + summary + QStringLiteral(" · ") + when);
    }
}

// Makes the dialog follow the store: it opens when a review begins and closes when it ends. If the
// two already agree, nothing happens, so render() can call it each time.
void ListingEditorView::syncSheet()
{
    // Both are needed, as a review without a batch would give the dialog nothing to show.
    const bool open = m_store.reviewing() && m_store.batch();
    if (open && !m_sheet) {
        m_sheet = new BatchReviewSheet(m_store, window());
        connect(m_sheet, &BatchReviewSheet::releaseRequested, this, &ListingEditorView::releaseRequested);
        // Deleted later and not at once, since the dialog is still sending its finished signal at
        // this point.
        connect(m_sheet, &QDialog::finished, m_sheet, &QObject::deleteLater);
        m_sheet->open();
    } else if (!open && m_sheet) {
        // The member is cleared before accept(), so a redraw set off by the closing finds no
        // dialog and doesn't try to close it again.
        BatchReviewSheet *sheet = m_sheet;
        m_sheet = nullptr;
        sheet->accept();
    }
}

} // namespace Orvane
