#include "Settings/MCPSettingsView.h"

#include "Engine/EngineLocator.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Settings/MCPSettingsStore.h"
#include "Settings/MCPSnippets.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Orvane {

namespace {

ThemedLabel *text(const QString &content, const QFont &font, ColorPair color, QWidget *parent, bool wrap = true)
{
    auto *label = new ThemedLabel(content, font, color, parent);
    label->setWordWrap(wrap);
    return label;
}

} // namespace

// MARK: Code block

MCPCodeBlock::MCPCodeBlock(const QString &display, std::optional<QString> copyText, bool singleLine,
                           ErrorToastCenter *toasts, QWidget *parent)
    : QWidget(parent), m_display(display), m_copyText(std::move(copyText)), m_toasts(toasts)
{
    Theme::repaintOnChange(this);
    const ThemeMetrics &metrics = Theme::metrics();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(metrics.spacing.l, metrics.spacing.s, metrics.spacing.s, metrics.spacing.s);
    row->setSpacing(metrics.spacing.m);
    auto *label = new ThemedLabel(display, Fonts::monospace(metrics.font.footnote), Theme::foreground, this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::PlainText);
    if (singleLine)
        label->setMaximumLines(1);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(label, 1, singleLine ? Qt::AlignVCenter : Qt::AlignTop);
    m_copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Secondary, this);
    m_copy->setSymbol(Icon::DocOnDoc);
    m_copy->setControlSize(ControlSize::Small);
    m_copy->setEnabled(!display.isEmpty());
    connect(m_copy, &QAbstractButton::clicked, this, &MCPCodeBlock::copy);
    row->addWidget(m_copy, 0, singleLine ? Qt::AlignVCenter : Qt::AlignTop);
}

void MCPCodeBlock::copy()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_copyText.value_or(m_display));
    if (m_toasts)
        m_toasts->show(QStringLiteral("Copied to clipboard."), {}, ToastKind::Success);
}

void MCPCodeBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.tile,
                         Theme::metrics().radius.tile);
    painter.fillPath(shape, theme.color(Theme::surfaceSecondary));
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.drawPath(shape);
}

// MARK: Client card

QString MCPClientCard::statusLine(const MCPClientStatus &client)
{
    const QString connection = client.stale       ? QStringLiteral("Connection needs updating")
                               : client.connected ? QStringLiteral("Orvane connected")
                                                  : QStringLiteral("Orvane not connected");
    return (client.installed ? QStringLiteral("Installed") : QStringLiteral("Not installed")) +
           QStringLiteral(" · ") + connection;
}

