/*
 * Builds the general cards of the settings page and keeps their controls in step with the stored
 * state. A user action writes to the defaults, the navigation or a store, whose changed() signals
 * lead to render(), and that reads the stored values back into the controls. Cards with a render()
 * call it at the end of their constructor, so they start with current values. The handlers hold
 * the application state through a QPointer and check it, because it may be gone when they run.
 */
#include "Settings/GeneralSections.h"

#include "Settings/AutoSyncStore.h"

#include "Kit/AppearancePreference.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/HSegmented.h"
#include "Kit/SettingDivider.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingSwitch.h"
#include "Kit/SettingsSection.h"
#include "Kit/StorefrontPicker.h"
#include "Kit/UpdatedDateText.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace Orvane {

namespace {

const QString appTourVisitedKey = QStringLiteral("appTourVisited");

HButton *smallButton(const QString &title)
{
    auto *button = new HButton(title, HButton::Kind::Secondary);
    button->setControlSize(ControlSize::Small);
    return button;
}

// Puts the card into the owner without margins; the owner must not have a layout yet, as Qt allows
// a widget only one. The trailing stretch takes the spare height, so the card stays at the top.
void holdSection(QWidget *owner, SettingsSection *section)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(section);
    outer->addStretch();
}

// The fallback covers a key that was never stored, and goes to boolOr for a stored value as well.
bool storedBool(const UserDefaults &defaults, const QString &key, bool fallback)
{
    const std::optional<JSONValue> value = defaults.value(key);
    return value ? value->boolOr(fallback) : fallback;
}

} // namespace

// MARK: Appearance

AppearanceSection::AppearanceSection(AppState &state, std::shared_ptr<UserDefaults> defaults,
                                     QWidget *parent)
    : QWidget(parent), m_state(&state), m_defaults(std::move(defaults))
{
    // Each option carries the preference's raw value, the same text that is written to the
    // defaults and that render() selects by.
    QList<HSegmented::Option> options;
    for (AppearancePreference preference : AppearancePreferences::all())
        options.append({QVariant(AppearancePreferences::rawValue(preference)),
                        AppearancePreferences::title(preference)});
    m_theme = new HSegmented(options);
    m_theme->setControlSize(ControlSize::Small);
    m_storefront = new StorefrontPicker(state.navigation().storefront());
    m_relative = new SettingSwitch(QStringLiteral("Relative dates"));

    auto *section = new SettingsSection(QStringLiteral("Appearance"));
    section->addRow(new SettingRow(QStringLiteral("Theme"), std::nullopt, m_theme));
    section->addRowAfterDivider(
        new SettingRow(QStringLiteral("Default country"), QStringLiteral("Used for new searches."), m_storefront));
    section->addRowAfterDivider(new SettingRow(QStringLiteral("Relative dates"),
                                               QStringLiteral("Show “3 days ago” instead of a date."), m_relative));
    holdSection(this, section);

    // Only the defaults are written here; the selection is drawn again when their changed() signal
    // reaches render().
    connect(m_theme, &HSegmented::activated, this, [this](const QVariant &value) {
        m_defaults->set(AppearancePreferences::defaultsKey, JSONValue(value.toString()));
    });
    connect(m_storefront, &StorefrontPicker::activated, this, [this](const QString &code) {
        if (m_state)
            m_state->navigation().setStorefront(code);
    });
    // setChecked() does not emit clicked, so render() can draw the stored value without writing it
    // back.
    connect(m_relative, &QAbstractButton::clicked, this, [this](bool on) {
        m_defaults->set(UpdatedDateText::relativeKey(), JSONValue(on));
    });
    connect(m_defaults.get(), &UserDefaults::changed, this, &AppearanceSection::render);
    connect(&state.navigation(), &AppNavigation::changed, this, &AppearanceSection::render);
    render();
}

// Reads all three settings afresh whichever signal called, so a change made elsewhere shows here
// too. The storefront keeps its last selection once the state is gone.
void AppearanceSection::render()
{
    m_theme->setSelection(AppearancePreferences::rawValue(AppearancePreferences::saved(*m_defaults)));
    if (m_state)
        m_storefront->setSelection(m_state->navigation().storefront());
    m_relative->setChecked(UpdatedDateText::isRelative(*m_defaults));
}

// MARK: Sync

