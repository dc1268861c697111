/*
 * Builds the widgets that stand for one entry of a chat: bubbles, Markdown text, tool calls,
 * staged changes, app controls and failures. ChatItemView is the row: setItem() asks formFor()
 * which form an item takes, builds that widget once and then feeds it updates in place. A tool
 * call uses two of the other cards, one for its failure and one for a failure since cured by a
 * connection. The cards share a ChatContext, whose state pointer may be null, and read the App
 * Store Connect status through ascConnected(). When that status changes, refresh() has to be
 * called on the row, which passes it down.
 */
#include "ChatScreen/ChatCards.h"

#include "AppWidgets/SectionBot.h"
#include "Changes/ChangeCard.h"
#include "Chat/ChatAgent.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatWidgets.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Secrets/IntegrationProvider.h"
#include "StagedChanges/ChangeTools.h"
#include "StagedChanges/StagedChange.h"
#include "State/AppState.h"
#include "State/Connections.h"
#include "Support/Completion.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

// A symbol and a text on one line.
QWidget *symbolLabel(Icon icon, const QString &text, QFont textFont, ColorPair color, QWidget *parent,
                     bool wraps = true)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m().spacing.xs + 1);
    // The icon takes its size from pixelSize(), which Qt reports as -1 for a font sized in points,
    // so callers must pass a font sized in pixels.
    layout->addWidget(new SymbolView(icon, int(textFont.pixelSize()), color, row));
    auto *label = new ThemedLabel(text, textFont, color, row);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(wraps);
    layout->addWidget(label, 1);
    return row;
}