MCPClientCard::MCPClientCard(MCPClientStatus client, bool busy, std::function<void(QString)> onPlan,
                             std::function<void()> onTest, QWidget *parent)
    : QWidget(parent), m_client(std::move(client))
{
    setObjectName(QStringLiteral("client-") + m_client.id);
    const ThemeMetrics &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    auto *row = new QHBoxLayout;
    row->setSpacing(metrics.spacing.l);
    const ColorPair tint = m_client.stale ? Theme::warning : m_client.connected ? Theme::success : Theme::muted;
    auto *symbol = new SymbolView(m_client.connected ? Icon::CheckmarkCircleFill : Icon::PuzzlepieceExtension, 20,
                                  tint, content);
    symbol->setFixedWidth(28);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.snug);
    texts->addWidget(new ThemedLabel(m_client.name, Fonts::system(metrics.font.body, QFont::DemiBold),
                                     Theme::foreground, content));
    m_status = new ThemedLabel(statusLine(m_client), Fonts::system(metrics.font.footnote), Theme::secondary, content);
    texts->addWidget(m_status);
    auto *path = new ThemedLabel(m_client.path, Fonts::monospace(metrics.font.caption), Theme::muted, content);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    texts->addWidget(path);
    row->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(metrics.spacing.m);
    const bool blocked = !m_client.installed || m_client.error.has_value();
    const auto add = [&](const QString &title, HButton::Kind kind, bool disabled, std::function<void()> action) {
        auto *button = new HButton(title, kind, content);
        button->setControlSize(ControlSize::Small);
        button->setEnabled(!disabled && !busy);
        QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
        buttons->addWidget(button);
        m_buttons.append(button);
    };
    if (m_client.stale)
        add(QStringLiteral("Update connection"), HButton::Kind::Primary, blocked, [onPlan] { onPlan(QStringLiteral("connect")); });
    else if (!m_client.connected)
        add(QStringLiteral("Connect"), HButton::Kind::Primary, blocked, [onPlan] { onPlan(QStringLiteral("connect")); });
    if (m_client.connected)
        add(QStringLiteral("Disconnect"), HButton::Kind::Secondary, false, [onPlan] { onPlan(QStringLiteral("disconnect")); });
    add(QStringLiteral("Test"), HButton::Kind::Secondary, !m_client.connected || m_client.error.has_value(),
        [onTest] { onTest(); });
    if (m_client.backup)
        add(QStringLiteral("Restore"), HButton::Kind::Secondary, false, [onPlan] { onPlan(QStringLiteral("restore")); });
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    column->addLayout(row);

    if (m_client.error) {
        auto *problem = text(*m_client.error, Fonts::system(metrics.font.footnote), Theme::danger, content);
        problem->setObjectName(QStringLiteral("clientError"));
        column->addWidget(problem);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(std::nullopt, nullptr, false, content, this));
}

