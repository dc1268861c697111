/*
 * Greets a user with a choice of goals, or with a page for adding an app by link or id. The chosen
 * goal is kept in the user defaults; together with the navigation's adding flag it decides which
 * of the two stacked pages shows. Card clicks store the goal and then steer the navigation, whose
 * change signal leads back to `render`. The add panel parses the typed text, passes the id to its
 * `AddAppStore`, and redraws its button, loading rows and error from that store.
 */
#include "Overview/GetStartedView.h"

#include "Errors/UserFacingError.h"
#include "Kit/AppNameCell.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotArea.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/PageHeader.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/AppRef.h"
#include "Support/Completion.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Holds the id of the chosen card. `exploreOtherOptions` writes an empty string here, which
// matches no card.
const QString goalKey = QStringLiteral("onboardingGoal");
// The least width a goal card's texts take before they wrap further.
constexpr int cardTextWidth = 140;

// One goal: its mascot, title and detail on a rounded surface, outlined in the mascot's colour
// while it is the stored goal.
class GoalCard final : public QAbstractButton {
public:
    GoalCard(Bot bot, const QString &title, const QString &detail, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_bot(bot)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                                   Theme::metrics().spacing.xl, Theme::metrics().spacing.xl);
        column->setSpacing(Theme::metrics().spacing.l);
        m_view = new BotView(bot, 64);
        m_view->setPokeable(false);
        column->addWidget(m_view, 0, Qt::AlignLeft);
        // Both texts wrap, so three cards share a narrow window instead of running past it.
        auto *heading = new ThemedLabel(title, textFont(TextRole::callout, QFont::DemiBold), Theme::foreground);
        heading->setWordWrap(true);
        heading->setMinimumWidth(cardTextWidth);
        column->addWidget(heading);
        auto *words = new ThemedLabel(detail, textFont(TextRole::footnote), Theme::secondary);
        words->setWordWrap(true);
        words->setMinimumWidth(cardTextWidth);
        column->addWidget(words);
        column->addStretch(1);
        // The colours are read from the theme inside `paintEvent`, so a repaint is all the card's
        // surface needs to follow a theme change.
        Theme::repaintOnChange(this);
    }
    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }
    bool chosen() const { return m_chosen; }

protected:
    // Each enter and leave passes a token one higher than the last, so no two mood changes from
    // this card carry the same one.
    void enterEvent(QEnterEvent *) override { m_view->setMood(BotMood::Happy, ++m_token); }
    void leaveEvent(QEvent *) override { m_view->setMood(BotMood::Idle, ++m_token); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = m_chosen ? 1.5 : 1;
        QPainterPath shape;
        // A pen draws centred on its path, so the shape is inset by half the line width. With the
        // chosen width of 1.5 that is 0.75 on each side; without the inset the outer half of the
        // outline would be clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2),
                             Theme::metrics().radius.panel, Theme::metrics().radius.panel);
        painter.fillPath(shape, Theme::shared().color(Theme::surface));
        painter.setPen(QPen(Theme::shared().color(m_chosen ? botAreaColor(m_bot) : Theme::border), width));
        painter.drawPath(shape);
    }

private:
    Bot m_bot;
    BotView *m_view;
    bool m_chosen = false;
    std::int64_t m_token = 0;
};

} // namespace