QString SyncSection::lastHint(const std::optional<SyncSummary> &lastSync, const QDateTime &now)
{
    // A sync that checked 12 keywords and 3 apps gives the relative time followed by “ · 12
    // keywords, 3 apps”. The caller passes the time to measure from.
    if (!lastSync)
        return QStringLiteral("Never");
    return Format::relative(lastSync->date, now) + QStringLiteral(" · ")
         + QString::number(lastSync->keywordsChecked) + QStringLiteral(" keywords, ")
         + QString::number(lastSync->appsChecked) + QStringLiteral(" apps");
}

SyncSection::SyncSection(AppState &state, BackgroundSync *background,
                         std::shared_ptr<UserDefaults> defaults, QWidget *parent)
    : QWidget(parent), m_state(&state), m_autoSyncStore(new AutoSyncStore(background, std::move(defaults), this))
{
    // The store made above is a child of this widget, so it lives as long as the card that listens
    // to it.
    m_autoSync = new SettingSwitch(QStringLiteral("Auto-sync"));
    m_syncNow = new AsyncButton(
        QStringLiteral("Sync now"),
        // The button keeps this function for the whole run.
        [state = QPointer<AppState>(&state)]() -> QCoro::Task<> {
            if (!state)
                co_return;
            // Waiting for the sync keeps the button's run going until the sync has ended.
            Completion<> syncing = state->sync().syncNow();
            co_await syncing;
        },
        HButton::Kind::Secondary);
    m_syncNow->setControlSize(ControlSize::Small);

    auto *section = new SettingsSection(QStringLiteral("Sync"));
    // This hint is chosen once, here; render() later updates only the switch of this row.
    m_autoSyncRow = new SettingRow(QStringLiteral("Auto-sync"),
                                   m_autoSyncStore->available() ? QStringLiteral("Keeps keywords and apps fresh, even when closed.")
                                               : QStringLiteral("Only in the installed app."),
                                   m_autoSync);
    m_lastSyncRow = new SettingRow(QStringLiteral("Last sync"), QString(), m_syncNow);
    section->addRow(m_autoSyncRow);
    section->addRowAfterDivider(m_lastSyncRow);
    holdSection(this, section);

    // clicked carries the position after the click, which becomes the wanted value of flip().
    connect(m_autoSync, &QAbstractButton::clicked, m_autoSyncStore, &AutoSyncStore::flip);
    connect(m_autoSyncStore, &AutoSyncStore::changed, this, &SyncSection::render);
    connect(&state.sync(), &SyncService::changed, this, &SyncSection::render);
    render();
}

bool SyncSection::enabled() const
{
    return m_autoSyncStore->enabled();
}

void SyncSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored window, and are
    // skipped. Otherwise the card is first drawn from what is known, which also brings the
    // relative time up to date, and the answer to refresh() follows through changed().
    if (!event->spontaneous()) {
        render();
        m_autoSyncStore->refresh();
    }
}

Completion<> SyncSection::refreshEnabled()
{
    return m_autoSyncStore->refresh();
}

Completion<> SyncSection::flip(bool wanted)
{
    return m_autoSyncStore->flip(wanted);
}

void SyncSection::render()
{
    // While the registration runs the switch keeps the position the user gave it.
    const AutoSyncStore &autoSync = *m_autoSyncStore;
    m_autoSync->setChecked(autoSync.switching() ? autoSync.wanted() : autoSync.enabled());
    // Locked without an agent, and during a registration, when flip() would refuse anyway.
    m_autoSync->setEnabled(autoSync.available() && !autoSync.switching());
    if (!m_state)
        return;
    const SyncService &sync = m_state->sync();
    // A failed attempt takes the place of the last sync's details, even when an earlier sync
    // succeeded.
    if (sync.syncError()) {
        m_lastSyncRow->setHint(QStringLiteral("Last attempt failed"));
        m_lastSyncRow->setHintColor(Theme::danger);
    } else {
        m_lastSyncRow->setHint(lastHint(sync.lastSync(), QDateTime::currentDateTime()));
        // Set back each time, or the hint would stay in the danger colour after a later success.
        m_lastSyncRow->setHintColor(Theme::secondary);
    }
    // Text and lock follow the service and not the button, so a sync started elsewhere shows here
    // as well.
    m_syncNow->setText(sync.syncing() ? QStringLiteral("Syncing…") : QStringLiteral("Sync now"));
    m_syncNow->setEnabled(!sync.syncing());
}

// MARK: AI clients