HButton *MCPClientCard::button(const QString &title) const
{
    for (HButton *button : m_buttons) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

QStringList MCPClientCard::buttonTitles() const
{
    QStringList titles;
    for (HButton *button : m_buttons)
        titles.append(button->text());
    return titles;
}

QString MCPClientCard::statusText() const
{
    return m_status->text();
}

// MARK: Review sheet

QString MCPReviewSheet::title(const MCPSetupPlan &plan)
{
    return plan.operation == QLatin1String("restore") ? QStringLiteral("Restore latest backup?")
                                                      : QStringLiteral("Review connection change");
}

QString MCPReviewSheet::confirmTitle(const MCPSetupPlan &plan)
{
    return plan.operation == QLatin1String("restore") ? QStringLiteral("Back up & Restore")
                                                      : QStringLiteral("Back up & Apply");
}

MCPReviewSheet::MCPReviewSheet(const MCPSetupPlan &plan, QWidget *parent) : QDialog(parent), m_plan(plan)
{
    setObjectName(QStringLiteral("mcpReview"));
    setWindowTitle(title(plan));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(680);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, Theme::shared().color(Theme::background));
    setPalette(backdrop);
    setAutoFillBackground(true);

    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl, metrics.spacing.xxxl);
    column->setSpacing(metrics.spacing.l);
    m_title = new ThemedLabel(title(plan), Fonts::system(metrics.font.title3 + 4, QFont::DemiBold), Theme::foreground, this);
    column->addWidget(m_title);
    auto *path = new ThemedLabel(plan.path, Fonts::monospace(metrics.font.footnote), Theme::secondary, this);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    column->addWidget(path);
    const bool restore = plan.operation == QLatin1String("restore");
    if (plan.client == QLatin1String("claude") && !restore)
        m_notes.append(text(QStringLiteral("Claude Code’s command runs against a private staged copy. Only its "
                                           "Orvane entry is merged into your settings."),
                            Fonts::system(metrics.font.body), Theme::secondary, this));
    if (restore)
        m_notes.append(text(QStringLiteral("Restore replaces the whole file with the latest backup, including other "
                                           "settings. Your current file is backed up first."),
                            Fonts::system(metrics.font.body), Theme::danger, this));
    for (QLabel *note : m_notes)
        column->addWidget(note);
    column->addWidget(text(QStringLiteral("Orvane entry diff · other entries omitted · existing secret values redacted"),
                           Fonts::system(metrics.font.caption), Theme::muted, this));

    m_diff = new QPlainTextEdit(this);
    m_diff->setObjectName(QStringLiteral("diff"));
    m_diff->setReadOnly(true);
    m_diff->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_diff->setFont(Fonts::monospace(metrics.font.footnote));
    m_diff->setPlainText(plan.diff);
    m_diff->setMinimumHeight(240);
    m_diff->setMaximumHeight(420);
    m_diff->document()->setDocumentMargin(metrics.spacing.l);
    QPalette surface = m_diff->palette();
    surface.setColor(QPalette::Base, Theme::shared().color(Theme::surface));
    surface.setColor(QPalette::Text, Theme::shared().color(Theme::foreground));
    m_diff->setPalette(surface);
    m_diff->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_diff, 1);
    column->addWidget(text(QStringLiteral("A timestamped backup is saved before applying. The client needs a restart "
                                          "to load the change."),
                           Fonts::system(metrics.font.body), Theme::secondary, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(metrics.spacing.m);
    buttons->addStretch(1);
    m_cancel = new HButton(QStringLiteral("Cancel"), HButton::Kind::Secondary, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_confirm = new HButton(confirmTitle(plan), HButton::Kind::Primary, this);
    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    toastHost(this);
}

void MCPReviewSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QStringList MCPReviewSheet::notes() const
{
    QStringList texts;
    for (QLabel *note : m_notes)
        texts.append(note->text());
    return texts;
}

// MARK: Screen

std::optional<QString> MCPSettingsView::installedAgent()
{
    return EngineLocator::agentHelper();
}

MCPSettingsView::MCPSettingsView(AppState &state, MCPSetupService service, std::optional<QString> agent,
                                 QWidget *parent)
    : QWidget(parent), m_store(new MCPSettingsStore(state, std::move(service), &ErrorToastCenter::shared(), this)),
      m_agent(std::move(agent))
{
    setObjectName(QStringLiteral("mcpSettings"));
    build();
    connect(m_store, &MCPSettingsStore::changed, this, &MCPSettingsView::render);
    render();
}

QList<MCPClientCard *> MCPSettingsView::cards() const
{
    return m_cardsHolder->findChildren<MCPClientCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void MCPSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_store->refresh();
}

void MCPSettingsView::build()
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, metrics.spacing.xs, 0, metrics.spacing.xs);
    column->setSpacing(metrics.spacing.l);

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(metrics.spacing.s);
    auto *top = new QHBoxLayout;
    top->setSpacing(metrics.spacing.m);
    top->addWidget(new SymbolView(Icon::PuzzlepieceExtension, 15, Theme::accent, header));
    top->addWidget(new ThemedLabel(QStringLiteral("Connect your AI client"),
                                   Fonts::system(metrics.font.body, QFont::DemiBold), Theme::foreground, header));
    top->addStretch(1);
    m_refresh = new AsyncButton(QStringLiteral("Refresh"),
                                [store = QPointer(m_store)] { return store ? store->refresh() : Completion<>::done(); },
                                HButton::Kind::Secondary, header);
    m_refresh->setSymbol(Icon::ArrowClockwise);
    m_refresh->setControlSize(ControlSize::Small);
    top->addWidget(m_refresh);
    headerColumn->addLayout(top);
    headerColumn->addWidget(text(QStringLiteral("Review the change, confirm, then test. Existing settings are preserved "
                                                "and a backup is saved before every change."),
                                 Fonts::system(metrics.font.footnote), Theme::secondary, header));
    column->addWidget(new Panel(std::nullopt, nullptr, false, header, this));

    m_cardsHolder = new QWidget(this);
    m_cardsColumn = new QVBoxLayout(m_cardsHolder);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(metrics.spacing.l);
    column->addWidget(m_cardsHolder);

    m_toggle = new HButton(QStringLiteral("Copy command / config for other clients"), HButton::Kind::Ghost, this);
    m_toggle->setSymbol(Icon::ChevronRight);
    m_toggle->setControlSize(ControlSize::Small);
    m_toggle->setObjectName(QStringLiteral("snippetsToggle"));
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_snippets = new QWidget(this);
    auto *snippets = new QVBoxLayout(m_snippets);
    snippets->setContentsMargins(0, metrics.spacing.m, 0, 0);
    snippets->setSpacing(metrics.spacing.l);
    const std::pair<QString, QString> blocks[] = {
        {QStringLiteral("Claude Code command"), MCPSnippets::command(m_agent)},
        {QStringLiteral("JSON · Claude Desktop, Cursor and other MCP clients"), MCPSnippets::jsonConfig(m_agent)},
        {QStringLiteral("TOML · Codex"), MCPSnippets::toml(m_agent)},
    };
    for (const auto &[title, display] : blocks) {
        auto *titled = new QVBoxLayout;
        titled->setSpacing(metrics.spacing.s);
        titled->addWidget(new ThemedLabel(title, Fonts::system(metrics.font.footnote, QFont::Medium), Theme::foreground,
                                          m_snippets));
        auto *block = new MCPCodeBlock(display, std::nullopt, false, &ErrorToastCenter::shared(), m_snippets);
        m_blocks.append(block);
        titled->addWidget(block);
        snippets->addLayout(titled);
    }
    m_snippets->hide();
    column->addWidget(m_snippets);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        m_snippets->setVisible(m_snippets->isHidden());
        m_toggle->setSymbol(m_snippets->isHidden() ? Icon::ChevronRight : Icon::ChevronDown);
    });

    auto *footer = new QHBoxLayout;
    footer->setSpacing(metrics.spacing.s);
    footer->addWidget(new SymbolView(Icon::Lock, 11, Theme::muted, this));
    footer->addWidget(new ThemedLabel(QStringLiteral("Credentials stay on this computer. Restart your AI client after "
                                                     "changing a connection."),
                                      Fonts::system(metrics.font.caption), Theme::muted, this),
                      1);
    column->addLayout(footer);
    column->addStretch(1);
}

