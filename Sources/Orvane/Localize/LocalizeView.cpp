/*
 * Builds the localisation home and decides which page is on view: a prompt to add an app, the home
 * with its tiles, or a step opened from it. Signals from the stores and the app state lead to
 * refresh(), which recomputes the tiles from a summary instead of patching them. Tiles, the guided
 * tour and the step dialog go through setSection(), which creates, redirects and closes the one
 * dialog. Data is loaded per pair of app and storefront, and once more when a listing change
 * behind a draft row has been discarded.
 */
#include "Localize/LocalizeView.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeViewParts.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
using namespace LocalizeViewParts;

// A store passed in is used as it is; without one the screen creates its own and owns it as
// parent.
LocalizeView::LocalizeView(AppState &state, LocalizationStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store ? store : new LocalizationStore(&state, this))
{
    m_changes = new ChangeStore(&state, ErrorToastCenter::shared(), this);
    // Qt runs slots in the order they were connected, so a reload after a discard has been
    // requested by the time refresh() redraws the tiles.
    connect(m_changes, &ChangeStore::changed, this, &LocalizeView::reloadAfterDiscard);
    connect(m_changes, &ChangeStore::changed, this, &LocalizeView::refresh);
    // refresh() uses the stack and the tiles without null tests, so they must exist before it
    // first runs.
    build();
    connect(m_store, &LocalizationStore::changed, this, &LocalizeView::refresh);
    connect(&state, &AppState::changed, this, [this] {
        // A hidden screen does not load; showEvent() catches up when it appears.
        if (isVisible())
            loadIfNeeded();
        refresh();
    });
    // The guided tour opens the step it is showing; the screen follows whenever it moves on.
    m_tourSection = state.navigation().tourSection();
    // This signal also reports changes unrelated to the tour. Without the comparison, a plain
    // route change outside the tour would map the missing name to Home and close the step the user
    // has open.
    connect(&state.navigation(), &AppNavigation::changed, this, [this] {
        if (!m_state || m_state->navigation().tourSection() == m_tourSection)
            return;
        m_tourSection = m_state->navigation().tourSection();
        setSection(sectionNamed(m_tourSection));
    });
    refresh();
}

// An absent or unknown name ends up at Home, since an empty optional equals none of the three
// strings.
LocalizeSection LocalizeView::sectionNamed(const std::optional<QString> &name)
{
    if (name == QLatin1String("markets"))
        return LocalizeSection::Markets;
    if (name == QLatin1String("translate"))
        return LocalizeSection::Translate;
    if (name == QLatin1String("send"))
        return LocalizeSection::Send;
    return LocalizeSection::Home;
}

LocalizeView::~LocalizeView()
{
    // Outside the tour the dialog's parent is the window, so it would not be deleted along with
    // this screen.
    if (m_modal)
        m_modal->deleteLater();
}