AIClientsSection::AIClientsSection(AppState &state, QWidget *parent) : QWidget(parent)
{
    m_setUp = smallButton(QStringLiteral("Set up"));
    auto *section = new SettingsSection(QStringLiteral("AI clients"));
    section->addRow(new SettingRow(QStringLiteral("Use Orvane in your AI"),
                                   QStringLiteral("Claude Code, Codex, Cursor and more."), m_setUp));
    holdSection(this, section);
    connect(m_setUp, &QAbstractButton::clicked, this, [state = QPointer<AppState>(&state)] {
        if (!state)
            return;
        // The request first: the integrations screen reads it when the route shows it.
        state->navigation().setIntegrationRequest(QStringLiteral("ai-clients"));
        state->navigation().setRoute(Route::Integrations);
    });
}

// MARK: Tours

TourSection::TourSection(AppState &state, std::shared_ptr<UserDefaults> defaults, QWidget *parent)
    : QWidget(parent), m_defaults(std::move(defaults))
{
    m_replay = smallButton(QStringLiteral("Replay tour"));
    m_appTour = smallButton(QStringLiteral("Start tour"));
    auto *section = new SettingsSection(QStringLiteral("Tours"));
    section->addRow(new SettingRow(
        QStringLiteral("Meet your app"),
        QStringLiteral("A short tour of what Orvane finds for your app. Only reads public App Store data."),
        m_replay));
    // The divider is made by hand, not through addRowAfterDivider, because render() must hide it
    // together with the row.
    m_appTourDivider = new SettingDivider;
    m_appTourRow = new SettingRow(QStringLiteral("App tour"),
                                  QStringLiteral("Every screen, one at a time, with sample data."), m_appTour);
    section->addRow(m_appTourDivider);
    section->addRow(m_appTourRow);
    holdSection(this, section);

    connect(m_replay, &QAbstractButton::clicked, this, [state = QPointer<AppState>(&state)] {
        if (state)
            state->replayTour();
    });
    connect(m_appTour, &QAbstractButton::clicked, this, [state = QPointer<AppState>(&state)] {
        if (state)
            state->startAppTour();
    });
    // Each change of the defaults draws the row again, so it appears as soon as the tour is marked
    // as visited, without reopening the page.
    connect(m_defaults.get(), &UserDefaults::changed, this, &TourSection::render);
    render();
}

void TourSection::render()
{
    // A missing key counts as not visited, which hides both the row and the divider that would
    // otherwise be left at the end of the card.
    const bool visited = storedBool(*m_defaults, appTourVisitedKey, false);
    m_appTourDivider->setVisible(visited);
    m_appTourRow->setVisible(visited);
}

// MARK: Data

DataSection::DataSection(QString dataDirectory, Reveal reveal, QWidget *parent) : QWidget(parent)
{
    // Calling an empty std::function throws, so the real file manager is put in its place.
    if (!reveal)
        reveal = [](QString path) { return FileManagerReveal::reveal(std::move(path)); };
    // The lambda is no coroutine itself: it hands copies of the path and the function to the
    // static reveal(), whose frame keeps them while it waits.
    m_show = new AsyncButton(
        QStringLiteral("Show in file manager"),
        [dataDirectory, reveal]() -> QCoro::Task<> { return DataSection::reveal(dataDirectory, reveal); },
        HButton::Kind::Secondary);
    m_show->setControlSize(ControlSize::Small);
    auto *section = new SettingsSection(QStringLiteral("Data"));
    // The path itself is the hint, so it can be read here even when no file manager opens; the
    // failure toast points to it.
    m_row = new SettingRow(QStringLiteral("Stored on this computer"), dataDirectory, m_show,
                           Theme::secondary, true);
    section->addRow(m_row);
    holdSection(this, section);
}

QCoro::Task<> DataSection::reveal(QString dataDirectory, Reveal reveal)
{
    // This calls the parameter, which hides the member function of the same name, so it is no
    // recursion.
    QCoro::Task<FileManagerReveal::Outcome> revealing = reveal(dataDirectory);
    const FileManagerReveal::Outcome outcome = co_await revealing;
    // Only Failed is reported; other outcomes end quietly.
    if (outcome == FileManagerReveal::Outcome::Failed)
        ErrorToastCenter::shared().show(
            QStringLiteral("Couldn't open the data folder."), {}, ToastKind::Error,
            UserFacingError{QStringLiteral("Couldn't open the data folder"),
                            QStringLiteral("No file manager answered."),
                            QStringLiteral("Its path is shown under “Stored on this computer”."),
                            std::nullopt});
}

} // namespace Orvane
