#include "Localize/LocalizeView.h"

#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QCheckBox>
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

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::shared().color(Theme::border).name()));
    return line;
}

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

LocalizeSummary LocalizeSummary::of(const LocalizationStore &store)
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
    for (const StagedChange &change : store.staged()) {
        if (change.status == QLatin1String("pending"))
            ++out.waitingApproval;
        if (change.status != QLatin1String("applied"))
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
    build();
    connect(m_store, &LocalizationStore::changed, this, &LocalizeView::refresh);
    connect(&state, &AppState::changed, this, [this] {
        if (isVisible())
            loadIfNeeded();
        refresh();
    });
    refresh();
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
    Async::detach([](QPointer<LocalizeView> self, std::int64_t appID) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> loading = self->m_store->load(appID);
        co_await loading;
        if (self)
            self->restoreShortlist(appID);
    }(QPointer(this), appID));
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
            modal->close();
            modal->deleteLater();
        }
        refresh();
        return;
    }
    if (!m_modal) {
        auto *modal = new LocalizeStepModal(m_state, *m_store, app->id, section, window());
        m_modal = modal;
        connect(modal, &LocalizeStepModal::sectionChanged, this, [this](LocalizeSection next) {
            if (next == LocalizeSection::Home)
                setSection(LocalizeSection::Home);
            else
                m_section = next;
        });
        connect(modal, &QDialog::finished, this, [this] { setSection(LocalizeSection::Home); });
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
    LocalizationExport::save(app->name, m_store->rows(), csv ? Exporter::Format::csv : Exporter::Format::json, this,
                             m_panels);
}

void LocalizeView::openGlossary()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    if (!app)
        return;
    // Terms that stay the same in every language, one a line; fixed translations keep theirs.
    auto *sheet = new QDialog(window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Glossary"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl, metrics.spacing.xl);
    layout->setSpacing(metrics.spacing.m);
    layout->addWidget(new ThemedLabel(QStringLiteral("Words to keep the same in every language, one a line."),
                                      Fonts::system(metrics.font.body), Theme::secondary, sheet));
    auto *terms = new QPlainTextEdit(m_store->glossary().doNotTranslate.join(QLatin1Char('\n')), sheet);
    layout->addWidget(terms, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, sheet);
    auto *save = new HButton(QStringLiteral("Save"), HButton::Kind::Primary, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, sheet, &QDialog::reject);
    connect(save, &QAbstractButton::clicked, sheet, [this, sheet, terms, id = app->id] {
        LocalizationAPI::Glossary glossary = m_store->glossary();
        glossary.doNotTranslate.clear();
        for (const QString &line : terms->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !glossary.doNotTranslate.contains(line.trimmed()))
                glossary.doNotTranslate.append(line.trimmed());
        m_store->setGlossary(glossary);
        Async::detach(m_store->saveGlossary(id));
        sheet->accept();
    });
    toastHost(sheet, ErrorToastCenter::shared());
    sheet->resize(480, 360);
    sheet->show();
}

void LocalizeView::refresh()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    m_stack->setCurrentWidget(app ? m_home : static_cast<QWidget *>(m_empty));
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
    const LocalizeSummary s = LocalizeSummary::of(store);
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
    if (m_modal)
        m_modal->refresh();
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

