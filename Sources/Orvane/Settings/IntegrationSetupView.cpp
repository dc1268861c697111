/*
 * Builds the credential form for one integration and keeps it in step with an
 * IntegrationSetupStore that it owns. The widgets are made once, in build(); after that render()
 * copies state into them whenever the store or the app's connections report a change. Input goes
 * the other way: edits, the key buttons and the mapping switch call the store, whose changes come
 * back through render(). Connect and disconnect run in the store too, so the view keeps no copy of
 * the credentials beyond the text in its fields. Reading what is stored waits until the form is
 * first shown.
 */
#include "Settings/IntegrationSetupView.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/SettingSwitch.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Settings/IntegrationLinks.h"
#include "State/AppState.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Gives the chosen path, or none when the dialog is cancelled or closes without a selection.
// exec() blocks this call in a nested event loop, so other events are still handled while the
// dialog is open.
std::optional<QString> openKeyFile(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Choose a private key"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

// The store is a child of this widget and is deleted with it. build() has to come before the first
// render(), which uses the labels and buttons without checking most of them for null.
IntegrationSetupView::IntegrationSetupView(AppState &state, IntegrationProvider provider, Options options,
                                           IntegrationSetupStore::Services services, QWidget *parent)
    : QWidget(parent), m_store(new IntegrationSetupStore(state, provider, std::move(services), this)),
      m_options(std::move(options))
{
    setObjectName(QStringLiteral("integrationSetup"));
    build();
    connect(m_store, &IntegrationSetupStore::changed, this, &IntegrationSetupView::render);
    // The status line comes from the connections' check results rather than from the store, so a
    // check that finishes on its own must also trigger a render.
    connect(&state.connections(), &Connections::changed, this, &IntegrationSetupView::render);
    connect(m_store, &IntegrationSetupStore::connectSucceeded, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (m_options.onConnected)
            m_options.onConnected();
    });
    render();
}

// Looks the key up with find(), so asking for a field this provider doesn't show gives null and
// adds no entry to the map.
HField *IntegrationSetupView::field(const QString &key) const
{
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? nullptr : found->second;
}

// A widget gets a show event each time it becomes visible again, for example after switching tabs.
// The flag lets only the first one start the store's read.
void IntegrationSetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_store->appear();
}

// Text for the status row, where an empty result means that the row is hidden. A verified check
// with the identity "Acme" gives "Connected · Acme"; with a missing or empty identity it gives
// "Connected · account verified". A check that needs attention shows its own reason if it has one.
QString IntegrationSetupView::statusText(const std::optional<IntegrationCheckStatus> &check)
{
    if (!check)
        return {};
    switch (check->state) {
    case IntegrationCheckStatus::State::Verified:
        return QStringLiteral("Connected · ") +
               (check->identity && !check->identity->isEmpty() ? *check->identity
                                                               : QStringLiteral("account verified"));
    case IntegrationCheckStatus::State::NeedsAttention:
        return check->reason && !check->reason->isEmpty() ? *check->reason
                                                          : QStringLiteral("Account verification failed.");
    case IntegrationCheckStatus::State::NotConfigured:
        break;
    }
    return {};
}