void MCPSettingsView::render()
{
    if (const std::optional<ScreenError> &error = m_store->error())
        m_banner.post(error->text, error->occurrence);
    const bool busy = m_store->busy();
    m_refresh->setEnabled(!busy);

    // Cards are made again only when what they show changes.
    if (!m_cardsBuilt || m_store->clients() != m_shownClients || busy != m_shownBusy) {
        m_cardsBuilt = true;
        m_shownClients = m_store->clients();
        m_shownBusy = busy;
        for (MCPClientCard *card : cards())
            delete card;
        for (const MCPClientStatus &client : m_shownClients) {
            QPointer<MCPSettingsStore> store(m_store);
            const QString id = client.id;
            auto *card = new MCPClientCard(
                client, busy,
                [store, id](QString operation) {
                    if (store)
                        store->preview(id, operation);
                },
                [store, id] {
                    if (store)
                        store->test(id);
                },
                m_cardsHolder);
            m_cardsColumn->addWidget(card);
        }
        m_cardsHolder->setVisible(!m_shownClients.empty());
    }
    syncSheet();
}

void MCPSettingsView::syncSheet()
{
    const std::optional<MCPSetupPlan> &pending = m_store->pending();
    if (m_sheet && (!pending || m_sheet->plan().id() != pending->id() || m_sheet->plan() != *pending)) {
        MCPReviewSheet *closing = m_sheet;
        m_sheet = nullptr;
        closing->disconnect(this);
        closing->close();
        closing->deleteLater();
    }
    if (!pending || m_sheet)
        return;
    m_sheet = new MCPReviewSheet(*pending, window());
    connect(m_sheet, &QDialog::accepted, this, [this] { m_store->confirmPending(); });
    connect(m_sheet, &QDialog::rejected, this, [this] { m_store->cancelPending(); });
    m_sheet->open();
}

} // namespace Orvane
