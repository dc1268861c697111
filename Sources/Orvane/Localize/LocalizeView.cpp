#include "Localize/LocalizeView.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/MarketsStep.h"
#include "Localize/SendStep.h"
#include "Localize/TranslateStep.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;

namespace {

bool statusIn(const QString &status, std::initializer_list<const char *> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char *one) { return status == QLatin1String(one); });
}

bool noIssues(const LocDraftRow &row)
{
    for (LocalizationRules::Field field : LocalizationRules::allFields())
        if (!row.issues(field).isEmpty())
            return false;
    return true;
}

QString shortlistKey(std::int64_t appID) { return QStringLiteral("localize.shortlist.") + QString::number(appID); }

QWidget *divider(QWidget *parent) { return new SettingDivider(parent); }

} // namespace

// MARK: Texts

QString LocalizeText::statusLabel(const LocaleInfo &info)
{
    if (info.status == QLatin1String("live") || info.status == QLatin1String("public_localized"))
        return QStringLiteral("On your page");
    if (info.status == QLatin1String("in_next_version"))
        return QStringLiteral("In next version");
    if (info.status == QLatin1String("unchecked"))
        return QStringLiteral("Not checked");
    return QStringLiteral("Not added yet");
}

QString LocalizeText::reachText(const LocaleInfo &info)
{
    if (!info.reach.isEmpty()) {
        const QStringList shown = info.reach.mid(0, 3);
        QString text = QStringLiteral("Reaches ") + shown.join(QStringLiteral(", "));
        const int more = std::max(int(info.reach.size()), info.reachCount) - int(shown.size());
        if (more >= 1)
            text += QStringLiteral(" +%1 more").arg(more);
        return text;
    }
    if (info.storefront.isEmpty())
        return info.code;
    const QString code = info.storefront.toUpper();
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    const QString name = territory == QLocale::AnyTerritory ? code : QLocale::territoryToString(territory);
    return QStringLiteral("Main country: ") + name;
}

QString LocalizeText::isoLanguage(const QString &code)
{
    QString language = code.section(QLatin1Char('-'), 0, 0).toLower();
    if (language == QLatin1String("no"))
        language = QStringLiteral("nb");
    return language.toUpper();
}

QString LocalizeText::flag(const QString &country)
{
    if (country.size() != 2)
        return {};
    QString out;
    for (const QChar c : country.toUpper()) {
        if (c < u'A' || c > u'Z')
            return {};
        const char32_t symbol = 0x1F1E6 + char32_t(c.unicode() - u'A');
        out += QString::fromUcs4(&symbol, 1);
    }
    return out;
}

// MARK: Summary

QString LocalizeSummary::names(const LocalizationStore &store, const QStringList &codes)
{
    QStringList shown;
    for (const QString &code : codes.mid(0, 3))
        shown.append(store.name(code));
    QString text = shown.join(QStringLiteral(", "));
    if (codes.size() >= 4)
        text += QStringLiteral(" +%1 more").arg(codes.size() - 3);
    return text;
}