QString runText(const LocRunState &state)
{
    switch (state.kind) {
    case LocRunState::Kind::Working:
    case LocRunState::Kind::Failed:
        return state.text;
    case LocRunState::Kind::Queued:
        return QStringLiteral("Waiting");
    case LocRunState::Kind::Done:
        return QStringLiteral("Drafted");
    case LocRunState::Kind::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

} // namespace

LocalizeStepModal::LocalizeStepModal(AppState *state, LocalizationStore &store, std::int64_t appID,
                                     LocalizeSection section, QWidget *window)
    : QDialog(window), m_state(state), m_store(&store), m_appID(appID), m_section(section)
{
    const auto &metrics = Theme::metrics();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Localize"));
    if (window)
        resize(window->size());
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
    if (m_step) {
        m_stepLayout->removeWidget(m_step);
        m_step->deleteLater();
        m_step = nullptr;
    }
    m_refreshStep = {};
    switch (m_section) {
    case LocalizeSection::Markets:
        m_step = marketsStep();
        break;
    case LocalizeSection::Translate:
        m_step = translateStep();
        break;
    case LocalizeSection::Send:
        m_step = sendStep();
        break;
    case LocalizeSection::Home:
        return;
    }
    m_stepLayout->insertWidget(0, m_step);
    if (auto *scroll = qobject_cast<QScrollArea *>(m_stepArea->parentWidget()->parentWidget()))
        scroll->verticalScrollBar()->setValue(0);
}

void LocalizeStepModal::refresh()
{
    if (!m_store)
        return;
    const LocalizationStore &store = *m_store;
    if (store.error())
        m_banner.post(*store.error(), [this] {
            if (!m_store->failedEdits().isEmpty())
                m_store->retryFailedEdits(m_appID);
            else
                Async::detach(m_store->load(m_appID));
        });
    const LocalizeSummary s = LocalizeSummary::of(store);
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
    if (m_refreshStep)
        m_refreshStep();
}

QWidget *LocalizeStepModal::marketsStep()
{
    const auto &metrics = Theme::metrics();
    auto *box = new QWidget(m_stepArea);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.s);
    m_refreshStep = [this, box, layout] {
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const LocalizationStore &store = *m_store;
        if (store.locales().empty()) {
            layout->addWidget(new ThemedLabel(store.loading() ? QStringLiteral("Loading languages…")
                                                              : QStringLiteral("No languages to pick from yet."),
                                              Fonts::system(Theme::metrics().font.body), Theme::secondary, box));
            return;
        }
        for (const LocaleInfo &info : store.locales()) {
            const QString flag = info.flags.isEmpty() ? LocalizeText::flag(info.storefront) : LocalizeText::flag(info.flags.first());
            auto *check = new QCheckBox(flag + (flag.isEmpty() ? QString() : QStringLiteral("  ")) + info.name +
                                            QStringLiteral(" — ") + LocalizeText::statusLabel(info) +
                                            QStringLiteral(" · ") + LocalizeText::reachText(info),
                                        box);
            check->setChecked(store.targets().contains(info.code));
            const QString code = info.code;
            connect(check, &QCheckBox::toggled, this, [this, code](bool on) {
                QStringList picks;
                // Picks follow the matrix order, so the shortlist reads the same every time.
                for (const LocaleInfo &one : m_store->locales())
                    if (one.code == code ? on : m_store->targets().contains(one.code))
                        picks.append(one.code);
                if (picks == m_store->targets())
                    return;
                if (m_state)
                    m_state->defaults()->set(shortlistKey(m_appID), JSONValue(picks.join(QLatin1Char(','))));
                m_store->setTargets(picks);
            });
            layout->addWidget(check);
        }
    };
    return box;
}