// The store is a child of the panel and goes with it. The saved apps are read once, here, so the
// list reflects the moment the panel was built.
AddAppPanel::AddAppPanel(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new AddAppStore(state, this))
{
    connect(m_store, &AddAppStore::changed, this, [this] { render(); });
    const auto &spacing = Theme::metrics().spacing;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing.l);
    auto *intro = new ThemedLabel(
        QStringLiteral(
            "Paste your App Store link or app ID. It must belong to your connected App Store Connect account."),
        textFont(TextRole::body), Theme::secondary);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *row = new QHBoxLayout;
    row->setSpacing(spacing.l);
    m_field = new HField(HFieldStyle{});
    m_field->setPlaceholderText(QStringLiteral("apps.apple.com/…/id123456789 or 123456789"));
    // Return calls `add` directly and so does not depend on the button being enabled; `add` has to
    // cope with an empty field and with an add already under way.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] { add(); });
    // Whether the button is enabled depends on the text, so each edit redraws.
    connect(m_field, &HField::textChanged, this, [this] { render(); });
    row->addWidget(m_field, 1);
    m_add = new AsyncButton(QStringLiteral("Add"), [this] { return add(); }, AsyncButton::Kind::Primary);
    row->addWidget(m_add);
    row->addWidget(new ThemedLabel(QStringLiteral("or"), textFont(TextRole::body), Theme::muted));
    m_search = new HButton(QStringLiteral("Search by name"));
    connect(m_search, &QAbstractButton::clicked, this, [this] { searchByName(); });
    row->addWidget(m_search);
    column->addLayout(row);

    m_looking = new SkeletonRows({1, true, 0, QStringLiteral("Looking up app")});
    column->addWidget(m_looking);
    m_errorLabel = new ThemedLabel({}, textFont(TextRole::footnote), Theme::danger);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    m_apps = new QVBoxLayout;
    m_apps->setSpacing(spacing.s);
    column->addLayout(m_apps);
    const QList<SavedApp> &apps = state.myApps();
    if (!apps.isEmpty()) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        m_apps->addWidget(divider);
        m_apps->addWidget(new ThemedLabel(QStringLiteral("Your apps"), textFont(TextRole::footnote, QFont::Medium),
                                          Theme::secondary));
        for (const SavedApp &app : apps) {
            auto *button = new HButton(app.name, HButton::Kind::Ghost);
            button->setAccessibleName(app.name);
            // The id is copied out because the click comes long after the loop, when the reference
            // `app` is no longer valid.
            const std::int64_t id = app.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                if (m_state)
                    m_state->setSelectedAppID(id);
            });
            m_appButtons.append(button);
            auto *line = new QHBoxLayout;
            line->addWidget(new AppNameCell(app.name, app.developer, app.icon, 28), 1);
            line->addWidget(button);
            m_apps->addLayout(line);
        }
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new Panel(QStringLiteral("Add your app"), nullptr, false, body);
    panel->setMaximumWidth(720);
    // The stretches 1:100:1 give the panel nearly the whole row until it reaches its maximum of
    // 720; from then on the rest is split evenly. A row 1020 wide leaves about 150 on each side.
    layout->addStretch(1);
    layout->addWidget(panel, 100);
    layout->addStretch(1);
    // Comes last because `render` touches the button, the loading rows and the error label, which
    // must all exist. It also hides the latter two at the start.
    render();
}

Completion<> AddAppPanel::add()
{
    // Not refused while an add runs: submitting the field starts another (the button waits).
    if (!m_state)
        return Completion<>::done();
    // Text without a recognisable id never reaches the store. The failure of an earlier add is
    // cleared first, so the label does not show it next to the toast about the new input.
    const std::optional<std::int64_t> id = AppRef::parseID(m_field->text());
    if (!id) {
        m_store->clearError();
        render();
        ErrorToastCenter::shared().show(notALinkMessage());
        return Completion<>::done();
    }
    return m_store->add(*id);
}

std::optional<QString> AddAppPanel::error() const
{
    const std::optional<ScreenError> &error = m_store->error();
    return error ? std::optional(error->text) : std::nullopt;
}

// Hands the typed text over unparsed, so an app's name works as well as a link. The request is set
// before the route changes, so it is already in place when listeners hear of the new route. An
// empty field clears any earlier request.
void AddAppPanel::searchByName()
{
    if (!m_state)
        return;
    const QString text = m_field->text();
    m_state->navigation().setDiscoverRequest(text.isEmpty() ? std::nullopt : std::optional(text));
    m_state->navigation().setRoute(Route::Research);
}

// Can be called any number of times: apart from posting a new failure it just copies the store's
// state onto the widgets.
void AddAppPanel::render()
{
    const std::optional<ScreenError> &error = m_store->error();
    // Failures are told apart by occurrence, not by wording. The same message with a new
    // occurrence is posted again, while a redraw caused by typing is not.
    if (error && error->occurrence != m_postedOccurrence) {
        m_postedOccurrence = error->occurrence;
        m_banner.post(error->text);
    }
    // Only emptiness is checked here. Text that is not a link leaves the button enabled, and `add`
    // answers it with a toast.
    m_add->setEnabled(!m_store->busy() && !m_field->text().isEmpty());
    m_looking->setVisible(m_store->busy());
    m_errorLabel->setVisible(error.has_value());
    m_errorLabel->setText(error ? error->text : QString());
}