LocalizeSummary LocalizeSummary::of(const LocalizationStore &store, const ChangeStore *changes)
{
    LocalizeSummary out;
    const auto add = [&](const QString &code) {
        if (!out.languageCodes.contains(code))
            out.languageCodes.append(code);
    };
    for (const QString &code : store.targets())
        add(code);
    for (const LocDraftRow &row : store.rows())
        add(row.locale);
    for (const auto &[code, state] : store.run())
        add(code);

    for (const LocDraftRow &row : store.rows()) {
        const bool clean = noIssues(row);
        if (row.status == QLatin1String("draft") && clean)
            out.readyToSend.append(row.locale);
        if (statusIn(row.status, {"draft", "staged"}) && clean)
            ++out.readyCount;
    }
    bool allApplied = !store.staged().empty();
    for (const StagedChange &held : store.staged()) {
        std::optional<StagedChange> current = changes ? changes->change(held.id) : std::nullopt;
        const QString &status = current ? current->status : held.status;
        if (status == QLatin1String("pending"))
            ++out.waitingApproval;
        if (status != QLatin1String("applied"))
            allApplied = false;
    }
    out.allStagedApplied = allApplied;
    out.stepTwoDone = !out.languageCodes.isEmpty() &&
                      std::all_of(out.languageCodes.begin(), out.languageCodes.end(), [&](const QString &code) {
                          return std::any_of(store.rows().begin(), store.rows().end(), [&](const LocDraftRow &row) {
                              return row.locale == code && statusIn(row.status, {"draft", "staged"}) && noIssues(row);
                          });
                      });

    out.marketsStatus = store.targets().isEmpty()
                            ? QStringLiteral("Not started")
                            : QStringLiteral("%1 picked: ").arg(store.targets().size()) + names(store, store.targets());
    if (store.running()) {
        int settled = 0;
        for (const auto &[code, state] : store.run())
            if (state.kind != LocRunState::Kind::Working && state.kind != LocRunState::Kind::Queued)
                ++settled;
        out.translateStatus = QStringLiteral("Translating… %1 of %2 done").arg(settled).arg(store.run().size());
    } else if (out.languageCodes.isEmpty()) {
        out.translateStatus = QStringLiteral("Pick languages first");
    } else {
        out.translateStatus =
            QStringLiteral("%1 of %2 checked and ready").arg(out.readyCount).arg(out.languageCodes.size());
    }
    if (out.waitingApproval >= 1)
        out.sendStatus = QStringLiteral("%1 waiting for your approval").arg(out.waitingApproval);
    else if (!out.readyToSend.isEmpty())
        out.sendStatus = QStringLiteral("%1 ready to send").arg(out.readyToSend.size());
    else if (out.allStagedApplied)
        out.sendStatus = QStringLiteral("All sent");
    else if (!store.staged().empty())
        out.sendStatus = QStringLiteral("Needs attention");
    else
        out.sendStatus = QStringLiteral("Nothing to send yet");
    return out;
}

// MARK: Workspace

LocalizeView::LocalizeView(AppState &state, LocalizationStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store ? store : new LocalizationStore({}, this))
{
    m_changes = new ChangeStore(ErrorToastCenter::shared(), this);
    m_changes->setGateway(&state);
    connect(m_changes, &ChangeStore::changed, this, &LocalizeView::reloadAfterDiscard);
    connect(m_changes, &ChangeStore::changed, this, &LocalizeView::refresh);
    build();
    connect(m_store, &LocalizationStore::changed, this, &LocalizeView::refresh);
    connect(&state, &AppState::changed, this, [this] {
        if (isVisible())
            loadIfNeeded();
        refresh();
    });
    // The guided tour opens the step it is showing; the screen follows whenever it moves on.
    m_tourSection = state.navigation().tourSection();
    connect(&state.navigation(), &AppNavigation::changed, this, [this] {
        if (!m_state || m_state->navigation().tourSection() == m_tourSection)
            return;
        m_tourSection = m_state->navigation().tourSection();
        setSection(sectionNamed(m_tourSection));
    });
    refresh();
}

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
    heading->addWidget(new ThemedLabel(QStringLiteral("Localize"), Fonts::system(22, QFont::DemiBold), Theme::foreground, content));
    heading->addWidget(new ThemedLabel(
        QStringLiteral("Show your App Store page in more languages to reach people in more countries."),
        Fonts::system(metrics.font.body), Theme::secondary, content));
    layout->addLayout(heading);

    auto *steps = new TileGrid(content);
    const std::array<LocalizeSection, 3> opens{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (int step = 1; step <= 3; ++step) {
        auto *tile = new BentoTile(
            [this, step, opens] {
                if (step != 1) {
                    setSection(opens[std::size_t(step - 1)]);
                    return;
                }
                const LocalizeSummary summary = LocalizeSummary::of(*m_store);
                setSection(summary.languageCodes.isEmpty() ? LocalizeSection::Markets
                           : summary.stepTwoDone           ? LocalizeSection::Send
                                                           : LocalizeSection::Translate);
            },
            steps);
        m_tiles.push_back(tile);
        steps->addTile(tile);
    }
    layout->addWidget(steps);

    auto *tools = new TileGrid(content);
    m_glossary = new SmallTile(Icon::DocText, QStringLiteral("Glossary"),
                               QStringLiteral("Words to keep the same in every language, like your app name."),
                               [this] { openGlossary(); }, tools);
    auto *history = new SmallTile(Icon::ClockArrowCirclepath, QStringLiteral("History"),
                                  QStringLiteral("Past listing changes and how they performed."),
                                  [this] {
                                      if (!m_state)
                                          return;
                                      m_state->defaults()->set(QStringLiteral("overviewTab"), JSONValue(QStringLiteral("history")));
                                      m_state->navigation().setRoute(Route::Overview);
                                  },
                                  tools);
    m_export = new SmallTile(Icon::SquareAndArrowUp, QStringLiteral("Export"),
                             QStringLiteral("Download your translations as a CSV file."),
                             [this] { exportDrafts(true); }, tools);
    m_export->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_export, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_export);
        menu.addAction(QStringLiteral("Export JSON…"), this, [this] { exportDrafts(false); });
        menu.exec(m_export->mapToGlobal(at));
    });
    tools->addTile(m_glossary);
    tools->addTile(history);
    tools->addTile(m_export);
    layout->addWidget(tools);
    layout->addWidget(new LocalizationStoryView(Clock::system(), content));
    layout->addStretch(1);
    scroll->setWidget(content);
    m_stack->addWidget(m_home);
}

void LocalizeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadIfNeeded();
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
    const QString key = QString::number(app->id) + QLatin1Char('|') + m_state->navigation().storefront();
    if (key == m_loadedKey)
        return;
    m_loadedKey = key;
    m_store->setState(m_state);
    const std::int64_t appID = app->id;
    Async::detach([](QPointer<LocalizeView> self, std::int64_t appID, QString key) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> loading = self->m_store->load(appID);
        co_await loading;
        if (!self || self->m_loadedKey != key)
            co_return;
        self->restoreShortlist(appID);
        QCoro::Task<std::optional<std::vector<CompetitorLanguage>>> looking =
            loadCompetitorLanguages(self->m_state, appID);
        std::optional<std::vector<CompetitorLanguage>> found = co_await looking;
        // A storefront switched meanwhile has started its own lookup.
        if (self && found && self->m_loadedKey == key)
            self->setCompetitorLanguages(std::move(*found));
    }(QPointer(this), appID, key));
}

void LocalizeView::setCompetitorLanguages(std::vector<CompetitorLanguage> languages)
{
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
    for (const auto &[id, change] : m_changes->changes())
        statuses[id] = change.status;
    if (statuses == m_changeStatuses)
        return;
    m_changeStatuses = std::move(statuses);
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    if (!app)
        return;
    const bool discarded = std::any_of(m_store->rows().begin(), m_store->rows().end(), [this](const LocDraftRow &row) {
        if (!row.changeID)
            return false;
        const auto found = m_changeStatuses.find(*row.changeID);
        return found != m_changeStatuses.end() && found->second == QLatin1String("discarded");
    });
    if (!discarded)
        return;
    // The store outlives the screen (it is kept on the state), and so does this reload.
    Async::detach([](QPointer<LocalizationStore> store, std::int64_t appID) -> QCoro::Task<> {
        if (!store)
            co_return;
        QCoro::Task<> drafts = store->reloadDrafts(appID);
        co_await drafts;
        if (!store)
            co_return;
        QCoro::Task<> staged = store->loadStaged();
        co_await staged;
    }(m_store, app->id));
}

void LocalizeView::restoreShortlist(std::int64_t appID)
{
    if (!m_state)
        return;
    const std::optional<JSONValue> stored = m_state->defaults()->value(shortlistKey(appID));
    if (!stored || !stored->string())
        return;
    QStringList targets;
    for (const QString &code : stored->string()->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!targets.contains(code))
            targets.append(code);
    for (const QString &code : m_store->targets())
        if (!code.isEmpty() && !targets.contains(code))
            targets.append(code);
    m_store->setTargets(targets);
}