// Sets the anchor before the route, so that code reacting to the route change already finds the
// section to scroll to. Does nothing without a state, and skips raising when no window of the
// application is active.
void openAISettings(AppState *state)
{
    if (!state)
        return;
    state->navigation().setSettingsAnchor(QStringLiteral("ai"));
    state->navigation().setRoute(Route::Settings);
    if (QWidget *window = QApplication::activeWindow() ? QApplication::activeWindow() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}

// True when the provider list is empty and no load is under way, which keeps several cards shown
// together from asking again while one load runs. A load that ends with an empty list makes this
// true again, so the next show asks once more. A true result also tells the caller that `state`
// isn't null.
bool loadsProviders(AppState *state)
{
    return state && state->connections().providers().isEmpty() && !state->connections().providersLoading();
}

// A labelled line of a failure card: nothing for an empty value.
QWidget *failureLine(const QString &label, const QString &value, QWidget *parent)
{
    auto *text = new RichText(textFont(TextRole::footnote), Theme::secondary, parent);
    // Both parts are escaped, so a message holding an angle bracket or an ampersand appears as
    // written. The two-argument arg() fills both places in one pass, so a "%2" inside the label is
    // not filled in by mistake.
    text->setHtml(QStringLiteral("<b>%1:</b> %2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    text->setObjectName(label);
    return text;
}

} // namespace

// The directly known answer wins, even when it is false. While it is still unknown the provider
// list decides, and a list without an "asc" entry counts as not connected.
bool ascConnected(const AppState &state)
{
    if (const std::optional<bool> &known = state.connections().ascConnected())
        return *known;
    const std::optional<ProviderStatus> provider = state.connections().provider(QStringLiteral("asc"));
    return provider && provider->configured;
}

// MARK: ChatFailureCard

ChatFailureCard::ChatFailureCard(ChatContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(m().spacing.l, m().spacing.l, m().spacing.l, m().spacing.l);
    m_layout->setSpacing(m().spacing.m);
    Theme::repaintOnChange(this);
}

// Rebuilds the whole content for a new failure. The same failure with the same flag returns early,
// so repeated refreshes don't close an opened Details section or drop a text selection.
void ChatFailureCard::setFailure(const ChatFailure &failure, bool opensAISettings)
{
    if (m_failure == failure && m_opensSettings == opensAISettings)
        return;
    m_failure = failure;
    m_opensSettings = opensAISettings;
    // The button and the note are children of the content and die with it, so their pointers are
    // cleared at once. Later code tests them to learn whether this failure offers a button or a
    // note.
    delete m_content;
    m_action = nullptr;
    m_note = nullptr;
    auto *content = new QWidget(this);
    m_content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m().spacing.m);
    const UserFacingError &presentation = failure.presentation;
    QWidget *title = symbolLabel(Icon::ExclamationmarkCircle, presentation.title,
                                 textFont(TextRole::footnote, QFont::DemiBold), Theme::danger, content);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    if (!presentation.why.isEmpty())
        column->addWidget(failureLine(QStringLiteral("Why"), presentation.why, content));
    if (!presentation.fix.isEmpty())
        column->addWidget(failureLine(QStringLiteral("How to fix"), presentation.fix, content));
    if (presentation.detail) {
        auto *toggle = new QToolButton(content);
        toggle->setObjectName(QStringLiteral("Details"));
        toggle->setText(QStringLiteral("Details"));
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setFont(textFont(TextRole::caption));
        toggle->setCursor(Qt::PointingHandCursor);
        auto *detail = new ThemedLabel(*presentation.detail, Fonts::monospace(Theme::metrics().font.caption),
                                       Theme::secondary, content);
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The technical detail starts folded away; the toggle's arrow and the label's visibility
        // change together from here on.
        detail->setVisible(false);
        connect(toggle, &QToolButton::toggled, detail, [toggle, detail](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            detail->setVisible(open);
        });
        column->addWidget(toggle, 0, Qt::AlignLeft);
        column->addWidget(detail);
    }
    const auto integration = failure.providerID ? IntegrationProvider::fromRawValue(*failure.providerID)
                                                : std::nullopt;
    // The settings button takes precedence over a provider. Without it, a provider known to
    // IntegrationProvider other than "asc" gets just the note, while "asc" and unknown ids get a
    // button: id "asc" with the name "X" reads "Connect X". A failure that lacks either the id or
    // the name gets neither.
    if (opensAISettings) {
        m_action = new HButton(QStringLiteral("Open AI Settings"), HButton::Kind::Secondary, content);
    } else if (failure.providerID && failure.providerName) {
        if (integration && *failure.providerID != u"asc") {
            m_note = new ThemedLabel(*failure.providerName +
                                         QStringLiteral(" isn’t available yet. Support is coming in a future update."),
                                     textFont(TextRole::caption), Theme::muted, content);
            m_note->setWordWrap(true);
            column->addWidget(m_note);
        } else {
            m_action = new HButton(QStringLiteral("Connect ") + *failure.providerName, HButton::Kind::Secondary, content);
        }
    }
    if (m_action) {
        m_action->setSymbol(Icon::ArrowUpRight);
        m_action->setControlSize(ControlSize::Small);
        connect(m_action, &QAbstractButton::clicked, this, &ChatFailureCard::act);
        column->addWidget(m_action, 0, Qt::AlignLeft);
    }
    m_layout->addWidget(content);
    // Qt doesn't show a child at once when it is added to a parent already on screen. On a hidden
    // card nothing is needed, since the content appears along with the card.
    if (isVisible())
        content->show();
}

// Reads the label back from the button itself, so it matches what is on screen; nothing when the
// current failure has no button.
std::optional<QString> ChatFailureCard::actionTitle() const
{
    return m_action ? std::optional<QString>(m_action->text()) : std::nullopt;
}

std::optional<QString> ChatFailureCard::note() const
{
    return m_note ? std::optional<QString>(m_note->text()) : std::nullopt;
}

// Checks the settings flag first, in the same order as setFailure() picks the button, so that a
// click does what the label says.
void ChatFailureCard::act()
{
    AppState *state = m_context.state;
    if (!state || !m_failure)
        return;
    if (m_opensSettings) {
        openAISettings(state);
        return;
    }
    if (!m_failure->providerID)
        return;
    // App Store Connect is set up in the chat's own controls sheet, so the user stays in the
    // conversation. Other providers leave for the integrations screen.
    if (*m_failure->providerID == u"asc") {
        state->openChatControls(ChatControlFeature::ASC);
        return;
    }
    // The requested provider is stored before the route changes, so it is already there when the
    // integrations screen is opened.
    state->navigation().setIntegrationRequest(*m_failure->providerID);
    state->navigation().setRoute(Route::Integrations);
}

void ChatFailureCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Theme::shared().color(Theme::surface));
    QColor outline = Theme::shared().color(Theme::danger);
    outline.setAlphaF(0.25f);
    painter.setPen(QPen(outline, 1));
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on whole
    // pixels and inside the widget. For a width of 100 the path runs from 0.5 to 99.5 and the
    // stroke covers 0 to 100; without the inset half of it would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.control,
                            Theme::metrics().radius.control);
}

