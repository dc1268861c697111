/*
 * Builds the closing screen of the first run and routes its choices. A header, three setup rows
 * and the "Done" button sit in one column inside a centred scroll area. The first row opens and
 * closes a form in place, while the other two leave a request in the app's navigation, finish the
 * flow and then switch the route. Finishing goes through the callback given at construction, which
 * may be empty. Whether the form is open also decides what the Return key does.
 */
#include "Onboarding/OptionalSetupView.h"

#include "Kit/BotView.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/OnboardingPieces.h"
#include "Settings/IntegrationSetupView.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A symbol at one size in the accent colour, in a fixed box.
class SymbolMark final : public QWidget {
public:
    SymbolMark(Icon icon, QWidget *parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(32, 32);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Icons::paint(painter, m_icon, rect(), 18, Theme::shared().color(Theme::accent));
    }

private:
    Icon m_icon;
};

} // namespace

OptionalSetupView::OptionalSetupView(AppState &state, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent), m_state(&state), m_onFinish(std::move(onFinish))
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(OnboardingLook::screenMargin, OnboardingLook::screenMargin,
                                 OnboardingLook::screenMargin, OnboardingLook::screenMargin);
    m_column->setSpacing(metrics.spacing.xxxl);

    auto *header = new QWidget(content);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(metrics.spacing.m);
    auto *bot = new BotView(Bot::Watch, 64, header);
    bot->setMood(BotMood::Happy, 0);
    headerColumn->addWidget(bot, 0, Qt::AlignHCenter);
    ThemedLabel *title = textLabel(QStringLiteral("Want more? Connect things"), TextRole::largeTitle, Theme::foreground,
                                   header, QFont::Bold, TextFlow::Wrap);
    title->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(title);
    ThemedLabel *line =
        textLabel(QStringLiteral("Optional. Everything you just saw works without these, and each one lives "
                                 "in Settings for later."),
                  TextRole::callout, Theme::secondary, header, QFont::Normal, TextFlow::Wrap);
    line->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(line);
    Entrance::staggered(header, 0, 0.12, 10);
    m_column->addWidget(header);

    // The row is kept because toggleConnectForm looks up its position to place the form under it.
    m_connectRow = row(Icon::AppBadge, QStringLiteral("App Store Connect"),
                       QStringLiteral("See downloads and sales, and confirm you own the app."),
                       [this] { toggleConnectForm(); });
    m_column->addWidget(m_connectRow);
    m_column->addWidget(row(Icon::Sparkles, QStringLiteral("An AI provider"),
                            QStringLiteral("Chat with your data and get AI rewrites."),
                            [this] { openAIProvider(); }));
    m_column->addWidget(row(Icon::BubbleLeftAndTextBubbleRight, QStringLiteral("Chat and MCP"),
                            QStringLiteral("Use Orvane from Claude, Cursor or other AI clients."),
                            [this] { openAIClients(); }));

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_done = new HButton(QStringLiteral("Done"), HButton::Kind::Primary, content);
    m_done->setObjectName(QStringLiteral("done"));
    // The Return key arrives here too, since keyPressEvent clicks this button instead of calling
    // the callback itself.
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_onFinish)
            m_onFinish();
    });
    actions->addWidget(m_done);
    m_column->addLayout(actions);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenteredScroll(content, 680, this));
    // Return presses "Done" from the moment the screen shows (see showEvent).
    setFocusPolicy(Qt::ClickFocus);
}

void OptionalSetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeScreenFocus(this);
}

// Builds one box with a symbol, two lines of text and a "Set up" button that runs `action`. The
// box is returned without a parent; adding it to m_column hands it to the content widget. The
// texts take the spare width, so the buttons line up at the right edge.
QWidget *OptionalSetupView::row(Icon icon, const QString &title, const QString &detail,
                                std::function<void()> action)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *box = new RoundedBox(OnboardingLook::boxRadius);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(metrics.spacing.l, metrics.spacing.l, metrics.spacing.l, metrics.spacing.l);
    line->setSpacing(metrics.spacing.l);
    line->addWidget(new SymbolMark(icon, box));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(metrics.spacing.xxs);
    texts->addWidget(textLabel(title, TextRole::subheadline, Theme::foreground, box, QFont::DemiBold, TextFlow::Wrap));
    texts->addWidget(textLabel(detail, TextRole::footnote, Theme::secondary, box, QFont::Normal, TextFlow::Wrap));
    line->addLayout(texts, 1);
    auto *setUp = new HButton(QStringLiteral("Set up"), HButton::Kind::Secondary, box);
    setUp->setObjectName(QStringLiteral("setUp"));
    // With the view as context, the connection ends with the view, so an action that captured
    // `this` is not run after it is gone.
    connect(setUp, &QAbstractButton::clicked, this, std::move(action));
    line->addWidget(setUp);
    box->setAccessibleName(title);
    return box;
}

// Opens the form, or closes it if it is open. m_form doubles as the open flag, so it is cleared at
// once although the old form lives on until control returns to the event loop. The next call then
// builds a fresh form, and nothing typed in the old widget is carried over by this view.
void OptionalSetupView::toggleConnectForm()
{
    if (m_form) {
        m_form->deleteLater();
        m_form = nullptr;
        return;
    }
    // The app state is held weakly. Once it is gone no form can be built, but closing an open one
    // above still works.
    if (!m_state)
        return;
    IntegrationSetupView::Options options;
    options.showsHeader = true;
    m_form = new IntegrationSetupView(*m_state, IntegrationProvider::asc, std::move(options));
    m_form->setContentsMargins(Theme::metrics().spacing.xl, 0, 0, 0);
    // The position is looked up at each opening, so the form lands directly below its row even if
    // the column has gained or lost other items. Inserting it also makes it a child of the content
    // widget.
    m_column->insertWidget(m_column->indexOf(m_connectRow) + 1, m_form);
}

// The order matters: the anchor is stored first, so it is in place when the route changes to the
// settings, and the route is set after the flow has finished.
void OptionalSetupView::openAIProvider()
{
    // A local copy, because the finish callback may destroy this view. After that call only the
    // local is used, and being a weak pointer it also turns null if the state itself goes away.
    QPointer<AppState> state = m_state;
    if (state)
        state->navigation().setSettingsAnchor(QStringLiteral("ai"));
    if (m_onFinish)
        m_onFinish();
    if (state)
        state->navigation().setRoute(Route::Settings);
}

// Takes the same path as openAIProvider, with an integration request in place of the settings
// anchor, and again reads no member once the callback has run.
void OptionalSetupView::openAIClients()
{
    QPointer<AppState> state = m_state;
    if (state)
        state->navigation().setIntegrationRequest(QStringLiteral("ai-clients"));
    if (m_onFinish)
        m_onFinish();
    if (state)
        state->navigation().setRoute(Route::Integrations);
}

void OptionalSetupView::keyPressEvent(QKeyEvent *event)
{
    // With the form open, Return is left to the base class, so confirming something in the form
    // cannot end the first run by accident.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_form) {
        // The click runs the finish callback, which may tear the view down, so nothing here may
        // touch a member afterwards.
        m_done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Orvane