void LocalizeView::setSection(LocalizeSection section)
{
    if (section == m_section && (section == LocalizeSection::Home || m_modal))
        return;
    m_section = section;
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    if (section == LocalizeSection::Home || !app) {
        m_section = LocalizeSection::Home;
        if (m_modal) {
            LocalizeStepModal *modal = m_modal;
            m_modal = nullptr;
            if (m_modalInPlace)
                m_stack->removeWidget(modal);
            modal->close();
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
            modal->setWindowFlags(Qt::Widget);
            modal->setWindowModality(Qt::NonModal);
            m_stack->addWidget(modal);
        }
        m_modal = modal;
        modal->flow().competitorLanguages = m_competitorLanguages;
        modal->refresh();
        connect(modal, &LocalizeStepModal::sectionChanged, this, [this](LocalizeSection next) {
            if (next == LocalizeSection::Home)
                setSection(LocalizeSection::Home);
            else
                m_section = next;
        });
        connect(modal, &QDialog::finished, this, [this] { setSection(LocalizeSection::Home); });
        if (m_modalInPlace)
            m_stack->setCurrentWidget(modal);
        else
            modal->show();
    } else {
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
    QPointer<LocalizationStore> store = m_store;
    panels.showFailure = [store](QWidget *, const UserFacingError &error) {
        if (store)
            store->showError(error.message());
    };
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
    if (!app || m_glossarySheet)
        return;
    auto *sheet = new GlossaryEditor(*m_store, app->id, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_glossarySheet = sheet;
    sheet->open();
}

void LocalizeView::refresh()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    QWidget *shown = !app ? static_cast<QWidget *>(m_empty)
                     : m_modal && m_modalInPlace ? static_cast<QWidget *>(m_modal.data())
                                                 : m_home;
    m_stack->setCurrentWidget(shown);
    if (!app)
        return;
    const LocalizationStore &store = *m_store;
    if (store.error())
        m_banner.post(*store.error(), [this, id = app->id] {
            if (!m_store->failedEdits().isEmpty())
                m_store->retryFailedEdits(id);
            else
                Async::detach(m_store->load(id));
        });
    const LocalizeSummary s = LocalizeSummary::of(store, m_changes);
    const bool picked = !store.targets().isEmpty();
    m_tiles[0]->setContent({1, QStringLiteral("localization-markets"), QStringLiteral("Find markets"),
                            QStringLiteral("Choose the languages for your next audience."), s.marketsStatus, picked,
                            picked ? QStringLiteral("Continue") : QStringLiteral("Find markets to promote your app"),
                            !picked, false});
    m_tiles[1]->setContent({2, QStringLiteral("localization-translate"), QStringLiteral("Translate"),
                            QStringLiteral("Local search research, then a listing you can review."), s.translateStatus,
                            s.stepTwoDone && !store.running(),
                            s.readyCount > 0 || store.running() ? QStringLiteral("Continue translating")
                                                                : QStringLiteral("Start translating"),
                            picked && !s.stepTwoDone, s.languageCodes.isEmpty()});
    m_tiles[2]->setContent({3, QStringLiteral("localization-send"), QStringLiteral("Send to App Store"),
                            QStringLiteral("Review every change before sending it to App Store Connect."), s.sendStatus,
                            s.allStagedApplied && s.readyToSend.isEmpty(), QStringLiteral("Review and send"),
                            !s.readyToSend.isEmpty() || s.waitingApproval > 0,
                            s.readyToSend.isEmpty() && store.staged().empty()});
    m_glossary->setEnabled(!store.running() && !store.hasUnsavedEdits());
    m_export->setEnabled(std::any_of(store.rows().begin(), store.rows().end(), [](const LocDraftRow &row) {
        return statusIn(row.status, {"draft", "staged", "rejected"});
    }));
}

// MARK: Step modal

namespace {

struct StepText {
    const char *pill;
    const char *title;
    const char *description;
};

StepText stepText(LocalizeSection section)
{
    switch (section) {
    case LocalizeSection::Markets:
        return {"Markets", "Find markets",
                "Pick the languages you want your App Store page in. Big markets are suggested first. One language "
                "can reach several countries."};
    case LocalizeSection::Translate:
        return {"Translate", "Translate",
                "Pick a language, check the text, then mark it ready to send. Nothing changes on the App Store yet."};
    case LocalizeSection::Send:
    case LocalizeSection::Home:
        break;
    }
    return {"Send", "Send to App Store",
            "Approve each language to write it to App Store Connect. Nothing goes live until you submit the app "
            "version for review."};
}

} // namespace

LocalizeStepModal::LocalizeStepModal(AppState *state, LocalizationStore &store, std::int64_t appID,
                                     LocalizeSection section, QWidget *window, ChangeStore *changes)
    : QDialog(window), m_state(state), m_store(&store), m_appID(appID), m_section(section)
{
    m_changes = changes;
    if (!m_changes) {
        m_changes = new ChangeStore(ErrorToastCenter::shared(), this);
        m_changes->setGateway(state);
    }
    if (state) {
        m_selectedLocale = state->memory<LocalizeKept>()->selectedLocale;
        connect(state, &AppState::changed, this, &LocalizeStepModal::refresh);
    }
    connect(m_store, &LocalizationStore::changed, this, &LocalizeStepModal::refresh);
    connect(m_changes, &ChangeStore::changed, this, &LocalizeStepModal::refresh);
    const auto &metrics = Theme::metrics();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Localize"));
    resize(920, 660);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl);
    headerLayout->setSpacing(metrics.spacing.xs);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(metrics.spacing.m);
    const std::array<LocalizeSection, 3> sections{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (int step = 1; step <= 3; ++step) {
        const LocalizeSection target = sections[std::size_t(step - 1)];
        auto *pill = new HButton(QStringLiteral("%1  %2").arg(step).arg(QString::fromUtf8(stepText(target).pill)),
                                 HButton::Kind::Ghost, header);
        connect(pill, &QAbstractButton::clicked, this, [this, target] { setSection(target); });
        m_pills.push_back(pill);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    auto *close = new HButton(Icon::Xmark, HButton::Kind::Ghost, header);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] { setSection(LocalizeSection::Home); });
    pills->addWidget(close);
    headerLayout->addLayout(pills);
    headerLayout->addSpacing(metrics.spacing.s);
    m_title = new ThemedLabel({}, Fonts::system(20, QFont::DemiBold), Theme::foreground, header);
    m_description = new ThemedLabel({}, Fonts::system(metrics.font.body), Theme::secondary, header);
    m_description->setWordWrap(true);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_description);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_stepArea = new QWidget(scroll);
    m_stepLayout = new QVBoxLayout(m_stepArea);
    m_stepLayout->setContentsMargins(metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl);
    m_stepLayout->setSpacing(metrics.spacing.xl);
    m_stepLayout->addStretch(1);
    scroll->setWidget(m_stepArea);
    // The dialog paints the theme's background; the step area shows it through.
    scroll->viewport()->setAutoFillBackground(false);
    m_stepArea->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(metrics.spacing.l, metrics.spacing.l, metrics.spacing.l, metrics.spacing.l);
    footer->setSpacing(metrics.spacing.l);
    m_back = new HButton(QStringLiteral("Back"), HButton::Kind::Ghost, this);
    m_left = new ThemedLabel({}, Fonts::system(metrics.font.footnote), Theme::secondary, this);
    m_right = new ThemedLabel({}, Fonts::system(metrics.font.footnote), Theme::secondary, this);
    m_next = new HButton(QString(), HButton::Kind::Primary, this);
    footer->addWidget(m_back);
    footer->addWidget(m_left);
    footer->addStretch(1);
    footer->addWidget(m_right);
    footer->addWidget(m_next);
    layout->addLayout(footer);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        setSection(m_section == LocalizeSection::Send ? LocalizeSection::Translate : LocalizeSection::Markets);
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        setSection(m_section == LocalizeSection::Markets   ? LocalizeSection::Translate
                   : m_section == LocalizeSection::Translate ? LocalizeSection::Send
                                                             : LocalizeSection::Home);
    });
    toastHost(this, ErrorToastCenter::shared());
    rebuildStep();
    refresh();
}

