/*
 * Draws the Integrations screen: a summary row, one card per provider, and a second tab for AI
 * clients that is built when first opened. Views hold little data of their own; they read
 * Connections and redraw through render() whenever it signals a change, with
 * IntegrationsPresentation choosing the words and marks. The first show starts loading and
 * verifying through the store. Requests from navigation pick a tab, open or scroll to a card, and
 * are remembered so that each is acted on once. A card creates its setup form on opening and
 * deletes it on closing.
 */
#include "Settings/IntegrationsView.h"

#include "AppWidgets/SectionPage.h"
#include "Errors/UserFacingError.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/SymbolButton.h"
#include "Kit/SymbolTile.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Settings/IntegrationSetupView.h"
#include "Settings/IntegrationsPresentation.h"
#include "Settings/MCPSettingsView.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Orvane {

using namespace IntegrationsPresentation;

namespace {

// The navigation request that opens the AI clients tab; other requests are matched against
// provider ids.
const QString aiClientsRequest = QStringLiteral("ai-clients");

// A label on a capsule of its own colour: the status pill and the coming-soon pill.
class PillView final : public QWidget {
public:
    explicit PillView(QWidget *parent) : QWidget(parent)
    {
        Theme::repaintOnChange(this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The label determines the preferred width and the size policy is fixed, so the layout has to
    // be told as well as the painter.
    void set(const QString &label, ColorPair color, const QString &help)
    {
        m_label = label;
        m_color = color;
        setToolTip(help);
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    const QString &label() const { return m_label; }

    QSize sizeHint() const override
    {
        // Across: a 9 margin, the 7 wide dot, a 6 gap, the text and a 9 margin. A 60 wide label
        // gives 91, with the text starting at 22, the offset paintEvent uses.
        const QSize text = Fonts::textSize(font(), m_label);
        return {9 + 7 + 6 + text.width() + 9, text.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pair is resolved to a colour on each paint, so a theme change needs no more than a
        // repaint. The fill is a separate copy, which leaves the dot and the text at full
        // strength.
        QColor color = Theme::shared().color(m_color);
        QColor fill = color;
        fill.setAlphaF(0.10);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(9, (height() - 7) / 2.0, 7, 7));
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRect(9 + 7 + 6, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }

private:
    QString m_label;
    ColorPair m_color = Theme::muted;
};

// The row of small capsules, one per account.
class Capsules final : public QWidget {
public:
    explicit Capsules(QWidget *parent) : QWidget(parent)
    {
        Theme::repaintOnChange(this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setColors(QList<ColorPair> colors)
    {
        m_colors = std::move(colors);
        updateGeometry();
        update();
    }
    const QList<ColorPair> &colors() const { return m_colors; }
    QSize sizeHint() const override
    {
        const int count = int(m_colors.size());
        // Each capsule is 18 wide with gaps of 5 between them, so 3 accounts take 3 * 18 + 2 * 5 =
        // 64. Zero is handled apart, as the formula would give -5.
        return {count == 0 ? 0 : count * 18 + (count - 1) * 5, 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (const ColorPair &color : m_colors) {
            painter.setBrush(Theme::shared().color(color));
            painter.drawRoundedRect(QRectF(x, 0, 18, 6), Theme::metrics().radius.bar, Theme::metrics().radius.bar);
            x += 18 + 5;
        }
    }

private:
    QList<ColorPair> m_colors;
};

// One thing an account adds, on a faint capsule of the card's tint.
class UnlockChip final : public QWidget {
public:
    UnlockChip(const QString &text, ColorPair tint, QWidget *parent) : QWidget(parent), m_tint(tint)
    {
        Theme::repaintOnChange(this);
        // Raises the first letter and leaves the rest as it came, so names inside the text keep
        // their capitals.
        m_text = text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
        setFont(Fonts::system(Theme::metrics().font.caption, QFont::Medium));
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override
    {
        // An 8 margin, 10 for the plus sign, a 4 gap, the text and an 8 margin: 40 of text makes a
        // chip 70 wide. The font is set in the constructor, before the layout can ask for this
        // size.
        const QSize text = Fonts::textSize(font(), m_text);
        return {8 + 10 + 4 + text.width() + 8, text.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::shared().color(m_tint);
        fill.setAlphaF(0.10);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
        const QColor ink = Theme::shared().color(Theme::foreground);
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        // The middle of the 10 wide plus area, x = 13; arms of 3.5 reach from 9.5 to 16.5.
        const QPointF centre(8 + 5, height() / 2.0);
        painter.drawLine(centre - QPointF(3.5, 0), centre + QPointF(3.5, 0));
        painter.drawLine(centre - QPointF(0, 3.5), centre + QPointF(0, 3.5));
        painter.setFont(font());
        painter.drawText(QRect(8 + 10 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    ColorPair m_tint;
};

// The page's one column: as wide as there is room for, up to 760, at the leading edge.
QHBoxLayout *leadingColumn(QWidget *column)
{
    column->setMaximumWidth(760);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(column, 1);
    row->addStretch(0);
    return row;
}

// Empty as long as the engine's list has no entry for the provider, for instance before the
// sources are loaded.
std::optional<ProviderStatus> statusOf(const AppState &state, IntegrationProvider provider)
{
    for (const ProviderStatus &status : state.connections().providers()) {
        if (status.id == provider.id())
            return status;
    }
    return std::nullopt;
}

std::optional<IntegrationCheckStatus> checkOf(const AppState &state, IntegrationProvider provider)
{
    const auto &checks = state.connections().integrationChecks();
    const auto found = checks.find(provider.id());
    return found == checks.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

// MARK: Account card

IntegrationAccountCard::IntegrationAccountCard(AppState &state, IntegrationProvider provider,
                                               IntegrationSetupStore::Services services, QWidget *parent)
    : QWidget(parent), m_state(&state), m_provider(provider), m_services(std::move(services))
{
    setObjectName(provider.id());
    const ThemeMetrics &metrics = Theme::metrics();
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(metrics.spacing.l);

    // The tile takes its symbol and tint here once; render() later changes the name and tagline
    // but not the tile.
    const ProviderInfo info = ProviderInfo::of(provider.id(), provider.name());
    auto *header = new QHBoxLayout;
    header->setSpacing(metrics.spacing.l);
    header->addWidget(new SymbolTile(info.symbol, info.tint, {36, 9, 15, Icons::Weight::Medium, 0.12}, content),
                      0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(metrics.spacing.xxs);
    m_name = new ThemedLabel(info.name, Fonts::system(metrics.font.callout, QFont::DemiBold), Theme::foreground, content);
    texts->addWidget(m_name);
    m_tagline = new ThemedLabel(info.tagline, Fonts::system(metrics.font.footnote), Theme::secondary, content);
    m_tagline->setWordWrap(true);
    texts->addWidget(m_tagline);
    header->addLayout(texts, 1);
    auto *pill = new PillView(content);
    pill->setFont(Fonts::system(metrics.font.caption, QFont::DemiBold));
    m_pill = pill;
    header->addWidget(m_pill, 0, Qt::AlignTop);
    m_attention = new HButton(Icon::ExclamationmarkCircleFill, HButton::Kind::Icon, content);
    m_attention->setLabelColor(Theme::danger);
    m_attention->setAccessibleName(QStringLiteral("Account needs attention"));
    // The message is read at the time of the click, so render() can replace it without connecting
    // again.
    connect(m_attention, &QAbstractButton::clicked, this, [this] {
        ErrorToastCenter::shared().show(m_attentionMessage);
    });
    header->addWidget(m_attention, 0, Qt::AlignTop);
    m_column->addLayout(header);

    // A coming-soon card gets no button, chips or divider, and render() uses the missing button to
    // tell. Disabling the card also disables the widgets inside it.
    if (provider.isComingSoon()) {
        auto *note = new ThemedLabel(QStringLiteral("This connection isn't available yet. It will be enabled in a future "
                                                    "update."),
                                     Fonts::system(metrics.font.caption), Theme::muted, content);
        note->setWordWrap(true);
        m_column->addWidget(note);
        setEnabled(false);
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.6);
        setGraphicsEffect(fade);
    } else {
        m_unlocks = new QWidget(content);
        auto *row = new QHBoxLayout(m_unlocks);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(metrics.spacing.m);
        auto *adds = new ThemedLabel(QStringLiteral("Adds"), Fonts::system(metrics.font.caption, QFont::Medium),
                                     Theme::muted, m_unlocks);
        adds->setFixedWidth(44);
        row->addWidget(adds, 0, Qt::AlignTop);
        m_chips = new QWidget(m_unlocks);
        m_flow = new FlowLayout(6, false, m_chips);
        row->addWidget(m_chips, 1);
        m_column->addWidget(m_unlocks);
        m_button = new HButton(QString(), HButton::Kind::Primary, content);
        m_button->setControlSize(ControlSize::Small);
        m_button->setObjectName(QStringLiteral("cardButton"));
        connect(m_button, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
        m_column->addWidget(m_button, 0, Qt::AlignLeft);
        m_divider = new QFrame(content);
        m_divider->setFixedHeight(1);
        m_divider->setAutoFillBackground(true);
        m_column->addWidget(m_divider);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(std::nullopt, nullptr, false, content, this));
    connect(&state.connections(), &Connections::changed, this, &IntegrationAccountCard::render);
    // The first render comes last, once the widgets it writes to exist.
    render();
}

// Does nothing when the card is already in the wanted state or its provider is coming soon. The
// flag is set before render(), which reads it for the button's title, the chips and the divider.
void IntegrationAccountCard::setExpanded(bool expanded)
{
    if (m_expanded == expanded || m_provider.isComingSoon() || !m_state)
        return;
    m_expanded = expanded;
    if (expanded) {
        m_form = new IntegrationSetupView(*m_state, m_provider, {}, m_services, m_column->parentWidget());
        m_column->addWidget(m_form);
    } else {
        // The form goes away with its widgets, so opening the card again starts from a newly built
        // one.
        delete m_form;
        m_form = nullptr;
    }
    render();
}

QString IntegrationAccountCard::markText() const
{
    // isHidden() reflects the card's own choice of mark, while isVisible() would also be false
    // whenever the window or tab isn't showing. The cast holds because the constructor stores a
    // PillView in m_pill.
    if (!m_pill->isHidden())
        return static_cast<PillView *>(m_pill)->label();
    return m_attention->isHidden() ? QString() : m_attention->accessibleName();
}

void IntegrationAccountCard::render()
{
    if (!m_state)
        return;
    const std::optional<ProviderStatus> status = statusOf(*m_state, m_provider);
    const std::optional<IntegrationCheckStatus> check = checkOf(*m_state, m_provider);
    // Without a status the card falls back to the provider's own name and hides the tagline. The
    // accent tint of that fallback reaches no chip, because the unlocks come from the status too.
    const ProviderInfo info = status ? ProviderInfo::of(status->id, status->name)
                                     : ProviderInfo{m_provider.name(), QString(), Icon::Key, Theme::accent};
    m_name->setText(info.name);
    m_tagline->setText(info.tagline);
    m_tagline->setVisible(!info.tagline.isEmpty());

    auto *pill = static_cast<PillView *>(m_pill);
    const Mark shown = mark(m_provider, status, check);
    m_pill->setVisible(shown == Mark::ComingSoon || shown == Mark::Pill);
    m_attention->setVisible(shown == Mark::Attention);
    if (shown == Mark::ComingSoon) {
        pill->set(QStringLiteral("Coming soon"), Theme::muted, QStringLiteral("This connection is not available in this release."));
    } else if (shown == Mark::Pill) {
        // mark() returns Pill only when a status is present, so the dereference has a value here.
        const IntegrationsPresentation::Pill state = statusPill(*status, m_state->connections().integrationChecksLoading());
        pill->set(state.label, state.color, state.help);
    } else if (shown == Mark::Attention) {
        m_attentionMessage = attentionText(check);
        // The tooltip and the accessible description carry the user-facing wording, while the raw
        // message is kept for the toast that a click opens.
        const QString help = UserFacingError::fromRaw(m_attentionMessage).message();
        m_attention->setToolTip(help);
        m_attention->setAccessibleDescription(help);
    }

    if (!m_button)
        return;
    // An open card lists no unlocks; its form takes their place.
    const QStringList unlocks = !m_expanded && status ? status->unlocks : QStringList();
    // Connections signals many changes that leave the unlocks alone, so chips are rebuilt only
    // when the list differs from the one shown.
    if (unlocks != m_shownUnlocks) {
        m_shownUnlocks = unlocks;
        // Limited to direct children: a chip deletes its own children, and listing those here as
        // well would delete them twice.
        qDeleteAll(m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        for (const QString &item : unlocks)
            m_flow->addWidget(new UnlockChip(item, info.tint, m_chips));
        m_flow->invalidate();
        m_chips->updateGeometry();
    }
    m_unlocks->setVisible(!unlocks.isEmpty());

    const CardButton button = cardButton(m_expanded, info, status, check);
    m_button->setText(button.title);
    m_button->setSymbol(button.symbol);
    m_button->setKind(button.kind);
    m_button->setToolTip(button.help);
    m_divider->setVisible(m_expanded);
    // The divider is a 1 high frame that fills itself from its palette, so its colour has to be
    // written there.
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, Theme::shared().color(Theme::border));
    m_divider->setPalette(line);
}

// MARK: Screen

IntegrationsView::IntegrationsView(AppState &state, QWidget *parent) : IntegrationsView(state, Options(), parent) {}

IntegrationsView::IntegrationsView(AppState &state, Options options, QWidget *parent)
    : QWidget(parent), m_state(&state), m_options(std::move(options)), m_store(new IntegrationsStore(state, this)),
      m_selection(state.selectedAppID())
{
    setObjectName(QStringLiteral("integrations"));
    connect(m_store, &IntegrationsStore::changed, this, &IntegrationsView::render);
    // Looks for an installed agent only if the options ask for it and don't already name one. This
    // comes before build(), and setTab() later hands the result to the AI clients view.
    if (m_options.findAgent && !m_options.agent)
        m_options.agent = MCPSettingsView::installedAgent();
    // render() and setTab() use the widgets made here, so this must run before the signals are
    // connected and before the first render.
    build();
    connect(&state.connections(), &Connections::changed, this, &IntegrationsView::render);
    connect(&state.navigation(), &AppNavigation::changed, this, [this] {
        handleRequest();
        // Navigation signals for other reasons as well; comparing with the last section keeps
        // those from pulling the user back to the Connections tab.
        if (m_state && m_state->navigation().tourSection() != m_lastTourSection) {
            m_lastTourSection = m_state->navigation().tourSection();
            if (m_lastTourSection == QLatin1String("connections"))
                setTab(Tab::Sources);
        }
    });
    connect(&state, &AppState::appsChanged, this, [this] { selectionMaybeChanged(); });
    connect(&state, &AppState::problemsChanged, this, [this] { render(); });
    // A tour section already set counts as seen, so a later change is what switches the tab.
    m_lastTourSection = state.navigation().tourSection();
    render();
    // A request given before the screen was opened is taken up at once.
    handleRequest();
}

// Null for a provider that build() made no card for.
IntegrationAccountCard *IntegrationsView::card(IntegrationProvider provider) const
{
    const auto found = m_cards.find(int(provider.value()));
    return found == m_cards.end() ? nullptr : found->second;
}

QList<ColorPair> IntegrationsView::capsuleColors() const
{
    return static_cast<Capsules *>(m_capsules)->colors();
}

void IntegrationsView::build()
{
    const ThemeMetrics &metrics = Theme::metrics();
    m_stack = new QStackedWidget;

    m_scroll = new PageScroll(metrics.spacing.xxxl, PageScroll::Backdrop::Page);
    m_scroll->setObjectName(QStringLiteral("accounts"));
    auto *holder = new QWidget(m_scroll->body());
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, metrics.spacing.xs, 0, metrics.spacing.xxxl);
    column->setSpacing(metrics.spacing.xxxl);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(metrics.spacing.l);
    m_capsules = new Capsules(holder);
    summary->addWidget(m_capsules);
    m_summary = new ThemedLabel(QString(), Fonts::system(metrics.font.body, QFont::Medium), Theme::foreground, holder);
    m_summary->setObjectName(QStringLiteral("summary"));
    summary->addWidget(m_summary, 1);
    m_verify = new HButton(QStringLiteral("Verify accounts"), HButton::Kind::Secondary, holder);
    m_verify->setSymbol(Icon::ArrowClockwise);
    m_verify->setControlSize(ControlSize::Small);
    m_verify->setToolTip(QStringLiteral("Check saved credentials, account identity, and project or account access "
                                        "against each provider"));
    connect(m_verify, &QAbstractButton::clicked, this, &IntegrationsView::refresh);
    summary->addWidget(m_verify);
    column->addLayout(summary);

    auto *group = new QVBoxLayout;
    group->setSpacing(metrics.spacing.xxs);
    group->addWidget(new ThemedLabel(QStringLiteral("Your accounts"), Fonts::system(metrics.font.body, QFont::DemiBold),
                                     Theme::foreground, holder));
    auto *detail = new ThemedLabel(QStringLiteral("Connect optional accounts to unlock analytics and additional features. "
                                                  "Accounts marked Coming soon can’t be set up yet."),
                                   Fonts::system(metrics.font.footnote), Theme::muted, holder);
    detail->setWordWrap(true);
    group->addWidget(detail);
    // Together with the group's own xxs spacing this makes the gap between the description and the
    // first card exactly l.
    group->addSpacing(metrics.spacing.l - metrics.spacing.xxs);
    auto *cards = new QVBoxLayout;
    cards->setSpacing(metrics.spacing.l);
    // Every provider gets a card, coming-soon ones included. The map's key is the provider's
    // numeric value, the same one card() looks up.
    for (IntegrationProvider provider : IntegrationProvider::allCases()) {
        auto *card = new IntegrationAccountCard(*m_state, provider, m_options.services, holder);
        m_cards[int(provider.value())] = card;
        cards->addWidget(card);
    }
    group->addLayout(cards);
    column->addLayout(group);
    m_scroll->column()->addLayout(leadingColumn(holder));
    m_scroll->column()->addStretch(1);
    m_stack->addWidget(m_scroll);

    m_aiScroll = new PageScroll(metrics.spacing.xxxl, PageScroll::Backdrop::Page);
    m_aiScroll->setObjectName(QStringLiteral("aiClients"));
    m_stack->addWidget(m_aiScroll);

    SectionPage::Options page;
    page.title = QStringLiteral("Integrations");
    page.subtitle = QStringLiteral("Connect your own accounts and AI tools. All optional. Keys stay on this computer.");
    page.tabs = {{QVariant(int(Tab::Sources)), QStringLiteral("Connections")},
                 {QVariant(int(Tab::AI)), QStringLiteral("AI Clients (MCP)")}};
    page.selection = QVariant(int(Tab::Sources));
    page.content = m_stack;
    m_page = new SectionPage(std::move(page), &m_state->moods(), this);
    connect(m_page, &SectionPage::tabActivated, this, [this](const QVariant &value) { setTab(Tab(value.toInt())); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

// The AI clients view is created the first time its tab is chosen and then kept, so the column and
// its stretch are added once. It is in place before the stack switches to the page.
void IntegrationsView::setTab(Tab tab)
{
    m_tab = tab;
    m_page->setSelection(QVariant(int(tab)));
    if (tab == Tab::AI && !m_clients && m_state) {
        m_clients = new MCPSettingsView(*m_state, m_options.clientSetup, m_options.agent, m_aiScroll->body());
        m_aiScroll->column()->addLayout(leadingColumn(m_clients));
        m_aiScroll->column()->addStretch(1);
    }
    m_stack->setCurrentWidget(tab == Tab::AI ? static_cast<QWidget *>(m_aiScroll) : m_scroll);
}

void IntegrationsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the screen reappears, but the first load and check should
    // run once.
    if (m_appeared)
        return;
    m_appeared = true;
    handleRequest();
    m_store->appear();
}

void IntegrationsView::refresh()
{
    m_store->refresh();
}

// appsChanged can arrive without a new selection, so the id is compared first. A check is started
// only for a screen that has appeared and is visible now.
void IntegrationsView::selectionMaybeChanged()
{
    if (!m_state || m_state->selectedAppID() == m_selection)
        return;
    m_selection = m_state->selectedAppID();
    // The App Store Connect check depends on the selected app.
    if (m_appeared && isVisible())
        m_store->verifyAgain();
}

// Called from the constructor, the first show and each navigation change, so the same request is
// often seen again. Clearing the request also clears the remembered one, which lets the same
// request be made a second time.
void IntegrationsView::handleRequest()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().integrationRequest();
    if (request == m_lastRequest)
        return;
    // Stored before acting on it. Otherwise each later navigation change would open the App Store
    // Connect card again after the user had closed it.
    m_lastRequest = request;
    if (!request)
        return;
    if (*request == aiClientsRequest) {
        setTab(Tab::AI);
        // This request is finished once the tab is open, so it is taken back. A card request stays
        // set, because the delayed scroll reads it again.
        m_state->navigation().setIntegrationRequest(std::nullopt);
        return;
    }
    setTab(Tab::Sources);
    // Only this provider's form is opened by a request; for the others the card is just scrolled
    // to.
    if (*request == QLatin1String("asc"))
        card(IntegrationProvider::asc)->setExpanded(true);
    scrollToRequest();
}

// The request is read again when the timer fires, as it may have been cleared or replaced by then.
// An id without a card leaves the scroll position alone.
void IntegrationsView::scrollToRequest()
{
    // After the layout has placed the cards.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self || !self->m_state)
            return;
        const std::optional<QString> request = self->m_state->navigation().integrationRequest();
        if (!request)
            return;
        for (const auto &[value, card] : self->m_cards) {
            if (card->provider().id() == *request) {
                // The card's top in the scrolled body's coordinates is also the scroll value that
                // puts it at the upper edge. A card at y = 640 asks for 640, and the scroll bar
                // limits that to its maximum.
                const QPoint top = card->mapTo(self->m_scroll->body(), QPoint(0, 0));
                self->m_scroll->verticalScrollBar()->setValue(top.y());
            }
        }
    });
}

// Runs on changes from the store, the connections and the state's problems, so it must be
// repeatable: it rewrites the whole summary row from the current values.
void IntegrationsView::render()
{
    if (!m_state)
        return;
    const Connections &connections = m_state->connections();
    if (const std::optional<QString> &warning = m_state->credentialWarning())
        m_warningBanner.post(*warning);
    // The retry holds the state rather than this view, and tests it before use. Its result arrives
    // through the Connections signal, which renders again.
    if (const std::optional<QString> &error = connections.providersError())
        m_providersBanner.post(*error, [state = m_state] {
            if (state)
                state->requests().accounts().loadProviders();
        });

    QList<ColorPair> colors;
    for (Capsule capsule : capsules(connections.providers(), connections.integrationChecks()))
        colors.append(capsule == Capsule::Verified         ? Theme::success
                      : capsule == Capsule::NeedsAttention ? Theme::danger
                                                           : Theme::border);
    static_cast<Capsules *>(m_capsules)->setColors(colors);
    m_summary->setText(summary(connections.providers(), connections.providersLoading(),
                               connections.integrationChecks(), connections.integrationChecksLoading()));
    // The summary follows the loading flags in Connections, while the button follows the store's
    // own run, so the two can differ.
    m_verify->setText(m_store->refreshing() ? QStringLiteral("Verifying…") : QStringLiteral("Verify accounts"));
    m_verify->setEnabled(!m_store->refreshing());

    QStringList ids;
    for (const ProviderStatus &status : connections.providers())
        ids.append(status.id);
    // Newly loaded sources add taglines and chips, which move the cards below them, so an earlier
    // scroll may no longer fit. The id list limits this to real changes and leaves the user's
    // scrolling alone otherwise. The AI clients request has no card to scroll to.
    if (ids != m_providerIDs) {
        m_providerIDs = ids;
        if (m_lastRequest && *m_lastRequest != aiClientsRequest)
            scrollToRequest();
    }
}

} // namespace Orvane
