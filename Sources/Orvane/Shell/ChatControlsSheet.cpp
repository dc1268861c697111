/*
 * Builds a window-modal sheet that puts one app screen, settings page or connection form over the
 * chat, picked by a ChatControlFeature. The constructor lays out the header and asks makeContent()
 * for the body, which is either a plain widget or a Following that rebuilds its child when apps or
 * connections change. Following compares a string key with the one it last showed, so the child is
 * replaced only when the key differs or the child is gone. A successful connect on a connection
 * form goes through resumeAfterConnecting(), which closes the sheet and retries the chat's blocked
 * request if there is one.
 */
#include "Shell/ChatControlsSheet.h"

#include "Analytics/ConversionView.h"
#include "Analytics/PaywallsView.h"
#include "AppWidgets/ToolbarStorefrontPicker.h"
#include "Changes/ReleasePanel.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatChangesView.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SettingDivider.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Overview/GetStartedView.h"
#include "Settings/AIProvidersSection.h"
#include "Settings/IntegrationSetupView.h"
#include "Settings/MCPSettingsView.h"
#include "Shell/AppFeatureContent.h"
#include "Shell/AppSwitcher.h"
#include "State/AppState.h"
#include "State/Connections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Fetched on each call rather than kept, so a widget is always laid out with what the theme
// answers at that moment.
const ThemeMetrics &m()
{
    return Theme::metrics();
}

// `child` padded on every side.
QWidget *padded(QWidget *child, int padding)
{
    // Made without a parent: the caller's layout, or setParent() in the constructor, takes
    // ownership. The inner layout makes `child` a child of the frame.
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(child);
    return frame;
}

// A vertical scroll over `child` (padded), on the sheet's background.
QWidget *scrolling(QWidget *child, int padding, Qt::Alignment alignment = {})
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(m().spacing.xl);
    // With the default empty alignment the child fills the column's width; a caller that passes
    // one gets the child at its own size hint instead.
    column->addWidget(child, 0, alignment);
    // The stretch takes the spare height, so a short child stays at the top instead of being
    // spread over the viewport.
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

// False both when the provider is listed but not configured and when it isn't listed at all, so
// before the providers have loaded the sheet behaves as if nothing were connected.
bool ascConfigured(const AppState &state)
{
    const std::optional<ProviderStatus> asc =
        state.connections().provider(IntegrationProvider(IntegrationProvider::asc).id());
    return asc && asc->configured;
}

// Content that depends on the state: made again whenever what `which` answers changes.
class Following final : public QWidget {
public:
    // A key of what to show; `make` builds it.
    using Which = std::function<QString()>;
    using Make = std::function<QWidget *(const QString &which)>;

    // The layout has to exist before refresh(), which adds to it, and the closing refresh() builds
    // the first child, so current() has an answer as soon as the constructor returns.
    Following(AppState &state, Which which, Make make)
        : m_which(std::move(which)), m_make(std::move(make))
    {
        m_layout = new QStackedLayout(this);
        connect(&state, &AppState::appsChanged, this, &Following::refresh);
        connect(&state.connections(), &Connections::changed, this, &Following::refresh);
        refresh();
    }

    // The child of the moment. Don't hold on to it: the next refresh() with another key deletes
    // it.
    QWidget *current() const { return m_current; }

private:
    // Runs for every change of the apps or connections, many of which don't matter here. An equal
    // key keeps the child and with it whatever the user has typed or scrolled to; a lost child is
    // made again even under the same key.
    void refresh()
    {
        const QString which = m_which();
        if (m_current && which == m_shown)
            return;
        m_shown = which;
        QWidget *made = m_make(which);
        // The new child is added and made current before the old one goes, so the layout has
        // something to show throughout. On the first run m_current is null and the delete does
        // nothing.
        m_layout->addWidget(made);
        m_layout->setCurrentWidget(made);
        delete m_current.data();
        m_current = made;
    }

    Which m_which;
    Make m_make;
    QStackedLayout *m_layout;
    // A QPointer, so it turns null if the child is destroyed elsewhere, which refresh() takes as a
    // reason to build again.
    QPointer<QWidget> m_current;
    QString m_shown;
};

} // namespace