void LocalizeStepModal::setSection(LocalizeSection section)
{
    if (section == m_section)
        return;
    if (section != LocalizeSection::Home) {
        const std::size_t index = section == LocalizeSection::Markets ? 0 : section == LocalizeSection::Translate ? 1 : 2;
        if (!m_pills[index]->isEnabled())
            return;
    }
    m_section = section;
    emit sectionChanged(section);
    if (section == LocalizeSection::Home)
        return;
    rebuildStep();
    refresh();
}

void LocalizeStepModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

void LocalizeStepModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        setSection(LocalizeSection::Home);
        return;
    }
    QDialog::keyPressEvent(event);
}

void LocalizeStepModal::rebuildStep()
{
    if (m_stepView) {
        m_stepLayout->removeWidget(m_stepView);
        m_stepView->hide();
        m_stepView->deleteLater();
        m_stepView = nullptr;
    }
    switch (m_section) {
    case LocalizeSection::Markets:
        // Entering the step starts from the saved shortlist.
        m_flow.picked = QSet<QString>(m_store->targets().begin(), m_store->targets().end());
        m_stepView = new MarketsStep(*this, m_stepArea);
        break;
    case LocalizeSection::Translate:
        m_stepView = new TranslateStep(*this, m_stepArea);
        break;
    case LocalizeSection::Send:
        m_stepView = new SendStep(*this, m_stepArea);
        break;
    case LocalizeSection::Home:
        return;
    }
    m_stepLayout->insertWidget(0, m_stepView);
    if (auto *scroll = qobject_cast<QScrollArea *>(m_stepArea->parentWidget()->parentWidget()))
        scroll->verticalScrollBar()->setValue(0);
}