// MARK: ChatKeySetup

ChatKeySetup::ChatKeySetup(ChatContext context, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::metrics().spacing.page, Theme::metrics().spacing.page,
                              Theme::metrics().spacing.page, Theme::metrics().spacing.page);
    // This stretch and its twin at the end share the spare height equally, which keeps the column
    // in the vertical middle.
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m().spacing.xl);
    // The bot takes its moods from the state, so without one the page goes without a bot and keeps
    // its texts and button.
    if (context.state) {
        auto *bot = new SectionBot(context.state->moods(), Bot::Scope, 84, true, false, column);
        layout->addWidget(bot, 0, Qt::AlignHCenter);
    }
    auto *title = new ThemedLabel(QStringLiteral("Connect an AI provider"),
                                  textFont(TextRole::cardTitle, QFont::DemiBold), Theme::foreground, column);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *text =
        new ThemedLabel(QStringLiteral("Choose and connect one provider in Settings. Every AI feature uses it."),
                        textFont(TextRole::body), Theme::secondary, column);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_button = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, column);
    // Captures the state pointer by value, because `context` is a parameter that is gone by the
    // time of a click. A null pointer is handled in openAISettings().
    connect(m_button, &QAbstractButton::clicked, this, [state = context.state] { openAISettings(state); });
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// MARK: ASCConnectedCard

ASCConnectedCard::ASCConnectedCard(ChatContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("ascConnected"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m().spacing.l);
    row->addWidget(symbolLabel(Icon::CheckmarkCircleFill, QStringLiteral("App Store Connect is connected"),
                               textFont(TextRole::footnote, QFont::Medium), Theme::success, this, false));
    m_retry = new HButton(QStringLiteral("Run my request again"), HButton::Kind::Secondary, this);
    m_retry->setControlSize(ControlSize::Small);
    // Both the chat and the state are looked up at the click, and the click does nothing if either
    // is missing.
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (m_context.chat && m_context.state)
            m_context.chat->retryBlockedRequest(*m_context.state);
    });
    row->addWidget(m_retry);
    row->addStretch(1);
    refresh();
}

// Decides whether the retry button is offered: there must be a chat, it must not be busy, and the
// current conversation must hold a blocked request. With no current conversation an empty message
// list is searched instead. The answer is a snapshot, so it has to be asked for again when the
// chat starts or ends a reply.
void ASCConnectedCard::refresh()
{
    ChatStore *chat = m_context.chat;
    bool offer = false;
    if (chat && !chat->busy()) {
        const Conversation *current = chat->current();
        offer = bool(ChatStore::blockedRequest(current ? current->messages : JSONValue::Array()));
    }
    m_retry->setVisible(offer);
}

// MARK: ChatControlsCard

ChatControlsCard::ChatControlsCard(ChatContext context, ChatControlFeature feature, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_feature(feature)
{
    // The name ends in the feature's raw value, so cards for different features can be told apart
    // by name.
    setObjectName(QStringLiteral("chat-controls-") + feature.rawValue());
    setAccessibleName(objectName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m().spacing.m);
    auto *text = new ThemedLabel(QStringLiteral("Use the controls here in Chat. You review and confirm any changes."),
                                 textFont(TextRole::footnote), Theme::secondary, content);
    text->setWordWrap(true);
    column->addWidget(text);
    m_open = new HButton(QStringLiteral("Open ") + feature.title(), HButton::Kind::Primary, content);
    // The sheet decides what the feature shows (the shell's chat controls sheet); the conversion
    // and paywall screens open there too.
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_context.state)
            m_context.state->openChatControls(m_feature);
    });
    column->addWidget(m_open, 0, Qt::AlignLeft);
    // The panel and the connected card are both built up front, and refresh() shows exactly one of
    // them. A change of connection therefore swaps visibility and doesn't rebuild the card.
    m_panel = new Panel(feature.title(), nullptr, false, content, this);
    layout->addWidget(m_panel);
    m_connected = new ASCConnectedCard(m_context, this);
    layout->addWidget(m_connected);
    refresh();
}

// Just the App Store Connect feature has a connected state here; cards for other features keep
// showing their open button.
bool ChatControlsCard::showsConnected() const
{
    return m_feature == ChatControlFeature::ASC && m_context.state && ascConnected(*m_context.state);
}

