/*
 * Builds the dialog that walks through the three Localize steps and keeps its frame in line with
 * the store. A change in the app state, the localisation store or the change store leads to
 * refresh(), which settles the selected language, redraws pills, texts and footer, and then lets
 * the step draw itself. Navigation goes through setSection(), which replaces the step's view and
 * refreshes. Going Home only emits sectionChanged, so putting the dialog away is up to whoever
 * listens. Ticks and folds live in m_flow, while the selected language is also kept in the app
 * state's memory.
 */
#include "Localize/LocalizeStepModal.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingDivider.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/GlossaryEditor.h"
#include "Localize/LocalizationExport.h"
#include "Localize/LocalizeTiles.h"
#include "Localize/LocalizeView.h"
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

namespace {

QWidget *divider(QWidget *parent) { return new SettingDivider(parent); }

} // namespace

namespace {

// The pointers refer to string literals, which live as long as the program, so the struct can be
// returned by value. Callers decode them as UTF-8.
struct StepText {
    const char *pill;
    const char *title;
    const char *description;
};

// Home has no text of its own and shares that of Send, so a refresh() that arrives after going
// Home still has something to set.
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

// The order matters: rebuildStep() and refresh() run last because they use the pills, labels,
// buttons and step layout made above them.
LocalizeStepModal::LocalizeStepModal(AppState *state, LocalizationStore &store, std::int64_t appID,
                                     LocalizeSection section, QWidget *window, ChangeStore *changes)
    : QDialog(window), m_state(state), m_store(&store), m_appID(appID), m_section(section)
{
    m_changes = changes;
    // Without a change store from the caller the dialog makes its own, so m_changes is set from
    // here on.
    if (!m_changes) {
        m_changes = new ChangeStore(state, ErrorToastCenter::shared(), this);
    }
    if (state) {
        // Read before the first refresh(), which keeps this language if it is still listed and
        // otherwise moves on to the first one.
        m_selectedLocale = state->memory<LocalizeKept>()->selectedLocale;
        connect(state, &AppState::changed, this, &LocalizeStepModal::refresh);
    }
    connect(m_store, &LocalizationStore::changed, this, &LocalizeStepModal::refresh);
    connect(m_changes, &ChangeStore::changed, this, &LocalizeStepModal::refresh);
    const auto &metrics = Theme::metrics();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Localize"));
    resize(920, 660);
    // QWidget::update() has several overloads; qOverload<>() picks the one without arguments.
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
    // The positions 0, 1 and 2 are also the indexes into m_pills. setSection() and refresh() rely
    // on the same order, so a change here has to be made there too.
    const std::array<LocalizeSection, 3> sections{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (int step = 1; step <= 3; ++step) {
        const LocalizeSection target = sections[std::size_t(step - 1)];
        auto *pill = new HButton(QStringLiteral("%1  %2").arg(step).arg(QString::fromUtf8(stepText(target).pill)),
                                 HButton::Kind::Ghost, header);
        // Read by its number and title, not by the mark drawn in front of the title.
        pill->setAccessibleName(QStringLiteral("Step %1: %2").arg(step).arg(QString::fromUtf8(stepText(target).pill)));
        connect(pill, &QAbstractButton::clicked, this, [this, target] { setSection(target); });
        m_pills.push_back(pill);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    auto *close = new HButton(Icon::Xmark, HButton::Kind::Ghost, header);
    close->setAccessibleName(QStringLiteral("Close"));
    // Goes through setSection() instead of closing the dialog, so the listener of sectionChanged
    // hears of it as it does for Escape and Done.
    connect(close, &QAbstractButton::clicked, this, [this] { setSection(LocalizeSection::Home); });
    pills->addWidget(close);
    headerLayout->addLayout(pills);
    headerLayout->addSpacing(metrics.spacing.s);
    m_title = new ThemedLabel({}, textFont(TextRole::cardTitle, QFont::DemiBold), Theme::foreground, header);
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
    // rebuildStep() inserts the step at index 0, above this stretch, which keeps a short step at
    // the top of the area.
    m_stepLayout->addStretch(1);
    scroll->setWidget(m_stepArea);
    // The dialog paints the theme's background; the step area shows it through.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), because QScrollArea turns this property on for the widget it
    // is given.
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
    // From Send this leads to Translate, and otherwise to Markets. refresh() hides the button on
    // Markets, where there is nothing to go back to.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        setSection(m_section == LocalizeSection::Send ? LocalizeSection::Translate : LocalizeSection::Markets);
    });
    // On Send this button reads "Done" and leads Home.
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        setSection(m_section == LocalizeSection::Markets   ? LocalizeSection::Translate
                   : m_section == LocalizeSection::Translate ? LocalizeSection::Send
                                                             : LocalizeSection::Home);
    });
    toastHost(this, ErrorToastCenter::shared());
    rebuildStep();
    refresh();
}