void LocalizeStepModal::refresh()
{
    if (!m_store || m_refreshing)
        return;
    // Selecting the first language refreshes again; one pass draws it.
    m_refreshing = true;
    selectFirstLanguage();
    m_refreshing = false;
    const LocalizationStore &store = *m_store;
    if (store.error())
        m_banner.post(*store.error(), [this] {
            if (!m_store->failedEdits().isEmpty())
                m_store->retryFailedEdits(m_appID);
            else
                Async::detach(m_store->load(m_appID));
        });
    const LocalizeSummary s = LocalizeSummary::of(store, m_changes);
    const std::array<bool, 3> done{!store.targets().isEmpty(), s.stepTwoDone, s.allStagedApplied && s.readyToSend.isEmpty()};
    const std::array<bool, 3> enabled{true, !s.languageCodes.isEmpty(), !s.readyToSend.isEmpty() || !store.staged().empty()};
    const std::array<LocalizeSection, 3> sections{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (std::size_t i = 0; i < 3; ++i) {
        const bool current = sections[i] == m_section;
        HButton *pill = m_pills[i];
        const QString mark = done[i] && !current ? QStringLiteral("✓") : QString::number(i + 1);
        pill->setText(mark + QStringLiteral("  ") + QString::fromUtf8(stepText(sections[i]).pill));
        pill->setKind(current ? HButton::Kind::Primary : HButton::Kind::Ghost);
        pill->setEnabled(current || enabled[i]);
    }
    const StepText text = stepText(m_section);
    m_title->setText(QString::fromUtf8(text.title));
    m_description->setText(QString::fromUtf8(text.description));

    m_back->setVisible(m_section != LocalizeSection::Markets);
    m_left->setVisible(m_section == LocalizeSection::Markets);
    m_right->setVisible(m_section == LocalizeSection::Translate);
    m_left->setText(s.marketsStatus);
    m_right->setText(s.translateStatus);
    switch (m_section) {
    case LocalizeSection::Markets:
        m_next->setText(QStringLiteral("Next: Translate"));
        m_next->setKind(HButton::Kind::Primary);
        m_next->setEnabled(!s.languageCodes.isEmpty());
        break;
    case LocalizeSection::Translate: {
        const bool can = !s.readyToSend.isEmpty() || !store.staged().empty();
        m_next->setText(QStringLiteral("Next: Send"));
        m_next->setKind(can ? HButton::Kind::Primary : HButton::Kind::Secondary);
        m_next->setEnabled(can);
        break;
    }
    case LocalizeSection::Send:
    case LocalizeSection::Home:
        m_next->setText(QStringLiteral("Done"));
        m_next->setKind(HButton::Kind::Primary);
        m_next->setEnabled(true);
        break;
    }
    if (m_stepView)
        m_stepView->refresh();
}

LocalizeStepModal::~LocalizeStepModal()
{
    // The step reads the modal while it goes; it goes first.
    delete m_stepView;
}

AppState *LocalizeStepModal::state() const { return m_state; }
ChangeStore *LocalizeStepModal::changes() const { return m_changes; }
LocalizeStep *LocalizeStepModal::step() const { return m_stepView; }
QDialog *LocalizeStepModal::recreateQuestion() const { return m_question; }
QDialog *LocalizeView::glossarySheet() const { return m_glossarySheet; }

QString LocalizeStepModal::appName() const
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    return app ? app->name : QString();
}