void LocalizeView::build()
{
    const auto &metrics = Theme::metrics();
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyState({std::nullopt, std::nullopt, Icon::Globe, QStringLiteral("Add your app first"),
                              QStringLiteral("Localization works on one of your own apps."),
                              QStringLiteral("Add Your App"),
                              [this] {
                                  if (!m_state)
                                      return;
                                  // The selection is cleared before the route changes, so the
                                  // overview opens with no app selected.
                                  m_state->setSelectedAppID(std::nullopt);
                                  m_state->navigation().setRoute(Route::Overview);
                              }},
                             this);
    m_stack->addWidget(m_empty);

    auto *scroll = new PageScroll(metrics.spacing.xl, PageScroll::Backdrop::Page, this);
    m_home = scroll;
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(metrics.spacing.xxl, metrics.spacing.xxl, metrics.spacing.xxl, metrics.spacing.xxl);
    layout->setSpacing(metrics.spacing.xl);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(metrics.spacing.xs);
    heading->addWidget(new ThemedLabel(QStringLiteral("Localize"), textFont(TextRole::pageTitle, QFont::DemiBold),
                                       Theme::foreground, content));
    heading->addWidget(new ThemedLabel(
        QStringLiteral("Show your App Store page in more languages to reach people in more countries."),
        Fonts::system(metrics.font.body), Theme::secondary, content));
    layout->addLayout(heading);

    // Until the first languages arrive the home holds three placeholders in the tiles' places,
    // read out as one element.
    auto *loading = new TileGrid(content);
    m_loadingTiles = loading;
    loading->setAccessibleName(QStringLiteral("Loading languages"));
    // The placeholders sit in a TileGrid of their own, so they fall into the same columns as the
    // real tiles and the page does not shift sideways when those arrive.
    for (int block = 0; block < 3; ++block) {
        auto *placeholder = new SkeletonBlock(std::nullopt, 300, SkeletonStyle::cardRadius, loading);
        placeholder->setAccessibleName(loading->accessibleName());
        loading->addTile(placeholder);
    }
    m_loadingTiles->hide();
    layout->addWidget(m_loadingTiles);

    auto *steps = new TileGrid(content);
    m_stepTiles = steps;
    const std::array<LocalizeSection, 3> opens{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (int step = 1; step <= 3; ++step) {
        // The handler outlives build(), so step and the opens array are captured by value. Steps 2
        // and 3 open their own section: step 3 reads opens[2], which is Send.
        auto *tile = new BentoTile(
            [this, step, opens] {
                if (step != 1) {
                    setSection(opens[std::size_t(step - 1)]);
                    return;
                }
                // The first tile's button continues where the user left off, judged at the moment
                // of the click: no languages leads to Markets, languages with step two unfinished
                // to Translate, and a finished step two to Send.
                const LocalizeSummary summary = LocalizeSummary::of(*m_store);
                setSection(summary.languageCodes.isEmpty() ? LocalizeSection::Markets
                           : summary.stepTwoDone           ? LocalizeSection::Send
                                                           : LocalizeSection::Translate);
            },
            steps);
        // refresh() addresses the tiles by position, so the order 0, 1, 2 has to match steps 1, 2,
        // 3.
        m_tiles.push_back(tile);
        steps->addTile(tile);
    }
    layout->addWidget(steps);

    auto *tools = new TileGrid(content);
    m_toolTiles = tools;
    m_glossary = new SmallTile(Icon::DocText, QStringLiteral("Glossary"),
                               QStringLiteral("Words to keep the same in every language, like your app name."),
                               [this] { openGlossary(); }, tools);
    // Held in a local variable because refresh() never enables or disables this tile, unlike the
    // two beside it.
    auto *history = new SmallTile(Icon::ClockArrowCirclepath, QStringLiteral("History"),
                                  QStringLiteral("Past listing changes and how they performed."),
                                  [this] {
                                      if (!m_state)
                                          return;
                                      // The tab is stored before the route changes, so the choice
                                      // is in place when the overview comes up.
                                      m_state->defaults()->set(QStringLiteral("overviewTab"), JSONValue(QStringLiteral("history")));
                                      m_state->navigation().setRoute(Route::Overview);
                                  },
                                  tools);
    m_export = new SmallTile(Icon::SquareAndArrowUp, QStringLiteral("Export"),
                             QStringLiteral("Download your translations as a CSV file."),
                             [this] { exportDrafts(true); }, tools);
    // Qt emits customContextMenuRequested under this policy alone. A click exports CSV, and the
    // context menu offers JSON.
    m_export->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_export, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_export);
        menu.addAction(QStringLiteral("Export JSON…"), this, [this] { exportDrafts(false); });
        // exec() blocks until the menu closes, so a menu on the stack lives long enough. The
        // position arrives in the tile's coordinates and has to be mapped to the screen.
        menu.exec(m_export->mapToGlobal(at));
    });
    tools->addTile(m_glossary);
    tools->addTile(history);
    tools->addTile(m_export);
    layout->addWidget(tools);
    m_story = new LocalizationStoryView(Clock::system(), content);
    layout->addWidget(m_story);
    layout->addStretch(1);
    scroll->setWidget(content);
    m_stack->addWidget(m_home);
}

void LocalizeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadIfNeeded();
    // In the demo the tour decides the section, so each time the screen is shown it returns to the
    // step the tour is at.
    if (m_state && m_state->isDemo())
        setSection(sectionNamed(m_state->navigation().tourSection()));
}

void LocalizeView::loadIfNeeded()
{
    if (!m_state)
        return;
    const std::optional<SavedApp> app = m_state->selectedApp();
    if (!app)
        return;
    // The same app in another storefront counts as a different load: app 42 gives "42|us" and then
    // "42|de".
    const QString key = QString::number(app->id) + QLatin1Char('|') + m_state->navigation().storefront();
    if (key == m_loadedKey)
        return;
    // Stored ahead of open(), so a change signal sent during the call finds the key already
    // matching and does not start a second load.
    m_loadedKey = key;
    m_store->setState(m_state);
    m_store->open(app->id);
}