void ChatControlsCard::refresh()
{
    const bool connected = showsConnected();
    m_panel->setVisible(!connected);
    m_connected->setVisible(connected);
    // The retry offer depends on the chat as well as on the connection, so it is brought up to
    // date each time the connected card is chosen, even if it was visible before.
    if (connected)
        m_connected->refresh();
}

// Asks for the provider list when an App Store Connect card appears before the list is known,
// since ascConnected() may have to fall back on it. Nothing here waits for the load: the card
// changes over at the next refresh().
void ChatControlsCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_feature == ChatControlFeature::ASC && loadsProviders(m_context.state))
        m_context.state->requests().accounts().loadProviders();
}

// MARK: ToolCallCard

QString ToolCallCard::bare(const QString &name)
{
    // Strips the "mcp__server__" prefix, so that the same tool matches whether it is called
    // directly or through a server. "mcp__store__get_app_reviews" splits into mcp, store, get, app
    // and reviews; dropping the first two leaves "get_app_reviews". The server part is taken to be
    // one piece, so it must not hold an underscore. A prefixed name with nothing after the server
    // gives an empty string.
    if (!name.startsWith(QStringLiteral("mcp__")))
        return name;
    QStringList pieces = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.size() <= 2)
        return QString();
    return pieces.mid(2).join(QLatin1Char('_'));
}

// Maps a tool to the section and bot that present it, matching on the bare name. Names starting
// with "watch_" count as competitor tools without being listed, and a name found nowhere, the
// empty one included, falls to Research. A new tool needs an entry here only if Research is not
// its section.
ToolCallCard::Agent ToolCallCard::agent(const QString &name)
{
    static const QSet<QString> reviews{"get_app_reviews", "get_my_reviews", "propose_review_reply"};
    static const QSet<QString> keywords{"get_my_listing",          "propose_listing_change", "analyze_keyword",
                                        "analyze_keywords_bulk",   "get_keyword_suggestions", "get_keyword_history",
                                        "track_keyword",           "search_result_order",    "get_search_term_popularity",
                                        "analyze_metadata",        "suggest_metadata",       "compare_keyword_overlap"};
    static const QSet<QString> competitors{"compare_apps", "get_similar_apps", "get_developer_apps",
                                           "get_product_profile", "update_product_profile"};
    static const QSet<QString> opportunities{"find_opportunities", "discover_niches", "get_top_apps"};
    const QString tool = bare(name);
    if (reviews.contains(tool))
        return {Route::Reviews, Bot::Echo};
    if (keywords.contains(tool))
        return {Route::Keywords, Bot::Tune};
    if (competitors.contains(tool) || tool.startsWith(QStringLiteral("watch_")))
        return {Route::Competitors, Bot::Watch};
    if (opportunities.contains(tool))
        return {Route::Opportunities, Bot::Scout};
    return {Route::Research, Bot::Scope};
}

// Picks the phrase from the id and not at random, so a call keeps its wording through repeated
// refreshes. For "a" the hash is 97, and 97 % 5 = 2 gives "Digging in"; for "ab" it is 97 * 31 +
// 98 = 3105, which gives index 0, "On it". An empty id also gives index 0.
QString ToolCallCard::runningPhrase(const QString &id)
{
    static const QStringList phrases{"On it", "Working on it", "Digging in", "Looking into it", "Crunching"};
    std::uint32_t hash = 0;
    // The remainder is taken at each step, which keeps the hash below 65536 and the next product
    // well within 32 bits however long the id is.
    for (const char32_t scalar : id.toUcs4())
        hash = (hash * 31 + scalar) % 65536;
    return phrases[int(hash % 5)];
}

// A failed call counts as resolved when its cause was the missing App Store Connect link and that
// link exists now. The stored result still says error, so this is worked out afresh from the
// present connection and turns false again if the connection is lost.
bool ToolCallCard::resolved(const Call &call, bool connected)
{
    return call.isError && connected && ChatFailure(call.result, QString()).isMissingAppStoreConnect();
}

// The order of the tests matters. A resolved failure must be caught before the plain error, and an
// error before the running test. A call marked as running that already has a result reads "Done",
// and so does one that is neither running nor has a result.
QString ToolCallCard::status(const Call &call, bool connected)
{
    if (resolved(call, connected))
        return QStringLiteral("Needed a connection");
    if (call.isError)
        return call.repeatsFailure ? QStringLiteral("Couldn't finish: same reason as above")
                                   : QStringLiteral("Couldn't finish");
    if (!(call.running && !call.result))
        return QStringLiteral("Done");
    return runningPhrase(call.id);
}