// The one way to change steps, for the pills and footer as well as for advance(). A step whose
// pill is disabled is refused without a signal, so what can be reached depends on the last
// refresh(). Home is not held back by any pill.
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
    // m_section is already the new one here, so a listener that asks the dialog gets the same
    // answer as the signal carries.
    emit sectionChanged(section);
    // The last step's view stays in place on Home; returning to any step, even the same one,
    // builds a fresh view.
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

// QDialog would reject the dialog on Escape. Here the key takes the same way Home as the close
// button.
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
    // The call can come from a signal of a widget inside the old step, so the view is deleted
    // later, once control is back in the event loop. It is taken out of the layout and hidden at
    // once so that it doesn't show beside the new one.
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
    // The scroll area is two levels up, since the step area's direct parent is the viewport. A new
    // step starts at the top instead of at the old step's scroll position.
    if (auto *scroll = qobject_cast<QScrollArea *>(m_stepArea->parentWidget()->parentWidget()))
        scroll->verticalScrollBar()->setValue(0);
}

// Also runs for each changed signal of the stores and the app state, so it must cope with being
// called at any time after construction. It sets everything anew from the store and doesn't rely
// on what was shown before.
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
            // Chosen when the action runs, not when the banner is posted: edits that failed to
            // save are sent again first, and the store is loaded only when there are none.
            if (!m_store->failedEdits().isEmpty())
                m_store->retryFailedEdits(m_appID);
            else
                m_store->load(m_appID);
        });
    // Taken after the language is settled and used for the whole pass, so the pills, status texts
    // and buttons agree with each other.
    const LocalizeSummary s = LocalizeSummary::of(store, m_changes);
    // Send is done only when all staged changes are applied and no language is still waiting to be
    // sent. A language that becomes ready later takes the mark away again.
    const std::array<bool, 3> done{!store.targets().isEmpty(), s.stepTwoDone, s.allStagedApplied && s.readyToSend.isEmpty()};
    // Markets is open at all times, Translate needs at least one language, and Send needs
    // something ready or already staged.
    const std::array<bool, 3> enabled{true, !s.languageCodes.isEmpty(), !s.readyToSend.isEmpty() || !store.staged().empty()};
    const std::array<LocalizeSection, 3> sections{LocalizeSection::Markets, LocalizeSection::Translate, LocalizeSection::Send};
    for (std::size_t i = 0; i < 3; ++i) {
        const bool current = sections[i] == m_section;
        HButton *pill = m_pills[i];
        // With Markets done and Translate current, the pills read "✓  Markets", "2  Translate" and
        // "3  Send". The current step keeps its number even when it is done.
        const QString mark = done[i] && !current ? QStringLiteral("✓") : QString::number(i + 1);
        pill->setText(mark + QStringLiteral("  ") + QString::fromUtf8(stepText(sections[i]).pill));
        pill->setKind(current ? HButton::Kind::Primary : HButton::Kind::Ghost);
        pill->setAccessibleDescription(current ? QStringLiteral("Selected") : QString());
        // The current pill stays enabled when its condition no longer holds, for example when the
        // last language goes away while Translate is open.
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
        // The same condition as for the Send pill, so the button is not enabled for a step that
        // setSection() would refuse.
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
    // There is no view when the dialog was opened on Home. The step comes last, after the selected
    // language and the frame are up to date.
    if (m_stepView)
        m_stepView->refresh();
}

// Left to QWidget's cleanup of its children, the step would be deleted only after this class's own
// members were gone.
LocalizeStepModal::~LocalizeStepModal()
{
    // The step reads the modal while it goes; it goes first.
    delete m_stepView;
}