// Builds both pages once and keeps them in the stack. The add panel is not built here but in
// `render`, when the add page is first needed.
GetStartedView::GetStartedView(AppState &state, QWidget *parent) : QWidget(parent), m_state(&state)
{
    const auto &spacing = Theme::metrics().spacing;
    m_stack = new QStackedLayout(this);

    m_picker = new QWidget;
    auto *pickerColumn = new QVBoxLayout(m_picker);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    pickerColumn->setSpacing(spacing.xxxl);
    pickerColumn->addWidget(new PageHeader(
        QStringLiteral("What do you want to do?"),
        QStringLiteral("Pick a starting point and explore app research, keywords, competitors and market trends."), nullptr));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(spacing.xxl);
    const struct {
        const char *id;
        Bot bot;
        const char *title;
        const char *detail;
    } goals[] = {
        {"app", Bot::Tune, "I have an existing app",
         "Add your app. We suggest competitors and keywords to track, then show what to change to rank higher."},
        {"idea", Bot::Scout, "I'm looking for my next app idea",
         "Explore niches, check demand and competition, and read what users complain about."},
        {"research", Bot::Scope, "I just want to research",
         "Search apps, browse charts, study developers and compare countries."},
    };
    for (const auto &goal : goals) {
        auto *card = new GoalCard(goal.bot, QString::fromUtf8(goal.title), QString::fromUtf8(goal.detail));
        // The object name carries the goal's id; `render` compares it with the stored goal to find
        // the chosen card, so the two must stay the same string.
        card->setObjectName(QString::fromLatin1(goal.id));
        const QString id = QString::fromLatin1(goal.id);
        connect(card, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        cards->addWidget(card, 1);
        m_cards.append(card);
    }
    pickerColumn->addLayout(cards);
    pickerColumn->addStretch(1);
    m_stack->addWidget(m_picker);

    m_addPage = new QWidget;
    m_addColumn = new QVBoxLayout(m_addPage);
    m_addColumn->setContentsMargins(0, 0, 0, 0);
    m_addColumn->setSpacing(spacing.xxxl);
    m_addColumn->addWidget(new PageHeader(QStringLiteral("Add your app"), QStringLiteral("Find your app to open its workspace."), nullptr));
    auto *other = new HButton(QStringLiteral("Explore other options"));
    other->setObjectName(QStringLiteral("exploreOtherOptions"));
    connect(other, &QAbstractButton::clicked, this, [this] { exploreOtherOptions(); });
    m_addColumn->addWidget(other, 0, Qt::AlignLeft);
    m_addColumn->addStretch(1);
    m_stack->addWidget(m_addPage);

    const auto redraw = [this] {
        render();
    };
    // The mode depends partly on the navigation, so its changes must redraw. Writing the user
    // defaults triggers neither of these two connections, which is why the methods that store a
    // goal call `render` themselves.
    connect(&state.navigation(), &AppNavigation::changed, this, redraw);
    connect(&state, &AppState::appsChanged, this, redraw);
    render();
}

// Read afresh on each call, with no copy kept in the view. No state, nothing stored or a value
// that is not a string all give an empty string, meaning no goal.
QString GetStartedView::goal() const
{
    if (!m_state)
        return {};
    const std::optional<JSONValue> stored = UserDefaults::standard()->value(goalKey);
    return stored ? stored->stringOr(QString()) : QString();
}

GetStartedView::Mode GetStartedView::mode() const
{
    // Either condition is enough. A stored goal of "app" brings the add page back even when the
    // navigation's flag is not set.
    if (m_state && (m_state->navigation().addingApp() || goal() == QStringLiteral("app")))
        return Mode::AddApp;
    return Mode::Picker;
}

void GetStartedView::choose(const QString &chosen)
{
    if (!m_state)
        return;
    // Stored before the navigation moves, so a redraw set off by the calls below already sees the
    // new goal. Any id other than "app" and "idea" leads to Research.
    UserDefaults::standard()->set(goalKey, JSONValue(chosen));
    if (chosen == QStringLiteral("app"))
        m_state->beginAddingApp();
    else if (chosen == QStringLiteral("idea"))
        m_state->navigation().setRoute(Route::Opportunities);
    else
        m_state->navigation().setRoute(Route::Research);
    render();
}

void GetStartedView::exploreOtherOptions()
{
    if (!m_state)
        return;
    // Both conditions of `mode` must be undone: with the flag still set, or "app" still stored,
    // the add page would stay. The closing `render` runs after both.
    m_state->navigation().setAddingApp(false);
    UserDefaults::standard()->set(goalKey, JSONValue(QString()));
    render();
}

void GetStartedView::render()
{
    const QString chosen = goal();
    // The cast relies on `m_cards` being filled solely with `GoalCard` objects, as the constructor
    // does.
    for (QAbstractButton *card : m_cards)
        static_cast<GoalCard *>(card)->setChosen(card->objectName() == chosen);
    const bool adding = mode() == Mode::AddApp;
    // The panel exists exactly while the add page is shown. Redraws in between keep it, and with
    // it the typed text. `mode` gives `AddApp` only with a live state, so the dereference below
    // holds.
    if (adding && !m_addPanel) {
        // A fresh panel each time the page is shown.
        m_addPanel = new AddAppPanel(*m_state);
        // Index 1 lies between the page header and the "Explore other options" button.
        m_addColumn->insertWidget(1, m_addPanel);
    } else if (!adding && m_addPanel) {
        // Deletion is deferred because this may run inside a signal from the panel's own widgets,
        // such as a click on a saved app. The pointer is cleared at once, so the next showing
        // builds a new panel.
        m_addPanel->deleteLater();
        m_addPanel = nullptr;
    }
    m_stack->setCurrentWidget(adding ? m_addPage : m_picker);
}

} // namespace Orvane