ToolCallCard::ToolCallCard(ChatContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, m().spacing.xxs, 0, m().spacing.xxs);
    column->setSpacing(m().spacing.m);
    auto *head = new QHBoxLayout;
    head->setSpacing(m().spacing.m);
    m_bot = new BotView(Bot::Scope, 20, this);
    m_bot->setPokeable(false);
    m_bot->setNudge(false);
    head->addWidget(m_bot);
    m_title = new ThemedLabel(QString(), textFont(TextRole::footnote, QFont::DemiBold), Theme::foreground, this);
    head->addWidget(m_title);
    m_status = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::secondary, this);
    m_status->setObjectName(QStringLiteral("status"));
    head->addWidget(m_status, 1);
    column->addLayout(head);
    // Both cards are built once and start hidden; refresh() fills and shows the one that fits the
    // call, or neither.
    m_failure = new ChatFailureCard(m_context, this);
    m_failure->setVisible(false);
    column->addWidget(m_failure);
    m_connected = new ASCConnectedCard(m_context, this);
    m_connected->setVisible(false);
    column->addWidget(m_connected);
}

void ToolCallCard::setCall(const Call &call)
{
    // The flag tells a first call from the default one: without it, a first call equal to an empty
    // Call would be skipped and the title would stay blank.
    if (m_hasCall && call == m_call)
        return;
    m_hasCall = true;
    m_call = call;
    const Agent who = agent(call.name);
    m_bot->setBot(who.bot);
    m_title->setText(who.route.title());
    refresh();
}

QString ToolCallCard::statusText() const
{
    return m_status->text();
}

// Follows the same cases as status(), so face and text agree: working while no result has come,
// sad for an unresolved error, idle for the rest, which includes a failure cured by connecting.
BotMood ToolCallCard::mood() const
{
    const bool connected = m_context.state && ascConnected(*m_context.state);
    if (m_call.running && !m_call.result)
        return BotMood::Working;
    if (m_call.isError && !resolved(m_call, connected))
        return BotMood::Sad;
    return BotMood::Idle;
}

// Derives everything from the stored call and the present connection, so it can run again with no
// new call when the connection changes.
void ToolCallCard::refresh()
{
    const bool connected = m_context.state && ascConnected(*m_context.state);
    const bool isResolved = resolved(m_call, connected);
    m_status->setText(status(m_call, connected));
    m_status->setColor(m_call.isError && !isResolved ? Theme::danger : Theme::secondary);
    const bool inFlight = m_call.running && !m_call.result;
    m_bot->setMood(mood(), 0);
    m_bot->setPriority(inFlight ? std::optional<double>(1) : std::optional<double>(-1));
    m_connected->setVisible(isResolved);
    if (isResolved)
        m_connected->refresh();
    // A repeated failure shows just its status line, which points to the reason above; the full
    // card appears for the first one. So three equal failures in a row give one card and two short
    // lines, provided the caller sets `repeatsFailure` on the later two.
    const bool showsFailure = !isResolved && m_call.isError && !m_call.repeatsFailure;
    if (showsFailure)
        m_failure->setFailure(ChatFailure(m_call.result, bare(m_call.name)), false);
    m_failure->setVisible(showsFailure);
}

// The connection matters here only for a failed call, which may turn out to be resolved, so other
// calls don't trigger a load.
void ToolCallCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_call.isError && loadsProviders(m_context.state))
        m_context.state->requests().accounts().loadProviders();
}

// MARK: ChatItemView