void LocalizeView::setCompetitorLanguages(std::vector<CompetitorLanguage> languages)
{
    // refresh() passes the list in on every run; the comparison keeps an unchanged one from
    // redrawing the open dialog each time.
    if (languages == m_competitorLanguages)
        return;
    m_competitorLanguages = std::move(languages);
    if (m_modal) {
        m_modal->flow().competitorLanguages = m_competitorLanguages;
        m_modal->refresh();
    }
}

void LocalizeView::reloadAfterDiscard()
{
    std::map<QString, QString> statuses;
    // Reduces the changes to id and status, so an update to anything else in them ends at the
    // comparison below.
    for (const auto &[id, change] : m_changes->changes())
        statuses[id] = change.status;
    if (statuses == m_changeStatuses)
        return;
    m_changeStatuses = std::move(statuses);
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    if (!app)
        return;
    // A row counts when it names a change and that change is known with the status "discarded".
    // Rows without a change id, or with one missing from the map, do not cause a reload.
    const bool discarded = std::any_of(m_store->rows().begin(), m_store->rows().end(), [this](const LocDraftRow &row) {
        if (!row.changeID)
            return false;
        const auto found = m_changeStatuses.find(*row.changeID);
        return found != m_changeStatuses.end() && found->second == QLatin1String("discarded");
    });
    if (!discarded)
        return;
    // The store outlives the screen (it is kept on the state), and so does this reload.
    m_store->refreshAfterDiscard(app->id);
}

void LocalizeView::setSection(LocalizeSection section)
{
    // Asking for the current section is a no-op, except for a step whose dialog does not exist
    // yet: that case goes on and opens it.
    if (section == m_section && (section == LocalizeSection::Home || m_modal))
        return;
    m_section = section;
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    // A step needs an app to work on, so without one any request falls back to Home.
    if (section == LocalizeSection::Home || !app) {
        m_section = LocalizeSection::Home;
        if (m_modal) {
            LocalizeStepModal *modal = m_modal;
            // Cleared before close(), because closing emits finished, which calls setSection(Home)
            // again. That inner call finds the section at Home already and returns on its first
            // line.
            m_modal = nullptr;
            if (m_modalInPlace)
                m_stack->removeWidget(modal);
            modal->close();
            // This can run inside a signal sent by the dialog itself, so deletion waits for the
            // event loop.
            modal->deleteLater();
        }
        refresh();
        return;
    }
    if (!m_modal) {
        // The guided tour shows the step in place of the home: a sheet would cover what the
        // tour is pointing at.
        m_modalInPlace = m_state->isDemo();
        auto *modal = new LocalizeStepModal(m_state, *m_store, app->id, section,
                                            m_modalInPlace ? static_cast<QWidget *>(this) : window(), m_changes);
        if (m_modalInPlace) {
            // Qt::Widget removes the dialog's window flag so that it can be a page of the stack,
            // and without modality the rest of the app stays usable.
            modal->setWindowFlags(Qt::Widget);
            modal->setWindowModality(Qt::NonModal);
            m_stack->addWidget(modal);
        }
        m_modal = modal;
        // The languages are handed over before the refresh, so the dialog's first drawing includes
        // them.
        modal->flow().competitorLanguages = m_competitorLanguages;
        modal->refresh();
        // When the dialog moves between steps by itself, the new section is just noted. Calling
        // setSection() for it would send the same section straight back into the dialog.
        connect(modal, &LocalizeStepModal::sectionChanged, this, [this](LocalizeSection next) {
            if (next == LocalizeSection::Home)
                setSection(LocalizeSection::Home);
            else
                m_section = next;
        });
        // Closing the dialog by any route, such as the Escape key, brings the section back to Home
        // and releases the dialog.
        connect(modal, &QDialog::finished, this, [this] { setSection(LocalizeSection::Home); });
        if (m_modalInPlace)
            m_stack->setCurrentWidget(modal);
        else
            modal->show();
    } else {
        // An open dialog is redirected rather than replaced, so there is never a second one.
        m_modal->setSection(section);
    }
}

void LocalizeView::exportDrafts(bool csv)
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    if (!app)
        return;
    // A failed export is the workspace's error, shown by its banner like every other failure.
    Exporter::Panels panels = m_panels;
    // The callback is handed to the export code, so it holds a guarded pointer and does nothing if
    // the store has been deleted by then.
    QPointer<LocalizationStore> store = m_store;
    panels.showFailure = [store](QWidget *, const UserFacingError &error) {
        if (store)
            store->showError(error.message());
    };
    // Failures can arrive through the callback or as an exception; both end in the store's
    // showError().
    try {
        LocalizationExport::save(app->name, m_store->rows(), csv ? Exporter::Format::csv : Exporter::Format::json,
                                 this, panels);
    } catch (const std::exception &error) {
        m_store->showError(UserFacingError::describe(error));
    }
}