QWidget *LocalizeStepModal::translateStep()
{
    const auto &metrics = Theme::metrics();
    auto *box = new QWidget(m_stepArea);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.m);
    auto *actions = new QHBoxLayout;
    auto *start = new HButton(QString(), HButton::Kind::Primary, box);
    auto *cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, box);
    auto *settings = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Secondary, box);
    actions->addWidget(start);
    actions->addWidget(cancel);
    actions->addWidget(settings);
    actions->addStretch(1);
    layout->addLayout(actions);
    auto *list = new QVBoxLayout;
    list->setSpacing(metrics.spacing.s);
    layout->addLayout(list);
    const auto waiting = [this] {
        QStringList out;
        for (const QString &code : LocalizeSummary::of(*m_store).languageCodes) {
            const LocDraftRow *row = m_store->row(code);
            if (!row || row->status == QLatin1String("failed"))
                out.append(code);
        }
        return out;
    };
    connect(start, &QAbstractButton::clicked, this, [this, waiting] { m_store->start(m_appID, waiting()); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_store->cancel(); });
    connect(settings, &QAbstractButton::clicked, this, [this] { openAISettings(); });
    m_refreshStep = [this, box, list, start, cancel, settings, waiting] {
        while (QLayoutItem *item = list->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const LocalizationStore &store = *m_store;
        const QStringList todo = waiting();
        start->setText(todo.size() == 1 ? QStringLiteral("Translate 1 language")
                                        : QStringLiteral("Translate %1 languages").arg(todo.size()));
        start->setEnabled(!todo.isEmpty() && !store.running() && !store.loading() && !store.hasUnsavedEdits());
        cancel->setVisible(store.running());
        bool connection = false;
        for (const QString &code : LocalizeSummary::of(store).languageCodes) {
            QString line = store.name(code) + QStringLiteral(" — ");
            const auto state = store.run().find(code);
            const LocDraftRow *row = store.row(code);
            if (state != store.run().end() && (store.running() || state->second.kind == LocRunState::Kind::Failed ||
                                               state->second.kind == LocRunState::Kind::Cancelled)) {
                line += runText(state->second);
                if (state->second.kind == LocRunState::Kind::Failed && needsConnection(state->second.text))
                    connection = true;
            } else if (row) {
                int issues = 0;
                for (LocalizationRules::Field field : LocalizationRules::allFields())
                    issues += int(row->issues(field).size());
                line += row->status == QLatin1String("staged") ? QStringLiteral("Staged")
                        : row->status == QLatin1String("rejected") ? QStringLiteral("Set aside")
                        : issues == 0 ? QStringLiteral("Checked and ready")
                                      : (issues == 1 ? QStringLiteral("1 thing to fix")
                                                     : QStringLiteral("%1 things to fix").arg(issues));
            } else {
                line += QStringLiteral("Not translated yet");
            }
            list->addWidget(new ThemedLabel(line, Fonts::system(Theme::metrics().font.body), Theme::foreground, box));
        }
        settings->setVisible(connection);
    };
    return box;
}

QWidget *LocalizeStepModal::sendStep()
{
    const auto &metrics = Theme::metrics();
    auto *box = new QWidget(m_stepArea);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.m);
    auto *summary = new ThemedLabel({}, Fonts::system(metrics.font.body), Theme::foreground, box);
    summary->setWordWrap(true);
    auto *approve = new HButton(QString(), HButton::Kind::Primary, box);
    auto *staged = new ThemedLabel({}, Fonts::system(metrics.font.footnote), Theme::secondary, box);
    staged->setWordWrap(true);
    layout->addWidget(summary);
    layout->addWidget(approve, 0, Qt::AlignLeft);
    layout->addWidget(staged);
    connect(approve, &QAbstractButton::clicked, this,
            [this] { Async::detach(m_store->approve(m_appID, LocalizeSummary::of(*m_store).readyToSend)); });
    m_refreshStep = [this, summary, approve, staged] {
        const LocalizationStore &store = *m_store;
        const LocalizeSummary s = LocalizeSummary::of(store);
        summary->setText(s.readyToSend.isEmpty() ? QStringLiteral("No translation is ready to send yet.")
                                                 : QStringLiteral("Ready: ") + LocalizeSummary::names(store, s.readyToSend));
        approve->setText(QStringLiteral("Prepare %1 for approval").arg(s.readyToSend.size()));
        approve->setEnabled(!s.readyToSend.isEmpty() && !store.running() && !store.hasUnsavedEdits());
        staged->setText(store.staged().empty()
                            ? QStringLiteral("Staged changes appear here; nothing reaches App Store Connect until you apply them.")
                            : QStringLiteral("%1 staged. %2").arg(store.staged().size()).arg(s.sendStatus));
    };
    return box;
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