namespace {

// A user's bubble or a context chip, at the trailing edge, at least 80 points from the leading one.
class Bubble final : public QWidget {
public:
    Bubble(bool chip, QWidget *parent) : QWidget(parent), m_chip(chip)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Theme::metrics().spacing.replyIndent, 0, 0, 0);
        row->setSpacing(0);
        // The stretch takes the spare width, which pushes the box to the trailing edge and lets it
        // stay as narrow as its content.
        row->addStretch(1);
        m_box = new Box(chip, this);
        row->addWidget(m_box, 0);
        auto *inner = new QHBoxLayout(m_box);
        if (chip) {
            inner->setContentsMargins(m().spacing.ml, Theme::metrics().spacing.snug, m().spacing.ml,
                                      Theme::metrics().spacing.snug);
            inner->setSpacing(m().spacing.xs);
            inner->addWidget(new SymbolView(Icon::Paperclip, int(m().font.caption), Theme::secondary, m_box));
            m_chipLabel =
                new ThemedLabel(QString(), textFont(TextRole::caption, QFont::Medium), Theme::secondary, m_box);
            m_chipLabel->setMaximumLines(1);
            inner->addWidget(m_chipLabel);
            m_box->setToolTip(QStringLiteral("Attached context"));
        } else {
            inner->setContentsMargins(Theme::metrics().spacing.card, m().spacing.ml, Theme::metrics().spacing.card,
                                      m().spacing.ml);
            m_text = new RichText(textFont(TextRole::callout), Theme::foreground, m_box);
            m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            inner->addWidget(m_text);
        }
    }

    void setText(const QString &text)
    {
        // Stored before fitWidth(), which measures this text and not what the label shows at the
        // moment.
        m_plain = text;
        fitWidth();
        if (m_chip) {
            m_chipLabel->setText(text);
            return;
        }
        // Mentions of the chat's agents are drawn in the accent colour.
        m_text->setHtml(styledMessage(text));
        // The accent colour is written into the HTML as a fixed hex value, so a theme change needs
        // the HTML made again. The flag keeps this to one connection; otherwise each call of
        // setText() would add another.
        if (!m_themed) {
            m_themed = true;
            connect(&Theme::shared(), &Theme::changed, m_text, [this] { m_text->setHtml(styledMessage(m_plain)); });
        }
    }

    static QString styledMessage(const QString &text)
    {
        QString html;
        const QString accent = Theme::shared().color(Theme::accent).name(QColor::HexRgb);
        for (const ChatAgent::Segment &segment : ChatAgent::segments(text)) {
            // Escaping comes before the line breaks are inserted, since the other way round the
            // break tags themselves would be escaped and shown as text.
            const QString escaped = segment.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            // Accent and text are filled in one pass, so a message that contains "%1" or "%2"
            // keeps it as written.
            html += segment.agent ? QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>").arg(accent, escaped)
                                  : escaped;
        }
        return html;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fitWidth();
    }

private:
    // As wide as the longest line, up to the room there is, so short messages stay on one line.
    void fitWidth()
    {
        // A chip sizes itself through its one-line label and has no `m_text`. Before the first
        // layout there may be no width to go by; resizeEvent() calls again once there is one.
        if (m_chip || width() <= 0)
            return;
        // Measured as drawn: the mentions are semibold.
        QTextDocument document;
        document.setDefaultFont(m_text->font());
        // A text document has a margin of its own by default, which would be counted into the
        // measured width.
        document.setDocumentMargin(0);
        document.setHtml(styledMessage(m_plain));
        // Rounded up with two pixels to spare, because a label even slightly narrower than its
        // longest line would wrap it.
        const int natural = int(std::ceil(document.idealWidth())) + 2;
        // At a width of 500 the room is 500 - 80 - 28 = 392: a message 120 wide keeps 120, one 600
        // wide is held to 392 and wraps. At a width of 100 the sum is negative, and the floor of
        // 40 keeps the label usable.
        const int room = std::max(40, width() - 80 - 28);
        m_text->setFixedWidth(std::min(natural, room));
    }

    class Box final : public QWidget {
    public:
        Box(bool chip, QWidget *parent) : QWidget(parent), m_chip(chip) { Theme::repaintOnChange(this); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            if (m_chip) {
                painter.setBrush(Theme::shared().color(Theme::surface));
                painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
                // A radius of half the height rounds the ends fully, whatever height the font
                // gives the chip.
                painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Theme::shared().color(Theme::accentSubtle));
                painter.drawRoundedRect(area, Theme::metrics().radius.panel, Theme::metrics().radius.panel);
            }
        }

    private:
        bool m_chip;
    };

    bool m_chip;
    bool m_themed = false;
    QString m_plain;
    Box *m_box;
    // Exactly one of these two labels is set, depending on `m_chip`; code using either must test
    // the flag first.
    RichText *m_text = nullptr;
    ThemedLabel *m_chipLabel = nullptr;
};

} // namespace