ChatControlsSheet::ChatControlsSheet(ChatControlFeature feature, AppState &state, QWidget *parent)
    : ChatControlsSheet(feature, state, Options(), parent)
{
}

// The initializer list fills m_feature, m_state and m_options first, because title() and
// makeContent() below read them.
ChatControlsSheet::ChatControlsSheet(ChatControlFeature feature, AppState &state, Options options,
                                     QWidget *parent)
    : QDialog(parent), m_feature(feature), m_state(&state), m_options(std::move(options))
{
    setObjectName(QStringLiteral("chatControls"));
    setWindowTitle(title());
    setWindowModality(Qt::WindowModal);
    setMinimumSize(980, 620);
    resize(1080, 740);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(m().spacing.l, m().spacing.l, m().spacing.l, m().spacing.l);
    header->setSpacing(m().spacing.l);
    header->addWidget(new SymbolView(Icon::SliderHorizontal3, 14, Theme::foreground, this));
    auto *heading = new ThemedLabel(title(), Fonts::system(m().font.callout, QFont::DemiBold),
                                    Theme::foreground, this);
    heading->setObjectName(QStringLiteral("title"));
    header->addWidget(heading);
    header->addStretch(1);
    // `state` may belong to one opened app. The switcher and the storefront picker work on the
    // outermost owner, found by climbing owner() until it is null, while the content below keeps
    // using `state` itself.
    AppState *root = &state;
    while (root->owner())
        root = root->owner();
    auto *switcher = new AppSwitcher(*root, this);
    switcher->setFixedWidth(210);
    header->addWidget(switcher);
    auto *storefront = new ToolbarStorefrontPicker(root->navigation().storefront(), this);
    storefront->setObjectName(QStringLiteral("storefront"));
    storefront->bind(root->navigation());
    storefront->setFixedWidth(180);
    header->addWidget(storefront);
    m_back = new HButton(QStringLiteral("Back to Chat"), HButton::Kind::Secondary, this);
    m_back->setObjectName(QStringLiteral("backToChat"));
    m_back->setToolTip(QStringLiteral("Back to Chat (Esc)"));
    connect(m_back, &QAbstractButton::clicked, this, &ChatControlsSheet::backToChat);
    header->addWidget(m_back);
    column->addLayout(header);
    column->addWidget(new SettingDivider(this));

    // Either a plain view or a Following. The name goes on this outer widget, so it stays the same
    // when a Following swaps its child; content() gives the inner one.
    m_holder = makeContent();
    m_holder->setParent(this);
    m_holder->setObjectName(QStringLiteral("content-") + m_feature.rawValue());
    column->addWidget(m_holder, 1);

    // Whether App Store Connect is connected comes from the engine's data sources.
    if (state.connections().providers().isEmpty() && !state.connections().providersLoading())
        state.requests().accounts().loadProviders();

    Theme::repaintOnChange(this);
    toastHost(this);
}

QString ChatControlsSheet::title() const
{
    return m_feature.title();
}

// Looks through a Following to its present child, so callers see the real view. The answer can
// change between two calls.
QWidget *ChatControlsSheet::content() const
{
    // Following has no Q_OBJECT, which qobject_cast would need, so the test relies on C++ run-time
    // type information.
    if (auto *following = dynamic_cast<Following *>(m_holder))
        return following->current();
    return m_holder;
}