AppState *LocalizeStepModal::state() const { return m_state; }
ChangeStore *LocalizeStepModal::changes() const { return m_changes; }
LocalizeStep *LocalizeStepModal::step() const { return m_stepView; }
QDialog *LocalizeStepModal::recreateQuestion() const { return m_question; }

QString LocalizeStepModal::appName() const
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    return app ? app->name : QString();
}

// Worked out from the store on each call, so a caller between two refreshes doesn't get an old
// list.
QStringList LocalizeStepModal::languageCodes() const
{
    return m_store ? LocalizeSummary::of(*m_store).languageCodes : QStringList();
}

QString LocalizeStepModal::selectedLocale() const { return m_selectedLocale; }

// A code that is not listed doesn't stay. With ja and ko listed, "fr-FR" is stored, refresh()
// finds it missing and calls back here with "ja", and that inner call's refresh() returns at the
// guard. The outer pass then draws "ja".
void LocalizeStepModal::setSelectedLocale(const QString &code)
{
    // This also ends the round trip from refresh(), which calls in here each time, mostly with the
    // code that is already selected.
    if (code == m_selectedLocale)
        return;
    m_selectedLocale = code;
    // Kept on the app state too, so a dialog opened later starts with this language.
    if (m_state)
        m_state->memory<LocalizeKept>()->selectedLocale = code;
    // The extra fields fold away for the next language.
    m_flow.showMoreFields = false;
    refresh();
}

// Leaves a listed selection alone. When no language is listed the selection becomes empty.
void LocalizeStepModal::selectFirstLanguage()
{
    setSelectedLocale(LocalizeFlowRules::firstLanguage(languageCodes(), m_selectedLocale));
}

// A set m_aiReady callback decides alone and is asked even without an app state. Otherwise the
// answer comes from the chat store, and it is no when there is none.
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

// Works only on Markets, the step that fills m_flow.picked from the saved targets on entry;
// elsewhere the ticks may be out of step with the store.
void LocalizeStepModal::saveShortlist()
{
    if (m_section != LocalizeSection::Markets)
        return;
    const QStringList picks = LocalizeFlowRules::sortedPicks(*m_store, m_flow.picked);
    // Saved targets keep their order in sortedPicks(), so the same ticks give the same list and a
    // repeated call writes nothing.
    if (picks == m_store->targets())
        return;
    m_store->setTargets(picks);
    // Stored per app as one string joined by commas: ja and de-DE become "ja,de-DE".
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

// The locales come by value because the coroutine outlives the call. No member is used after the
// await, so the dialog may be closed while the approval is still running.
QCoro::Task<> LocalizeStepModal::addOrApprove(QStringList locales)
{
    QPointer<LocalizationStore> store = m_store;
    if (!store)
        co_return;
    QCoro::Task<> approving = store->approve(m_appID, locales);
    co_await approving;
}

// Moves to the first other language that has no staged row, and to Send when there is none. The
// move to Send goes through setSection(), so its pill has to be enabled by then.
void LocalizeStepModal::advance(const QString &from)
{
    if (const std::optional<QString> next = LocalizeFlowRules::advance(languageCodes(), m_store->rows(), from))
        setSelectedLocale(*next);
    else
        setSection(LocalizeSection::Send);
}

void LocalizeStepModal::askToRecreate(const QString &locale)
{
    // One question at a time: a second request while one is open is dropped, even for another
    // language.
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
    // Only this button starts the translation; Cancel leaves the saved text as it is. The locale
    // is captured by value because open() returns at once and the answer comes after this method
    // has ended.
    connect(replace, &QAbstractButton::clicked, this, [this, locale] {
        if (m_store)
            m_store->start(m_appID, QStringList{locale});
    });
    m_question = question;
    question->open();
}

void LocalizeStepModal::openAISettings()
{
    // Home comes first so that the step is left before the app moves to its settings, and it
    // happens even without an app state.
    setSection(LocalizeSection::Home);
    if (!m_state)
        return;
    // Set before the route, so the anchor is already in place when the route changes.
    m_state->navigation().setSettingsAnchor(QStringLiteral("ai"));
    m_state->navigation().setRoute(Route::Settings);
}

} // namespace Orvane