// With Content::Now the row builds its widget in the first setItem(). Otherwise it just records
// what it is given until realise(), so rows that aren't needed yet cost no widgets.
ChatItemView::ChatItemView(ChatContext context, QWidget *parent, Content content)
    : QWidget(parent), m_context(std::move(context)), m_realised(content == Content::Now)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// Chooses the form from the item and the present connection, without touching the row. `change` is
// filled just for Form::Change and `feature` just for Form::Controls. Tool results that fail, are
// still missing or can't be read end as Form::Tool, so a tool call always has something to show.
ChatItemView::Form ChatItemView::formFor(const ChatItem &item, std::optional<ChatControlFeature> &feature,
                                         QByteArray &change) const
{
    switch (item.kind) {
    case ChatItem::Kind::User:
        return Form::User;
    case ChatItem::Kind::Context:
        return Form::Context;
    case ChatItem::Kind::Text:
        // The notice that the store is disconnected is out of date once it is connected, so it is
        // hidden. This makes the form depend on more than the item, which is why refresh() works
        // it out again.
        if (item.text == ChatFailure::disconnectedNotice() && m_context.state && ascConnected(*m_context.state))
            return Form::Hidden;
        return Form::Markdown;
    case ChatItem::Kind::Tool:
        break;
    }
    if (item.result && !item.isError) {
        const QString tool = ToolCallCard::bare(item.name);
        if (ChangeTools::propose().contains(tool)) {
            // The result is text from a tool and may not parse. An exception here must not reach
            // the caller, so it is dropped and the item goes on to the plain tool card.
            try {
                const JSONValue member = JSONValue::parse(*item.result)["change"];
                if (member.isObject() && StagedChange::decode(member)) {
                    // The serialized object is both the data the card is built from and the key by
                    // which setItem() notices a changed proposal.
                    change = member.serialize();
                    return Form::Change;
                }
            } catch (...) {
            }
        } else if (tool == u"show_app_controls") {
            feature = ChatControlFeature::fromToolResult(*item.result);
            if (feature)
                return Form::Controls;
        }
    }
    return Form::Tool;
}

// Takes the item's newest state and does as little as it can: nothing if all inputs are equal, an
// update in place if the form is the same, a new widget otherwise. A tool call counts as running
// if its id is in `running`, or if it has no result yet while the chat is busy.
void ChatItemView::setItem(const ChatItem &item, const std::set<QString> &running, bool busy, bool repeatsFailure)
{
    const bool isRunning = item.kind == ChatItem::Kind::Tool
        && (running.count(item.id) > 0 || (!item.result && busy));
    // A realised row without content must go on even when nothing else changed; realise() and
    // refresh() rely on this to get the widget built. A row not yet realised has no content by
    // design, so there equal inputs are enough to stop.
    if (m_hasItem && (m_content || !m_realised) && item == m_item && m_busy == busy && m_repeats == repeatsFailure
        && m_running == isRunning)
        return;
    m_hasItem = true;
    std::optional<ChatControlFeature> feature;
    QByteArray change;
    const Form form = formFor(item, feature, change);
    if (!m_realised) {
        m_item = item;
        m_busy = busy;
        m_repeats = repeatsFailure;
        m_running = isRunning;
        m_form = form;
        return;
    }
    // Keeping the widget lets a growing reply update its text and a tool card keep its opened
    // details. Change and controls cards take their data when they are built, so a different
    // change or feature needs a new one.
    const bool sameForm = m_content && form == m_form
        && (form != Form::Change || change == m_changeKey) && (form != Form::Controls || feature == m_feature);
    m_item = item;
    m_busy = busy;
    m_repeats = repeatsFailure;
    m_running = isRunning;
    if (!sameForm) {
        delete m_content;
        m_form = form;
        m_feature = feature;
        m_changeKey = change;
        switch (form) {
        case Form::Hidden: m_content = new QWidget(this); break;
        case Form::User: m_content = new Bubble(false, this); break;
        case Form::Context: m_content = new Bubble(true, this); break;
        case Form::Markdown: m_content = new MarkdownView(this); break;
        case Form::Change: {
            // Decoded a second time from the key; formFor() chose this form only after decoding
            // the same object, so a value is expected here.
            const std::optional<StagedChange> decoded = StagedChange::decode(JSONValue::parse(change));
            m_content = new ChangeCard(*decoded, {}, m_context.state, m_context.changes, this);
            break;
        }
        case Form::Controls: m_content = new ChatControlsCard(m_context, *feature, this); break;
        case Form::Tool: m_content = new ToolCallCard(m_context, this); break;
        }
        m_layout->addWidget(m_content);
        if (form == Form::Hidden)
            m_content->hide();
        else if (isVisible())
            m_content->show();
    }
    // The other forms need no update: they received their data when built, or, like the hidden
    // one, have nothing to show.
    switch (m_form) {
    case Form::User:
    case Form::Context: static_cast<Bubble *>(m_content.data())->setText(item.text); break;
    case Form::Markdown: static_cast<MarkdownView *>(m_content.data())->setText(item.text); break;
    case Form::Tool: {
        // A proposal or app-control result that cannot be read is a plain finished call.
        const bool fallback = item.result && !item.isError
            && (ChangeTools::propose().contains(ToolCallCard::bare(item.name))
                || ToolCallCard::bare(item.name) == u"show_app_controls");
        ToolCallCard::Call call{fallback ? QString() : item.id, item.name, item.result, item.isError,
                                fallback ? false : isRunning, fallback ? false : repeatsFailure};
        static_cast<ToolCallCard *>(m_content.data())->setCall(call);
        break;
    }
    default: break;
    }
    invalidateHeight();
}