// Picks the view for m_feature. Views that don't scroll by themselves are wrapped by scrolling()
// or padded(); the routed screens and ChatChangesView are returned as they are.
QWidget *ChatControlsSheet::makeContent()
{
    AppState &state = *m_state;
    switch (ChatControlFeature::Value(m_feature)) {
    case ChatControlFeature::Overview:
    case ChatControlFeature::ScheduledTasks:
    case ChatControlFeature::Research:
    case ChatControlFeature::Keywords:
    case ChatControlFeature::Competitors:
    case ChatControlFeature::Reviews:
    case ChatControlFeature::Opportunities:
    case ChatControlFeature::Analytics:
    case ChatControlFeature::Ads:
    case ChatControlFeature::Integrations:
    case ChatControlFeature::Settings:
        // These features are named as the window's routes are.
        if (const std::optional<Route> route = Route::fromRawValue(m_feature.rawValue()))
            return AppFeatureContent::make(*route, state);
        // Reached when the raw value names no route. Control then falls to the assertion below,
        // and where assertions are compiled out the sheet shows an empty widget.
        break;
    case ChatControlFeature::Apps:
        return scrolling(new AddAppPanel(state), m().spacing.xl);
    case ChatControlFeature::Release:
        return makeRelease();
    case ChatControlFeature::Conversion:
        return padded(new ConversionView(state), m().spacing.xl);
    case ChatControlFeature::Paywalls:
        return padded(new PaywallsView(state), m().spacing.xl);
    case ChatControlFeature::Changes:
        return new ChatChangesView(state);
    case ChatControlFeature::AI:
        return scrolling(new AIProvidersSection(*ChatStore::of(state)), m().spacing.xl);
    case ChatControlFeature::AIClients: {
        // An agent given in the options wins. The installed one is looked up only when none is
        // given and findAgent is set; with findAgent off, the view receives no agent.
        std::optional<QString> agent = m_options.agent;
        if (!agent && m_options.findAgent)
            agent = MCPSettingsView::installedAgent();
        return scrolling(new MCPSettingsView(state, m_options.clientSetup, agent), m().spacing.xl);
    }
    case ChatControlFeature::ASC:
        return makeConnection(IntegrationProvider::asc);
    case ChatControlFeature::AppleAds:
        return makeConnection(IntegrationProvider::apple_ads);
    case ChatControlFeature::RevenueCat:
        return makeConnection(IntegrationProvider::revenuecat);
    case ChatControlFeature::Superwall:
        return makeConnection(IntegrationProvider::superwall);
    }
    // Every feature has its content above, as the sheet's tests check.
    Q_ASSERT_X(false, "ChatControlsSheet", "a feature without content");
    return new QWidget;
}

// Chooses between three bodies in a fixed order: adding an app when none is selected, connecting
// App Store Connect when that isn't configured, and the release panel otherwise.
QWidget *ChatControlsSheet::makeRelease()
{
    QPointer<AppState> guarded = m_state;
    // The release panel is the selected app's: another app makes it anew.
    const auto which = [guarded] {
        if (!guarded || !guarded->selectedApp())
            return QStringLiteral("add");
        if (!ascConfigured(*guarded))
            return QStringLiteral("connect");
        // The id is part of the key, so going from app 42 to app 43 turns "release:42" into
        // "release:43" and builds a new panel, while other changes to app 42 leave the key and the
        // panel alone.
        return QStringLiteral("release:") + QString::number(guarded->selectedApp()->id);
    };
    // refresh() calls this right after `which`, with nothing in between, so the selected app that
    // gave a "release:" key is still there when its id is read below.
    return new Following(*m_state, which, [this, guarded](const QString &shown) -> QWidget * {
        if (!guarded)
            return new QWidget;
        QWidget *made = nullptr;
        if (shown == QLatin1String("add")) {
            made = new AddAppPanel(*guarded);
        } else if (shown == QLatin1String("connect")) {
            // This form gets no onConnected: once the provider counts as configured, the key
            // changes and the release panel takes the form's place, with the sheet still open.
            IntegrationSetupView::Options form;
            form.showsHeader = true;
            made = new IntegrationSetupView(*guarded, IntegrationProvider::asc, std::move(form),
                                            m_options.services);
        } else {
            made = new ReleasePanel(guarded.data(), guarded->selectedApp()->id);
        }
        return scrolling(made, m().spacing.xl);
    });
}