QStringList LocalizeStepModal::languageCodes() const
{
    return m_store ? LocalizeSummary::of(*m_store).languageCodes : QStringList();
}

QString LocalizeStepModal::selectedLocale() const { return m_selectedLocale; }

void LocalizeStepModal::setSelectedLocale(const QString &code)
{
    if (code == m_selectedLocale)
        return;
    m_selectedLocale = code;
    if (m_state)
        m_state->memory<LocalizeKept>()->selectedLocale = code;
    // The extra fields fold away for the next language.
    m_flow.showMoreFields = false;
    refresh();
}

void LocalizeStepModal::selectFirstLanguage()
{
    setSelectedLocale(LocalizeFlowRules::firstLanguage(languageCodes(), m_selectedLocale));
}

bool LocalizeStepModal::aiReady() const
{
    if (m_aiReady)
        return m_aiReady();
    if (!m_state)
        return false;
    ChatStore *chat = ChatStore::of(*m_state);
    return chat && chat->ready();
}

bool LocalizeStepModal::hasEngine() const { return m_store && m_store->hasEngine(); }

void LocalizeStepModal::saveShortlist()
{
    if (m_section != LocalizeSection::Markets)
        return;
    const QStringList picks = LocalizeFlowRules::sortedPicks(*m_store, m_flow.picked);
    if (picks == m_store->targets())
        return;
    m_store->setTargets(picks);
    if (m_state)
        m_state->defaults()->set(shortlistKey(m_appID), JSONValue(picks.join(QLatin1Char(','))));
}

void LocalizeStepModal::copy(const LocDraftRow &row)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(row.copyText());
    ErrorToastCenter::shared().show(m_store->name(row.locale) + QStringLiteral(" listing copied."), {}, ToastKind::Success);
}

QCoro::Task<> LocalizeStepModal::addOrApprove(QStringList locales)
{
    QPointer<LocalizationStore> store = m_store;
    if (!store)
        co_return;
    QCoro::Task<> approving = store->approve(m_appID, locales);
    co_await approving;
}

void LocalizeStepModal::advance(const QString &from)
{
    if (const std::optional<QString> next = LocalizeFlowRules::advance(languageCodes(), m_store->rows(), from))
        setSelectedLocale(*next);
    else
        setSection(LocalizeSection::Send);
}

void LocalizeStepModal::askToRecreate(const QString &locale)
{
    if (m_question)
        return;
    const QString title = QStringLiteral("Replace the saved translation?");
    // The question is the box's own text too: window titles of sheets are not always shown.
    auto *question = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
    question->setInformativeText(QStringLiteral("This replaces the saved text and edits for this language. Existing "
                                                "staged changes are kept."));
    QPushButton *replace = question->addButton(QStringLiteral("Create a new translation"), QMessageBox::DestructiveRole);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    connect(replace, &QAbstractButton::clicked, this, [this, locale] {
        if (m_store)
            m_store->start(m_appID, QStringList{locale});
    });
    m_question = question;
    question->open();
}

void LocalizeStepModal::openAISettings()
{
    setSection(LocalizeSection::Home);
    if (!m_state)
        return;
    m_state->navigation().setSettingsAnchor(QStringLiteral("ai"));
    m_state->navigation().setRoute(Route::Settings);
}

} // namespace Orvane