void IntegrationSetupView::build()
{
    const ThemeMetrics &metrics = Theme::metrics();
    const IntegrationProvider provider = m_store->provider();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);

    if (m_options.showsHeader) {
        auto *header = new QVBoxLayout;
        header->setSpacing(metrics.spacing.xxs);
        header->addWidget(new ThemedLabel(provider.name(), Fonts::system(metrics.font.headline, QFont::DemiBold),
                                          Theme::foreground, this));
        header->addWidget(textLabel(IntegrationSetupStore::tagline(provider), TextRole::body, Theme::secondary, this,
                                    QFont::Normal, TextFlow::Wrap));
        column->addLayout(header);
    }
    column->addWidget(textLabel(IntegrationSetupStore::steps(provider), TextRole::footnote, Theme::foreground, this,
                                QFont::Normal, TextFlow::Wrap));
    column->addWidget(makeLink(QStringLiteral("Create a ") + provider.name() + QStringLiteral(" key ↗"),
                               IntegrationSetupStore::documentationURL(provider), this));

    // Both this row and the status row below are always created; render() decides which of them
    // are visible.
    m_saved = new QWidget(this);
    auto *saved = new QHBoxLayout(m_saved);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(metrics.spacing.s);
    saved->addWidget(new SymbolView(Icon::LockFill, 12, Theme::secondary, m_saved));
    saved->addWidget(new ThemedLabel(QStringLiteral("Credentials saved on this computer"),
                                     Fonts::system(metrics.font.footnote), Theme::secondary, m_saved));
    saved->addStretch(1);
    column->addWidget(m_saved);

    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(metrics.spacing.s);
    m_statusSymbol = new SymbolView(Icon::CheckmarkSealFill, 12, Theme::success, m_statusRow);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_status = new ThemedLabel(QString(), Fonts::system(metrics.font.caption), Theme::success, m_statusRow);
    m_status->setWordWrap(true);
    // Lets the user select and copy the text, which can be a failure reason.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(m_status, 1);
    column->addWidget(m_statusRow);

    // One row per field, in the store's order. The same key names the input widget, indexes
    // m_fields and addresses the value in the store, so the three must stay equal.
    for (const QString &key : IntegrationSetupStore::shownFields(provider)) {
        auto *row = new QVBoxLayout;
        row->setSpacing(metrics.spacing.xs);
        const QString label = IntegrationSetupStore::label(key);
        row->addWidget(new ThemedLabel(label, Fonts::system(metrics.font.footnote), Theme::foreground, this));
        auto *input = new HField({}, this);
        input->setObjectName(key);
        const bool privateKey = IntegrationSetupStore::isPrivateKey(key);
        // The private key is tested separately, so it is masked whatever isSecret() says about it.
        if (privateKey || IntegrationSetupStore::isSecret(key))
            input->lineEdit()->setEchoMode(QLineEdit::Password);
        input->setPlaceholderText(privateKey ? QStringLiteral("Paste the complete .p8 / PEM private key") : label);
        input->lineEdit()->setAccessibleName(label);
        // Only what the user edits: the form's own updates of the field are not edits.
        connect(input->lineEdit(), &QLineEdit::textEdited, this,
                [this, key](const QString &text) { m_store->setValue(key, text); });
        m_fields[key] = input;
        row->addWidget(input);
        if (privateKey) {
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(metrics.spacing.m);
            m_chooseKey = new HButton(QStringLiteral("Choose .p8 or PEM file…"), HButton::Kind::Secondary, this);
            m_chooseKey->setControlSize(ControlSize::Small);
            connect(m_chooseKey, &QAbstractButton::clicked, this, &IntegrationSetupView::chooseKey);
            m_pasteKey = new HButton(QStringLiteral("Paste private key"), HButton::Kind::Secondary, this);
            m_pasteKey->setControlSize(ControlSize::Small);
            connect(m_pasteKey, &QAbstractButton::clicked, this, &IntegrationSetupView::pasteKey);
            // The field is masked, so this label is how the user can tell that a key is present.
            // render() shows it for any non-empty value, whether typed, pasted or read from a
            // file.
            m_keyLoaded = new ThemedLabel(QStringLiteral("Key loaded"), Fonts::system(metrics.font.caption),
                                          Theme::secondary, this);
            buttons->addWidget(m_chooseKey);
            buttons->addWidget(m_pasteKey);
            buttons->addWidget(m_keyLoaded);
            buttons->addStretch(1);
            row->addLayout(buttons);
        }
        column->addLayout(row);
    }

    // Superwall alone asks the user to confirm that its application matches the app selected here.
    // For other providers these widgets are not made, and render() skips them.
    if (provider == IntegrationProvider::superwall) {
        m_selectedApp = new ThemedLabel(QString(), Fonts::system(metrics.font.footnote), Theme::foreground, this);
        column->addWidget(m_selectedApp);
        auto *confirm = new QHBoxLayout;
        confirm->setSpacing(metrics.spacing.m);
        const QString text = QStringLiteral("I confirm this Superwall application belongs to the selected app");
        m_mapping = new SettingSwitch(text, false, this);
        connect(m_mapping, &QAbstractButton::toggled, this,
                [this](bool on) { m_store->setMappingConfirmed(on); });
        confirm->addWidget(m_mapping);
        confirm->addWidget(textLabel(text, TextRole::footnote, Theme::foreground, this, QFont::Normal, TextFlow::Wrap),
                           1);
        column->addLayout(confirm);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(metrics.spacing.m);
    // The title stays empty until render() sets it from the store. The action holds a QPointer, so
    // if it runs after the store is gone it returns a finished completion instead of touching a
    // deleted object.
    m_connect = new AsyncButton(QString(), [store = QPointer(m_store)] { return store ? store->connect() : Completion<>::done(); },
                                HButton::Kind::Primary, this);
    m_connect->setObjectName(QStringLiteral("connect"));
    m_disconnect = new AsyncButton(QStringLiteral("Disconnect"),
                                   [store = QPointer(m_store)] { return store ? store->disconnect() : Completion<>::done(); },
                                   HButton::Kind::Danger, this);
    m_disconnect->setObjectName(QStringLiteral("disconnect"));
    buttons->addWidget(m_connect);
    buttons->addWidget(m_disconnect);
    // The button exists only if the caller supplied a next step; its text depends on the check and
    // is set in render().
    if (m_options.next) {
        m_next = new HButton(QString(), HButton::Kind::Ghost, this);
        connect(m_next, &QAbstractButton::clicked, this, [this] {
            if (m_options.next)
                m_options.next();
        });
        buttons->addWidget(m_next);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(textLabel(QStringLiteral("Saved only on this computer. Validation sends credentials "
                                               "directly to the provider."),
                                TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap));
}

// Brings the widgets in line with the current state. It runs for any change, however small, so it
// must be repeatable and must not feed its own updates back to the store as user input.
void IntegrationSetupView::render()
{
    AppState *state = m_store->state();
    const IntegrationProvider provider = m_store->provider();
    std::optional<IntegrationCheckStatus> check;
    // The store holds the app state through a QPointer, so it can be null here. The form then
    // renders with no check and no selected app.
    if (state) {
        const auto &checks = state->connections().integrationChecks();
        if (const auto found = checks.find(provider.id()); found != checks.end())
            check = found->second;
    }

    m_saved->setVisible(m_store->connected());
    const QString status = statusText(check);
    m_statusRow->setVisible(!status.isEmpty());
    if (!status.isEmpty()) {
        // Reading check is valid here because statusText() returns an empty text when there is
        // none.
        const bool verified = check->state == IntegrationCheckStatus::State::Verified;
        const ColorPair color = verified ? Theme::success : Theme::danger;
        m_status->setText(status);
        static_cast<ThemedLabel *>(m_status)->setColor(color);
        m_statusSymbol->setIcon(verified ? Icon::CheckmarkSealFill : Icon::ExclamationmarkTriangleFill);
        m_statusSymbol->setColor(color);
    }

    for (const auto &[key, input] : m_fields) {
        const QString text = m_store->value(key);
        // Writing only on a difference matters while the user types: each edit reaches the store
        // and may come back here, and setText() would move the cursor to the end and clear the
        // undo history.
        if (input->text() != text)
            input->setText(text);
    }
    if (m_keyLoaded)
        m_keyLoaded->setVisible(!m_store->value(QStringLiteral("private_key_pem")).isEmpty());

    if (m_selectedApp) {
        const std::optional<SavedApp> app = state ? state->selectedApp() : std::nullopt;
        const std::optional<std::int64_t> id = state ? state->selectedAppID() : std::nullopt;
        // With an app named "Notes" and ID 42 this reads "Selected app: Notes (42)"; with neither
        // it reads "Selected app: Choose an app first (—)".
        m_selectedApp->setText(QStringLiteral("Selected app: ") +
                               (app ? app->name : QStringLiteral("Choose an app first")) + QStringLiteral(" (") +
                               (id ? QString::number(*id) : QStringLiteral("—")) + QStringLiteral(")"));
        m_mapping->setEnabled(id.has_value());
        if (m_mapping->isChecked() != m_store->mappingConfirmed()) {
            // setChecked() emits toggled, which would call setMappingConfirmed() from inside the
            // render. Blocking signals keeps this a one-way update.
            const QSignalBlocker quiet(m_mapping);
            m_mapping->setChecked(m_store->mappingConfirmed());
        }
    }

    // An error still held by the store is posted again on every render, so its occurrence is
    // passed along with the text.
    if (const std::optional<ScreenError> &error = m_store->connectionError())
        m_banner.post(error->text, error->occurrence);

    const bool busy = m_store->busy();
    m_connect->setText(m_store->connectTitle());
    m_connect->setEnabled(m_store->canConnect());
    m_disconnect->setVisible(m_store->connected());
    // Disconnect and the next step are both held back while a connect runs, so the user can't
    // remove credentials or move on halfway through it.
    m_disconnect->setEnabled(!busy);
    if (m_next) {
        m_next->setText(check && check->state == IntegrationCheckStatus::State::Verified
                            ? QStringLiteral("Continue")
                            : QStringLiteral("Skip for now"));
        m_next->setEnabled(!busy);
    }
}

// A chooser given in the options replaces the system dialog. Cancelling either leaves the current
// key as it is, and a file the store refuses is reported by the store, so the result isn't needed
// here.
void IntegrationSetupView::chooseKey()
{
    const std::optional<QString> path = m_options.chooseFile ? m_options.chooseFile(this) : openKeyFile(this);
    if (path)
        m_store->loadKeyFile(*path);
}

void IntegrationSetupView::pasteKey()
{
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard, or one without text, must not wipe a key already entered. putValue() is
    // used instead of setValue() so that a shown connect failure stays, and the field itself is
    // filled by the render that follows the store's change.
    if (!text.isEmpty())
        m_store->putValue(QStringLiteral("private_key_pem"), text);
}

} // namespace Orvane