// A provider marked as coming soon gets a fixed notice and no Following, since no change of state
// would alter it. The others switch between the bare form and the connected view.
QWidget *ChatControlsSheet::makeConnection(IntegrationProvider provider)
{
    if (provider.isComingSoon()) {
        EmptyState::Content notice;
        notice.symbol = Icon::Clock;
        notice.title = provider.name() + QStringLiteral(" is coming soon");
        notice.message = QStringLiteral("This connection isn’t available in this release. App Store "
                                        "Connect is available now.");
        auto *state = new EmptyState(std::move(notice));
        state->setObjectName(QStringLiteral("comingSoon"));
        return scrolling(state, m().spacing.xl);
    }
    QPointer<AppState> guarded = m_state;
    const auto which = [guarded] {
        return guarded && ascConfigured(*guarded) ? QStringLiteral("connected") : QStringLiteral("form");
    };
    return new Following(*m_state, which, [this, guarded, provider](const QString &shown) -> QWidget * {
        if (!guarded)
            return new QWidget;
        const bool connected = shown == QLatin1String("connected");
        IntegrationSetupView::Options form;
        // The form may report success after the sheet has been destroyed, so the callback holds a
        // QPointer and then does nothing. It is set before the branch because both views hand it
        // on.
        form.onConnected = [self = QPointer(this)] {
            if (self)
                self->resumeAfterConnecting();
        };
        auto *box = new QWidget;
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(m().spacing.l);
        // Not connected: the form is the whole content and shows its own header.
        if (!connected) {
            form.showsHeader = true;
            stack->addWidget(new IntegrationSetupView(*guarded, provider, std::move(form), m_options.services));
            return scrolling(box, m().spacing.xl);
        }
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(m().spacing.s);
        line->addWidget(new SymbolView(Icon::CheckmarkCircleFill, 13, Theme::success, box));
        auto *connectedLine = new ThemedLabel(provider.name() + QStringLiteral(" is connected. Keys are saved on this computer."),
                                              Fonts::system(m().font.body, QFont::Medium), Theme::success, box);
        connectedLine->setObjectName(QStringLiteral("connected"));
        line->addWidget(connectedLine);
        line->addStretch(1);
        stack->addLayout(line);
        auto *toggle = new HButton(QStringLiteral("Update or disconnect keys"), HButton::Kind::Ghost, box);
        toggle->setObjectName(QStringLiteral("updateKeys"));
        toggle->setSymbol(Icon::ChevronRight);
        toggle->setCheckable(true);
        stack->addWidget(toggle, 0, Qt::AlignLeft);
        // The line above already says what is connected, so the folded form leaves out its header.
        form.showsHeader = false;
        auto *setup = new IntegrationSetupView(*guarded, provider, std::move(form), m_options.services);
        setup->setContentsMargins(0, m().spacing.m, 0, 0);
        // Starts folded to match the unchecked toggle and its right-pointing chevron; the handler
        // below changes both together.
        setup->setVisible(false);
        stack->addWidget(setup);
        // `setup` is the connection's context, so the handler goes away with the form.
        connect(toggle, &QAbstractButton::toggled, setup, [toggle, setup](bool open) {
            setup->setVisible(open);
            toggle->setSymbol(open ? Icon::ChevronDown : Icon::ChevronRight);
        });
        return scrolling(box, m().spacing.xl);
    });
}

// Closes the sheet only if there is a request to send again. Each early return leaves it open on
// whatever it shows.
void ChatControlsSheet::resumeAfterConnecting()
{
    if (!m_state)
        return;
    ChatStore *chat = ChatStore::of(*m_state);
    if (!chat)
        return;
    // Without a current conversation an empty list stands in, so the check below needs no case of
    // its own.
    const JSONValue::Array messages = chat->current() ? chat->current()->messages : JSONValue::Array();
    if (!ChatStore::blockedRequest(messages))
        return;
    // A local copy, so that nothing after backToChat() reads a member of the sheet.
    QPointer<AppState> state = m_state;
    // The sheet closes before the retry, so the user is back in the conversation when the request
    // goes out.
    backToChat();
    if (state && chat)
        chat->retryBlockedRequest(*state);
}

void ChatControlsSheet::backToChat()
{
    // Clears the navigation value as well as closing the dialog; if only the dialog closed,
    // navigation would still name this feature as shown.
    if (m_state)
        m_state->navigation().setChatControls(std::nullopt);
    // A sheet that is already hidden isn't rejected a second time.
    if (isVisible())
        reject();
}

void ChatControlsSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole sheet from the current theme colour; repaintOnChange() in the constructor is
    // there to bring this about again when the theme changes.
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