// Remembers the heights for the last few widths, because laying out text is costly and a layout
// may ask for several widths in turn. With 300, 400, 500 and 600 stored, asking for 700 drops 300,
// the oldest. The heights hold until invalidateHeight() clears them.
int ChatItemView::heightForWidth(int width) const
{
    for (const Measured &measured : m_heights) {
        if (measured.width == width)
            return measured.height;
    }
    int height = m_layout->totalHeightForWidth(width);
    // A row without wrapping text has no height for a width: its size hint holds.
    if (height < 0)
        height = m_layout->totalSizeHint().height();
    if (m_heights.size() >= 4)
        m_heights.erase(m_heights.begin());
    m_heights.push_back({width, height});
    return height;
}

void ChatItemView::invalidateHeight()
{
    // Cleared before the signal, so a listener that measures the row in response gets a fresh
    // height and not the old one.
    m_heights.clear();
    emit resized();
}

bool ChatItemView::event(QEvent *event)
{
    // Something inside changed its size, or the content was hidden with the row until now:
    // the kept height no longer holds.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        invalidateHeight();
    return QWidget::event(event);
}

// Builds the widget of a row made without content; it works once and is never undone. If no item
// has been set yet, the next setItem() builds the widget directly.
void ChatItemView::realise()
{
    if (m_realised)
        return;
    // Must be set before setItem() is called, which would otherwise just record the item again and
    // return.
    m_realised = true;
    if (!m_hasItem)
        return;
    // Copied because setItem() takes a reference and assigns to `m_item` while it still reads from
    // it.
    const ChatItem item = m_item;
    std::set<QString> running;
    // The stored answer is turned back into a set holding this id, so setItem() reaches the same
    // running state as before.
    if (m_running)
        running.insert(item.id);
    setItem(item, running, m_busy, m_repeats);
}

// Brings the row up to date after the connection or the chat changed, with the item itself
// unchanged. A row not yet realised just notes its new form. The feature and the change worked out
// here are dropped, as setItem() works them out again when it builds.
void ChatItemView::refresh()
{
    if (!m_realised && m_hasItem) {
        std::optional<ChatControlFeature> feature;
        QByteArray change;
        m_form = formFor(m_item, feature, change);
        return;
    }
    if (!m_content)
        return;
    std::optional<ChatControlFeature> feature;
    QByteArray change;
    if (formFor(m_item, feature, change) != m_form) {
        // The form depends on the connection (the disconnected notice): make it again.
        const ChatItem item = m_item;
        // Deleting the widget leaves `m_content` null, and that is what gets the unchanged item
        // past the early return in setItem() and makes it build the new form.
        delete m_content;
        std::set<QString> running;
        if (m_running)
            running.insert(item.id);
        setItem(item, running, m_busy, m_repeats);
        return;
    }
    // Tool and controls cards depend on the connection within their form, so they are refreshed in
    // place; the other forms are left as they are.
    if (m_form == Form::Tool)
        static_cast<ToolCallCard *>(m_content.data())->refresh();
    else if (m_form == Form::Controls)
        static_cast<ChatControlsCard *>(m_content.data())->refresh();
}

} // namespace Orvane