void LocalizeView::openGlossary()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    // While a sheet is open, another tap does nothing.
    if (!app || m_glossarySheet)
        return;
    auto *sheet = new GlossaryEditor(*m_store, app->id, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_glossarySheet = sheet;
    // open() makes the sheet modal to the window and returns at once, so the sheet is on the heap
    // and deletes itself on closing.
    sheet->open();
}

void LocalizeView::refresh()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    // A missing app wins over everything else. A step shown in place comes next, while a step in
    // its own window leaves the home on view behind it.
    QWidget *shown = !app ? static_cast<QWidget *>(m_empty)
                     : m_modal && m_modalInPlace ? static_cast<QWidget *>(m_modal.data())
                                                 : m_home;
    m_stack->setCurrentWidget(shown);
    if (!app)
        return;
    const LocalizationStore &store = *m_store;
    setCompetitorLanguages(store.competitorLanguages());
    // The retry captures the app id by value, so it acts on the app whose error was shown even if
    // another has been selected since. Edits that failed to save are retried in preference to
    // loading again.
    if (store.error())
        m_banner.post(*store.error(), [this, id = app->id] {
            if (!m_store->failedEdits().isEmpty())
                m_store->retryFailedEdits(id);
            else
                m_store->load(id);
        });
    // True while there is nothing at all to show. A later load that still has languages or rows
    // keeps the tiles on view instead of flashing the placeholders.
    const bool waiting = store.loading() && store.locales().empty() && store.rows().empty();
    m_loadingTiles->setVisible(waiting);
    for (QWidget *part : {m_stepTiles, m_toolTiles, m_story})
        part->setVisible(!waiting);
    const LocalizeSummary s = LocalizeSummary::of(store, m_changes);
    const bool picked = !store.targets().isEmpty();
    // Content is filled by position: after the status come done, the button text, primary and
    // disabled, so the order of the flags matters. Without a chosen language this button is the
    // primary one; afterwards the step counts as done and the button turns secondary.
    m_tiles[0]->setContent({1, QStringLiteral("localization-markets"), QStringLiteral("Find markets"),
                            QStringLiteral("Choose the languages for your next audience."), s.marketsStatus, picked,
                            picked ? QStringLiteral("Continue") : QStringLiteral("Find markets to promote your app"),
                            !picked, false});
    // A running translation takes back the done mark even if step two was finished before. The
    // button is disabled as long as no languages are chosen.
    m_tiles[1]->setContent({2, QStringLiteral("localization-translate"), QStringLiteral("Translate"),
                            QStringLiteral("Local search research, then a listing you can review."), s.translateStatus,
                            s.stepTwoDone && !store.running(),
                            s.readyCount > 0 || store.running() ? QStringLiteral("Continue translating")
                                                                : QStringLiteral("Start translating"),
                            picked && !s.stepTwoDone, s.languageCodes.isEmpty()});
    // Enabled when a draft is ready or something is staged. With no draft ready and two staged
    // changes waiting for approval, the button is enabled and primary, although nothing new can be
    // sent.
    m_tiles[2]->setContent({3, QStringLiteral("localization-send"), QStringLiteral("Send to App Store"),
                            QStringLiteral("Review every change before sending it to App Store Connect."), s.sendStatus,
                            s.allStagedApplied && s.readyToSend.isEmpty(), QStringLiteral("Review and send"),
                            !s.readyToSend.isEmpty() || s.waitingApproval > 0,
                            s.readyToSend.isEmpty() && store.staged().empty()});
    // Closed to new taps during a translation run or while edits are unsaved; the next refresh
    // after both have ended opens it again.
    m_glossary->setEnabled(!store.running() && !store.hasUnsavedEdits());
    // One row that is draft, staged or rejected is enough. With no rows any_of yields false, so
    // the tile stays disabled.
    m_export->setEnabled(std::any_of(store.rows().begin(), store.rows().end(), [](const LocDraftRow &row) {
        return statusIn(row.status, {"draft", "staged", "rejected"});
    }));
}

QDialog *LocalizeView::glossarySheet() const { return m_glossarySheet; }

} // namespace Orvane
