/*
 * Builds the widgets of the opportunity tabs, the page that switches between them and the app
 * detail sheet. The tab views set up their fixed parts in the constructor and leave the rest to
 * render(), which runs again on each change signal from their store or from the saved ideas.
 * render() reads the current state, toggles what is visible and rebuilds cards or rows only when
 * the data differs from the copy last shown. Input goes the other way: fields and buttons call the
 * store or AppState, and the resulting signal brings the screen up to date.
 */
#include "Opportunities/OpportunityViews.h"

#include "AppWidgets/SectionPage.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/ToastHost.h"
#include "Opportunities/OpportunityStores.h"
#include "Opportunities/PageTabs.h"
#include "Opportunities/ViewParts.h"
#include "Rules/OpportunityCopy.h"
#include "Opportunities/ScreenText.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

using namespace ScreenText;

using namespace ViewParts;

namespace {

const ThemeMetrics &metrics()
{
    return Theme::metrics();
}

// A tone gets its colour here, its symbol in toneSymbol() and its wording in toneLabel(). A new
// tone needs a case in all three, or it ends up with the neutral look.
ColorPair toneColor(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return Theme::success;
    case OpportunityCopy::Tone::Mixed:
        return Theme::warning;
    case OpportunityCopy::Tone::Bad:
        return Theme::danger;
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    return Theme::muted;
}

Icon toneSymbol(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return Icon::CheckmarkCircleFill;
    case OpportunityCopy::Tone::Mixed:
        return Icon::MinusCircleFill;
    case OpportunityCopy::Tone::Bad:
        return Icon::XmarkCircleFill;
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    // Each tone has its own symbol as well as its own colour, so the meaning does not rest on
    // colour alone.
    return Icon::InfoCircle;
}

// The validation cards use this as the accessible name of the tone symbol, which has no text of
// its own for a screen reader.
QString toneLabel(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return QStringLiteral("In your favour");
    case OpportunityCopy::Tone::Mixed:
        return QStringLiteral("Mixed");
    case OpportunityCopy::Tone::Bad:
        return QStringLiteral("Against you");
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    return QStringLiteral("For information");
}

EmptyState *scoutEmpty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.bot = Bot::Scout;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    auto *state = new EmptyState(std::move(content), parent);
    // The name is the same on each of these screens, so a search for it should start from the view
    // in question.
    state->setObjectName(QStringLiteral("emptyState"));
    return state;
}

// Without a title the optional stays empty and is passed on like that. The content may be built
// without a parent, as the cards are.
QWidget *panelOf(QWidget *content, QWidget *parent, std::optional<QString> title = std::nullopt)
{
    return new Panel(std::move(title), nullptr, false, content, parent);
}

// The saved state is fixed when the button is built. That is why the render() methods also compare
// the saved keywords: saving an idea rebuilds the cards, and "Save Idea" becomes a disabled
// "Saved".
HButton *saveButton(bool saved, QWidget *parent)
{
    auto *button = new HButton(saved ? QStringLiteral("Saved") : QStringLiteral("Save Idea"), HButton::Kind::Secondary,
                               parent);
    button->setSymbol(saved ? Icon::BookmarkFill : Icon::Bookmark);
    button->setEnabled(!saved);
    button->setObjectName(QStringLiteral("saveIdea"));
    return button;
}

} // namespace

// MARK: Niche explorer

QString NicheExplorerView::humanised(const QString &key)
{
    return ScreenText::humanised(key);
}

// The store is a child of the view and goes away with it, while the niches stay in the memory
// obtained from AppState. The empty engine argument makes the store use the state's own door.
NicheExplorerView::NicheExplorerView(AppState &state, ValidateAction validate, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent),
      m_store(new NicheStore(state, {}, this)),
      m_validate(std::move(validate))
{
    setObjectName(QStringLiteral("nicheExplorer"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    HFieldStyle style;
    style.icon = Icon::Magnifyingglass;
    style.clearButton = true;
    m_field = new HField(style, controls);
    m_field->setPlaceholderText(QStringLiteral("Category or problem, e.g. habit tracker, sleep, budgeting"));
    // Filled before textChanged is connected, so putting back the stored seeds does not count as
    // an edit.
    m_field->setText(m_store->seeds());
    connect(m_field, &HField::textChanged, m_store, &NicheStore::setSeeds);
    // Return reaches run() without passing the button, so the button's disabled state does not
    // apply here; run() checks for empty seeds itself.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    // The numbers are the values setDepth() receives, and 12 matches the default depth in the
    // store's Memory.
    m_depth = new HDropdown(QStringLiteral("Depth"),
                            {{6, QStringLiteral("Quick · 6"), std::nullopt},
                             {12, QStringLiteral("Normal · 12"), std::nullopt},
                             {24, QStringLiteral("Deep · 24"), std::nullopt}},
                            QStringLiteral("Choose"), std::nullopt, std::nullopt, false, controls);
    m_depth->setSelection(m_store->depth());
    connect(m_depth, &HDropdown::activated, m_store, [this](const QVariant &value) { m_store->setDepth(value.toInt()); });
    // awaited() turns the completion into the task the button waits for. If the store is gone, the
    // button gets one that is already finished.
    m_explore = new AsyncButton(
        QStringLiteral("Explore"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    boxLayout(controls)->addWidget(m_field, 1);
    boxLayout(controls)->addWidget(m_depth);
    boxLayout(controls)->addWidget(m_explore);
    layout->addWidget(controls);

    m_loading = box(body(), false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(new BotLoading(
        Bot::Scout, QStringLiteral("Expanding keywords and checking the top apps for each. This can take a few minutes…"),
        BotMood::Thinking, m_loading));
    // The skeletons have a box of their own so that render() can hide them and still keep the
    // loading message.
    m_skeletons = box(m_loading, false, metrics().spacing.l);
    for (int i = 0; i < 3; ++i)
        boxLayout(m_skeletons)->addWidget(new SkeletonPanel(3, m_skeletons));
    boxLayout(m_loading)->addWidget(m_skeletons);
    layout->addWidget(m_loading);

    m_notice = new NoticeBanner(Icon::InfoCircle,
                                QStringLiteral("Opportunity ranks weak competition. It is not search volume or a revenue "
                                               "forecast. Check demand before deciding."),
                                Theme::secondary, body());
    layout->addWidget(m_notice);
    m_cards = box(body(), false, metrics().spacing.l);
    m_cards->setObjectName(QStringLiteral("nicheCards"));
    layout->addWidget(m_cards);
    m_empty = scoutEmpty(Icon::Lightbulb, QStringLiteral("Explore a market"),
                         QStringLiteral("Enter a topic to explore related niches, compare competitors and review "
                                        "directional opportunity estimates."),
                         body());
    layout->addWidget(m_empty);
    layout->addStretch(1);

    // Connected last, because render() uses the widgets above without testing them for null. The
    // direct call then draws what the memory already holds, since no change signal need come for
    // it.
    connect(m_store, &NicheStore::changed, this, &NicheExplorerView::render);
    render();
}

void NicheExplorerView::render()
{
    // The error stays in the store until it is cleared, so later renders can post it again; its
    // occurrence number goes along with the text. The retry holds a QPointer and does nothing once
    // the store is gone.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    // The parsed seeds are tested and not the raw text, so a field holding only commas and spaces
    // leaves the button off.
    m_explore->setEnabled(!m_store->parsed().isEmpty() && !m_store->loading());
    m_explore->setLoading(m_store->loading());
    const QList<OpportunitiesAPI::Niche> niches = m_store->niches();
    // A new run leaves the earlier niches in place, so the loading message can stand above them
    // without skeletons. The empty state needs both no niches and no run, so it does not appear
    // together with the loading message.
    m_loading->setVisible(m_store->loading());
    m_skeletons->setVisible(niches.isEmpty());
    m_notice->setVisible(!niches.isEmpty());
    m_cards->setVisible(!niches.isEmpty());
    m_empty->setVisible(niches.isEmpty() && !m_store->loading());
    // The saved keywords are gathered because each card's save button is built with its state; a
    // saved idea changes a card even when the niches are the same.
    QStringList saved;
    for (const OpportunitiesAPI::Niche &niche : niches) {
        if (m_store->isSaved(niche.keyword))
            saved.append(niche.keyword);
    }
    // Typing in the field or a change of the loading state ends here, so the cards are not rebuilt
    // under the user.
    if (niches == m_shown && saved == m_shownSaved)
        return;
    m_shown = niches;
    m_shownSaved = saved;
    clear(m_cards->layout());
    for (const OpportunitiesAPI::Niche &niche : niches)
        boxLayout(m_cards)->addWidget(panelOf(card(niche), m_cards));
}

QWidget *NicheExplorerView::card(const OpportunitiesAPI::Niche &niche)
{
    // Built without a parent; render() hands it to panelOf(), which puts it into a panel inside
    // the card column.
    QWidget *card = box(nullptr, false, metrics().spacing.m);
    QWidget *header = box(card, true, metrics().spacing.l);
    QWidget *left = box(header, false, metrics().spacing.xs);
    boxLayout(left)->addWidget(text(niche.keyword, metrics().font.callout, Theme::foreground, left, QFont::DemiBold));
    auto withWord = [](const QString &value, const QString &word) {
        const QString human = humanised(word);
        return human.isEmpty() ? value + QStringLiteral(" · ") : value + QStringLiteral(" · ") + human;
    };
    QWidget *facts = box(left, true, metrics().spacing.l);
    boxLayout(facts)->addWidget(text(withWord(QStringLiteral("Difficulty ") + integerText(niche.difficulty), niche.difficultyLabel),
                                     metrics().font.footnote, Theme::secondary, facts));
    boxLayout(facts)->addWidget(text(withWord(QStringLiteral("Demand ") + integerText(niche.demand), niche.verdict),
                                     metrics().font.footnote, Theme::secondary, facts));
    boxLayout(facts)->addWidget(text(QStringLiteral("Volume"), metrics().font.footnote, Theme::secondary, facts));
    boxLayout(facts)->addWidget(new VolumeCell(niche.volume, facts));
    boxLayout(facts)->addStretch(1);
    boxLayout(left)->addWidget(facts);
    boxLayout(header)->addWidget(left, 1);
    QWidget *right = box(header, false, 0);
    // A missing score is not good, and 50 is the first score that is, the same limit
    // NicheStore::run() uses for Scout's mood.
    const bool good = niche.score && *niche.score >= 50;
    ThemedLabel *score = text(integerText(niche.score), metrics().font.title, good ? Theme::success : Theme::foreground,
                              right, QFont::DemiBold);
    score->setObjectName(QStringLiteral("score"));
    score->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(score);
    ThemedLabel *word = text(QStringLiteral("opportunity"), metrics().font.badge, Theme::muted, right);
    word->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(word);
    boxLayout(header)->addWidget(right);
    boxLayout(card)->addWidget(header);

    QWidget *evidence = box(card, true, metrics().spacing.xl);
    // The three counts share one look: a single find is enough for the success colour, and zero
    // stays muted.
    for (const auto &[label, count] : {std::pair{"Weak incumbents", niche.weak}, std::pair{"Outdated leaders", niche.outdated},
                                       std::pair{"New apps growing", niche.recent}}) {
        QWidget *cell = box(evidence, true, metrics().spacing.xs);
        boxLayout(cell)->addWidget(text(QString::number(count), metrics().font.footnote,
                                        count >= 1 ? Theme::success : Theme::muted, cell, QFont::DemiBold));
        boxLayout(cell)->addWidget(text(QString::fromUtf8(label), metrics().font.footnote, Theme::secondary, cell));
        boxLayout(evidence)->addWidget(cell);
    }
    boxLayout(evidence)->addWidget(text(QStringLiteral("Exact-name matches ") + niche.exactMatches, metrics().font.footnote,
                                        Theme::secondary, evidence));
    boxLayout(evidence)->addStretch(1);
    boxLayout(card)->addWidget(evidence);

    // The whole line is left out when there are no themes. Otherwise the first four are listed
    // with their counts, in the order of the answer.
    if (!niche.themes.isEmpty()) {
        QStringList themes;
        for (const auto &[theme, count] : niche.themes.mid(0, 4))
            themes.append(humanised(theme) + QStringLiteral(" (") + QString::number(count) + u')');
        ThemedLabel *complaints = text(QStringLiteral("Users complain about: ") + themes.join(QStringLiteral(", ")),
                                       metrics().font.footnote, Theme::secondary, card);
        complaints->setWordWrap(true);
        boxLayout(card)->addWidget(complaints);
    }

    QWidget *footer = box(card, true, metrics().spacing.m);
    // The icons overlap by a few points, each one a step to the right of the one before.
    const QList<AppRow> shownApps = niche.topApps.mid(0, 5);
    constexpr int iconSize = 26;
    // Each icon covers a strip of the one before it, as wide as spacing.s.
    const int step = iconSize - metrics().spacing.s;
    auto *icons = new QWidget(footer);
    // The icons are placed by hand without a layout, so the box needs a computed size: one full
    // icon plus one step for each further one. If spacing.s were 8, the step would be 18 and five
    // icons would take 26 + 4 * 18 = 98. No apps needs its own case, since the formula would count
    // -1 steps.
    icons->setFixedSize(shownApps.isEmpty() ? 0 : iconSize + step * int(shownApps.size() - 1), iconSize);
    for (int i = 0; i < shownApps.size(); ++i) {
        const AppRow &app = shownApps[i];
        auto *icon = new AppIcon(app.icon, app.name, iconSize, icons);
        // Siblings created later are drawn on top, so each icon covers the right edge of the one
        // before it.
        icon->move(i * step, 0);
        icon->setToolTip(app.name + QStringLiteral(" · ") + Format::compact(app.ratingCount) + QStringLiteral(" ratings"));
        icon->setCursor(Qt::PointingHandCursor);
        // Clicks are handled by eventFilter() in this view, which finds out which app was meant
        // from the property set below.
        icon->installEventFilter(this);
        icon->setProperty("appID", QVariant::fromValue<qlonglong>(app.id));
    }
    boxLayout(footer)->addWidget(icons);
    boxLayout(footer)->addStretch(1);
    HButton *save = saveButton(m_store->isSaved(niche.keyword), footer);
    // The handler keeps its own copy of the niche, since the list it comes from is local to
    // render().
    connect(save, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), niche] {
        if (store)
            store->save(niche);
    });
    auto *validate = new HButton(QStringLiteral("Validate"), HButton::Kind::Primary, footer);
    // Only the keyword leaves this view. The page's callback turns it into a request and opens the
    // Validate tab; without a callback the button does nothing.
    connect(validate, &QAbstractButton::clicked, this, [this, keyword = niche.keyword] {
        if (m_validate)
            m_validate(keyword);
    });
    QWidget *actions = box(footer, true, metrics().spacing.m);
    boxLayout(actions)->addWidget(save);
    boxLayout(actions)->addWidget(validate);
    boxLayout(footer)->addWidget(actions);
    boxLayout(card)->addWidget(footer);
    return card;
}

bool NicheExplorerView::eventFilter(QObject *watched, QEvent *event)
{
    // A top app's icon opens its detail sheet.
    if (event->type() == QEvent::MouseButtonRelease) {
        // A watched widget without the property gives an invalid QVariant, and its event goes on
        // to the base class.
        const QVariant id = watched->property("appID");
        if (id.isValid()) {
            // The view only sets the id on the navigation object and does not build the sheet
            // itself. Returning true ends the handling, so the icon does not see this release.
            m_store->openDetails(id.toLongLong());
            return true;
        }
    }
    return PageScroll::eventFilter(watched, event);
}

// MARK: Idea validation

QString ValidateIdeaView::shortName(const QString &name)
{
    // Starts at the full length and moves to the earliest mark found. "Sleep - Sounds: Relax" has
    // its hyphen at 6 and its colon later, so it is cut at 6 and trimmed to "Sleep". A name
    // without a mark stays whole.
    qsizetype cut = name.size();
    for (QChar mark : {QChar(u':'), QChar(u'-'), QChar(u'–')}) {
        const qsizetype at = name.indexOf(mark);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return name.left(cut).trimmed();
}

ValidateIdeaView::ValidateIdeaView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.l, Backdrop::Page, parent), m_store(new ValidateStore(state, {}, this))
{
    setObjectName(QStringLiteral("validateIdea"));
    QVBoxLayout *layout = column();
    QWidget *header = box(body(), true, metrics().spacing.m);
    // The segments carry the same raw values the store saves, so render() can select one straight
    // from the stored kind.
    m_kind = new HSegmented({{OpportunityInput::rawValue(OpportunityInput::Kind::Description), QStringLiteral("Idea description")},
                             {OpportunityInput::rawValue(OpportunityInput::Kind::Keywords), QStringLiteral("Search terms")}},
                            header);
    connect(m_kind, &HSegmented::activated, m_store, [this](const QVariant &value) {
        // An unknown value falls back to the description form, as in ValidateStore::inputKind().
        m_store->setInputKind(OpportunityInput::kind(value.toString()).value_or(OpportunityInput::Kind::Description));
    });
    m_validate = new AsyncButton(
        QStringLiteral("Validate"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, header);
    boxLayout(header)->addWidget(m_kind);
    boxLayout(header)->addStretch(1);
    boxLayout(header)->addWidget(m_validate);
    layout->addWidget(header);

    // Both input forms are built here and kept; render() shows the one for the current kind. The
    // texts live in separate settings, so hiding a form does not lose what was typed.
    m_keywords = box(body(), false, metrics().spacing.s);
    m_field = new HField({}, m_keywords);
    m_field->setPlaceholderText(QStringLiteral("Up to 8 search terms, separated by commas or new lines"));
    m_field->setText(m_store->seeds());
    connect(m_field, &HField::textChanged, m_store, &ValidateStore::setSeeds);
    // Return goes straight to run(), which returns at once while a run for this storefront is
    // going on.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    boxLayout(m_keywords)->addWidget(m_field);
    boxLayout(m_keywords)->addWidget(text(QStringLiteral("Search terms are researched exactly as entered. No AI connection "
                                                         "is needed."),
                                          metrics().font.footnote, Theme::muted, m_keywords));
    layout->addWidget(m_keywords);

    m_describe = box(body(), false, metrics().spacing.s);
    ThemedLabel *hint = text(QStringLiteral("Describe the problem, audience and main features. Your selected AI connection "
                                            "suggests search terms; market scores come from research on those terms."),
                             metrics().font.footnote, Theme::muted, m_describe);
    hint->setWordWrap(true);
    boxLayout(m_describe)->addWidget(hint);
    m_editor = new QPlainTextEdit(m_describe);
    m_editor->setAccessibleName(QStringLiteral("App idea description"));
    m_editor->setMinimumHeight(75);
    m_editor->setMaximumHeight(120);
    // Filled before textChanged is connected, so opening the view does not store the description
    // again.
    m_editor->setPlainText(m_store->description());
    // Each edit stores the whole text. The render() that follows finds it equal to the editor's
    // own text and leaves the editor alone.
    connect(m_editor, &QPlainTextEdit::textChanged, m_store, [this] { m_store->setDescription(m_editor->toPlainText()); });
    boxLayout(m_describe)->addWidget(m_editor);
    layout->addWidget(m_describe);

    // Keeps the banner's place in the column, because render() deletes the banner and makes a new
    // one.
    m_clarificationHolder = box(body(), false, 0);
    layout->addWidget(m_clarificationHolder);
    m_terms = box(body(), true, metrics().spacing.m);
    m_termsLabel = text(QString(), metrics().font.footnote, Theme::secondary, m_terms);
    m_termsLabel->setWordWrap(true);
    auto *edit = new HButton(QStringLiteral("Edit terms"), HButton::Kind::Ghost, m_terms);
    edit->setControlSize(ControlSize::Small);
    // Moves the researched terms into the search terms field and switches to that form, which also
    // clears the results.
    connect(edit, &QAbstractButton::clicked, m_store, &ValidateStore::editTerms);
    m_editTerms = edit;
    boxLayout(m_terms)->addWidget(m_termsLabel, 1);
    boxLayout(m_terms)->addWidget(edit);
    layout->addWidget(m_terms);

    m_loading = box(body(), false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(new BotLoading(
        Bot::Scout, QStringLiteral("Analyzing competition and sampling reviews. About 10 seconds per keyword…"),
        BotMood::Thinking, m_loading));
    // Left empty here; render() fills it with as many skeletons as the run calls for.
    m_skeletons = box(m_loading, false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(m_skeletons);
    layout->addWidget(m_loading);

    // The legend, the cards and the footnote share one box, so they appear and disappear together
    // with the results.
    m_results = box(body(), false, metrics().spacing.l);
    boxLayout(m_results)->addWidget(text(QStringLiteral("✓ helps your idea   ✕ works against it   – in between"),
                                         metrics().font.footnote, Theme::muted, m_results));
    m_cards = box(m_results, false, metrics().spacing.l);
    m_cards->setObjectName(QStringLiteral("ideaCards"));
    boxLayout(m_results)->addWidget(m_cards);
    ThemedLabel *footnote = text(QStringLiteral("A high score ranks a research lead. It does not show that people will pay, "
                                                "and it is not a revenue forecast."),
                                 metrics().font.footnote, Theme::muted, m_results);
    footnote->setWordWrap(true);
    boxLayout(m_results)->addWidget(footnote);
    layout->addWidget(m_results);
    m_empty = scoutEmpty(Icon::CheckmarkSeal, QStringLiteral("Validate an idea"),
                         QStringLiteral("Describe the product or enter search terms directly. You get a score out of 100 "
                                        "and a plain summary of demand, competition and user complaints."),
                         body());
    layout->addWidget(m_empty);
    layout->addStretch(1);

    // Connected once all widgets exist, as render() does not test them for null.
    connect(m_store, &ValidateStore::changed, this, &ValidateIdeaView::render);
    // Terms that got no score do not make the run fail, so they appear as a warning toast next to
    // the results and not as the error banner.
    connect(m_store, &ValidateStore::couldNotScore, this,
            [](const QString &message) { ErrorToastCenter::shared().show(message, {}, ToastKind::Warning); });
    render();
}

void ValidateIdeaView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    // appear() waits for the view to be shown, so a request that was already waiting starts its
    // run then and not during construction. Spontaneous events, such as restoring a minimised
    // window, do not count as a new visit.
    if (!event->spontaneous())
        m_store->appear();
}

void ValidateIdeaView::render()
{
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    const bool keywords = m_store->inputKind() == OpportunityInput::Kind::Keywords;
    const bool loading = m_store->loading();
    // Written back on each render because editTerms() and consume() change the kind without going
    // through this control.
    m_kind->setSelection(OpportunityInput::rawValue(m_store->inputKind()));
    // Locked during a run, since changing the kind clears the screen the run is about to fill. The
    // text fields are locked below for the same time.
    m_kind->setEnabled(!loading);
    m_validate->setEnabled(m_store->canValidate());
    m_validate->setLoading(loading);
    m_keywords->setVisible(keywords);
    m_describe->setVisible(!keywords);
    m_field->setEnabled(!loading);
    m_editor->setEnabled(!loading);
    // The text is replaced only when it differs, as it does after editTerms() or consume().
    // Setting it on each render would move the cursor while the user types.
    if (m_field->text() != m_store->seeds())
        m_field->setText(m_store->seeds());
    // setPlainText() also resets the cursor and the undo history, so it is kept for changes from
    // outside, such as appear() copying long terms over.
    if (m_editor->toPlainText() != m_store->description())
        m_editor->setPlainText(m_store->description());

    const ValidateStore::Screen screen = m_store->screen();
    // Deleting a null pointer is allowed, which covers the first pass. Resetting the member right
    // away keeps it from pointing at a deleted banner when there is no new clarification.
    delete m_clarification;
    m_clarification = nullptr;
    if (screen.clarification) {
        m_clarification = new NoticeBanner(Icon::InfoCircle, *screen.clarification, Theme::secondary, m_clarificationHolder);
        boxLayout(m_clarificationHolder)->addWidget(m_clarification);
    }
    m_clarificationHolder->setVisible(screen.clarification.has_value());
    m_terms->setVisible(!screen.searchTerms.isEmpty());
    m_termsLabel->setText(QStringLiteral("Research terms: ") + screen.searchTerms.join(QStringLiteral(", ")));
    // Offered only in the description form; in the search terms form the user already has the
    // terms in the field.
    m_editTerms->setVisible(!keywords);
    m_loading->setVisible(loading);
    // While there are no results, one skeleton stands for each known term, within 1 to 3: no terms
    // give 1, two give 2 and five give 3. With results on screen none are needed.
    const int skeletons = screen.results.isEmpty() ? std::clamp(int(screen.searchTerms.size()), 1, 3) : 0;
    // Rebuilt only when the number changes, so repeated renders during a run leave the skeletons
    // as they are.
    if (m_skeletons->layout()->count() != skeletons) {
        clear(m_skeletons->layout());
        for (int i = 0; i < skeletons; ++i)
            boxLayout(m_skeletons)->addWidget(new SkeletonPanel(4, m_skeletons));
    }
    m_results->setVisible(!screen.results.isEmpty());
    m_empty->setVisible(screen.results.isEmpty() && !loading);

    // The same approach as in the niche explorer: the save state is part of a card, so it has to
    // be part of the comparison.
    QStringList saved;
    for (const OpportunitiesAPI::IdeaResult &result : screen.results) {
        if (m_store->isSaved(result.seed))
            saved.append(result.seed);
    }
    // Equal data leaves the cards as they are, including a score explanation the user has opened.
    if (screen.results == m_shown && saved == m_shownSaved)
        return;
    m_shown = screen.results;
    m_shownSaved = saved;
    clear(m_cards->layout());
    for (const OpportunitiesAPI::IdeaResult &result : screen.results)
        boxLayout(m_cards)->addWidget(panelOf(card(result), m_cards));
}

QWidget *ValidateIdeaView::card(const OpportunitiesAPI::IdeaResult &result)
{
    QWidget *card = box(nullptr, false, metrics().spacing.l);
    QWidget *header = box(card, true, metrics().spacing.l);
    QWidget *left = box(header, false, metrics().spacing.xs);
    boxLayout(left)->addWidget(text(result.seed, metrics().font.callout, Theme::foreground, left, QFont::DemiBold));
    // The sentence is made from the demand and ease parts alone; the verdict on the right uses the
    // overall score.
    ThemedLabel *summary = text(OpportunityCopy::summary(result.partScore(QStringLiteral("demand")),
                                                         result.partScore(QStringLiteral("ease"))),
                                metrics().font.body, Theme::secondary, left);
    summary->setWordWrap(true);
    boxLayout(left)->addWidget(summary);
    boxLayout(header)->addWidget(left, 1);
    QWidget *right = box(header, false, 0);
    QWidget *figure = box(right, true, metrics().spacing.xs);
    // Without a whole number the missing mark stands alone and "/100" is left out below, so the
    // card does not show a scale without a value.
    const std::optional<std::int64_t> whole = checkedInteger(result.score);
    ThemedLabel *score = text(whole ? QString::number(*whole) : Format::missing(), metrics().font.title,
                              Theme::foreground, figure, QFont::DemiBold);
    score->setObjectName(QStringLiteral("score"));
    // The stretch goes in first to push the figure to the right edge, above the right-aligned
    // verdict.
    boxLayout(figure)->addStretch(1);
    boxLayout(figure)->addWidget(score);
    if (whole)
        boxLayout(figure)->addWidget(text(QStringLiteral("/100"), metrics().font.caption, Theme::muted, figure));
    boxLayout(right)->addWidget(figure);
    const OpportunityCopy::Verdict verdict = OpportunityCopy::verdict(result.score);
    ThemedLabel *verdictLabel = text(verdict.text, metrics().font.footnote, toneColor(verdict.tone), right, QFont::DemiBold);
    verdictLabel->setObjectName(QStringLiteral("verdict"));
    verdictLabel->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(verdictLabel);
    boxLayout(header)->addWidget(right);
    boxLayout(card)->addWidget(header);

    QStringList themes;
    // Only the theme names are passed on; the counts are not used on this card.
    for (const auto &[theme, count] : result.complaints)
        themes.append(theme);
    // The order here is the order of the rows. Each line brings its own title, value and tone, so
    // the loop below treats them alike and a further line needs only an entry in this list.
    const QList<OpportunityCopy::Line> lines{
        OpportunityCopy::demand(result.partScore(QStringLiteral("demand"))),
        OpportunityCopy::difficulty(result.difficulty),
        OpportunityCopy::unhappy(result.partScore(QStringLiteral("complaints")), result.lowStar, result.reviewsSampled,
                                 themes),
        OpportunityCopy::upfrontPrice(result.free, result.paid),
        OpportunityCopy::newApps(result.partScore(QStringLiteral("market_activity")))};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(metrics().spacing.m);
    grid->setVerticalSpacing(metrics().spacing.s);
    int row = 0;
    for (const OpportunityCopy::Line &line : lines) {
        auto *symbol = new SymbolView(toneSymbol(line.tone), 14, toneColor(line.tone), card);
        // The symbol is only a picture, so its meaning is given in words for screen readers.
        symbol->setAccessibleName(toneLabel(line.tone));
        grid->addWidget(symbol, row, 0);
        grid->addWidget(text(line.title, metrics().font.body, Theme::foreground, card, QFont::DemiBold), row, 1);
        ThemedLabel *value = text(line.value, metrics().font.body, Theme::secondary, card);
        value->setWordWrap(true);
        grid->addWidget(value, row, 2);
        ++row;
    }
    // The value column takes the spare width, which gives its wrapped text room while the symbols
    // and titles stay narrow.
    grid->setColumnStretch(2, 1);
    boxLayout(card)->addLayout(grid);

    if (!result.topApps.isEmpty()) {
        boxLayout(card)->addWidget(text(QStringLiteral("Biggest apps here"), metrics().font.body, Theme::foreground, card,
                                        QFont::DemiBold));
        QWidget *apps = box(card, true, metrics().spacing.s);
        // At most four apps are offered. The button has the short name to save space, and the
        // tooltip has the full name with its rating count.
        for (const OpportunitiesAPI::IdeaApp &app : result.topApps.mid(0, 4)) {
            auto *button = new HButton(shortName(app.name), HButton::Kind::Ghost, apps);
            button->setToolTip(app.name + QStringLiteral(" · ") + Format::compact(app.ratings) + QStringLiteral(" ratings"));
            // The handler copies the id, so it does not depend on the result the loop runs over.
            connect(button, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), id = app.id] {
                if (store)
                    store->openDetails(id);
            });
            boxLayout(apps)->addWidget(button);
        }
        boxLayout(apps)->addStretch(1);
        boxLayout(card)->addWidget(apps);
    }

    QWidget *footer = box(card, true, metrics().spacing.m);
    auto *disclosure = new HButton(QStringLiteral("How is this scored?"), HButton::Kind::Ghost, footer);
    disclosure->setSymbol(Icon::ChevronRight);
    disclosure->setControlSize(ControlSize::Small);
    QStringList explanation{QStringLiteral("The score combines these, with search demand counting most:")};
    // scored and counted only decide whether the note on left-out parts is added. The
    // differentiation part is kept out of counted, so its missing score alone does not bring up
    // the note: with four other parts, all scored, 4 is not less than 4.
    int scored = 0;
    int counted = 0;
    for (const OpportunitiesAPI::ScorePart &part : result.parts) {
        if (part.name != QLatin1String("differentiation"))
            ++counted;
        // A part without a score gets no line of its own. If one of five counted parts has no
        // score, 4 is less than 5 and the note follows.
        if (!part.score)
            continue;
        ++scored;
        explanation.append(OpportunityCopy::partName(part.name) + QStringLiteral(": ") + integerText(part.score)
                           + QStringLiteral("/100"));
    }
    if (scored < counted)
        explanation.append(QStringLiteral("Parts without data are left out."));
    explanation.append(QStringLiteral("Reliability: ") + result.confidence
                       + QStringLiteral(". These are estimates, not search counts or a revenue forecast."));
    // The volume is optional, so its explanation is added only when the result has one.
    if (result.volume)
        explanation.append(QStringLiteral("Search demand: ") + result.volume->explanation);
    ThemedLabel *details = text(explanation.join(u'\n'), metrics().font.footnote, Theme::secondary, card);
    details->setWordWrap(true);
    // Starts folded. The label's visibility is the only record of this, so a rebuilt card is
    // folded again.
    details->setVisible(false);
    // The label is the context object, so the connection ends with it. The symbol is chosen after
    // the flip, from the new visibility.
    connect(disclosure, &QAbstractButton::clicked, details, [details, disclosure] {
        details->setVisible(!details->isVisible());
        disclosure->setSymbol(details->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });
    HButton *save = saveButton(m_store->isSaved(result.seed), footer);
    // The handler saves its own copy of the result, which stays valid after render() has finished
    // with its local list.
    connect(save, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), result] {
        if (store)
            store->save(result);
    });
    boxLayout(footer)->addWidget(disclosure);
    boxLayout(footer)->addStretch(1);
    boxLayout(footer)->addWidget(save);
    boxLayout(card)->addWidget(footer);
    boxLayout(card)->addWidget(details);
    return card;
}

// MARK: Saved ideas

SavedIdeasView::SavedIdeasView(AppState &state, ValidateAction validate, QWidget *parent)
    : PageScroll(0, Backdrop::Page, parent), m_state(&state), m_validate(std::move(validate))
{
    setObjectName(QStringLiteral("savedIdeas"));
    // The empty state and the rows are both placed in the column, and render() shows one or the
    // other.
    m_empty = scoutEmpty(Icon::Bookmark, QStringLiteral("No saved ideas"),
                         QStringLiteral("Save niches or validated ideas to compare them later."), body());
    column()->addWidget(m_empty);
    m_rows = box(body(), false, 0);
    column()->addWidget(m_rows);
    column()->addStretch(1);
    // This view has no store of its own: it reads and writes the list in AppState and redraws when
    // that list reports a change.
    connect(&state.ideas(), &SavedIdeas::changed, this, &SavedIdeasView::render);
    render();
}

void SavedIdeasView::render()
{
    if (!m_state)
        return;
    const QList<SavedIdea> ideas = m_state->ideas().ideas();
    m_empty->setVisible(ideas.isEmpty());
    m_rows->setVisible(!ideas.isEmpty());
    // The ids are compared in order, so an added, removed or moved idea rebuilds all the rows.
    QList<QUuid> ids;
    for (const SavedIdea &idea : ideas)
        ids.append(idea.id);
    // A note edit writes the list back; the rows stay so the field keeps its focus.
    if (ids == m_shownIDs)
        return;
    m_shownIDs = ids;
    clear(m_rows->layout());
    // Taken once, so the ages in all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const SavedIdea &idea : ideas) {
        QWidget *row = box(m_rows, true, metrics().spacing.l);
        row->setContentsMargins(0, metrics().spacing.l, 0, metrics().spacing.l);
        ThemedLabel *score = text(integerText(idea.score), metrics().font.title, Theme::foreground, row, QFont::DemiBold);
        // The fixed width lines up the keywords whatever the length of the score.
        score->setFixedWidth(44);
        score->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        boxLayout(row)->addWidget(score, 0, Qt::AlignTop);
        QWidget *middle = box(row, false, 3);
        QWidget *title = box(middle, true, metrics().spacing.s);
        boxLayout(title)->addWidget(text(idea.keyword, metrics().font.callout, Theme::foreground, title, QFont::DemiBold));
        // An invalid saved time is passed on as no value, so it is not treated as a real date.
        boxLayout(title)->addWidget(text(Storefronts::flag(idea.country) + QStringLiteral(" · saved ")
                                             + Format::relative(idea.saved.isValid() ? std::optional(idea.saved) : std::nullopt, now),
                                         metrics().font.caption, Theme::muted, title));
        boxLayout(title)->addStretch(1);
        boxLayout(middle)->addWidget(title);
        boxLayout(middle)->addWidget(text(idea.summary, metrics().font.body, Theme::secondary, middle));
        auto *note = new HField({}, middle);
        note->setPlaceholderText(QStringLiteral("Notes"));
        // Set before textChanged is connected, so building the rows does not write the list back.
        note->setText(idea.note);
        connect(note, &HField::textChanged, this, [state = m_state, id = idea.id](const QString &text) {
            if (!state)
                return;
            // The list is read again for each edit, because the one this row was built from may be
            // out of date by then. The idea is found by its id, and the whole list is written
            // back.
            QList<SavedIdea> edited = state->ideas().ideas();
            for (SavedIdea &each : edited) {
                if (each.id == id)
                    each.note = text;
            }
            state->ideas().setIdeas(edited);
        });
        boxLayout(middle)->addWidget(note);
        boxLayout(row)->addWidget(middle, 1);
        auto *validate = new HButton(QStringLiteral("Validate"), HButton::Kind::Secondary, row);
        validate->setControlSize(ControlSize::Small);
        // Takes the same path as in the niche explorer: the keyword goes to the page, which opens
        // the Validate tab with it.
        connect(validate, &QAbstractButton::clicked, this, [this, keyword = idea.keyword] {
            if (m_validate)
                m_validate(keyword);
        });
        auto *remove = new HButton(Icon::Trash, HButton::Kind::Danger, row);
        remove->setToolTip(QStringLiteral("Remove saved idea"));
        // The button has only an icon, so the keyword in its accessible name tells the rows apart.
        remove->setAccessibleName(QStringLiteral("Remove ") + idea.keyword);
        connect(remove, &QAbstractButton::clicked, this, [state = m_state, id = idea.id] {
            if (!state)
                return;
            // Starts from the current list so that notes typed since the rows were built are kept.
            // The shorter list of ids then makes render() rebuild the rows.
            QList<SavedIdea> kept = state->ideas().ideas();
            kept.removeIf([&](const SavedIdea &each) { return each.id == id; });
            state->ideas().setIdeas(kept);
        });
        boxLayout(row)->addWidget(validate, 0, Qt::AlignTop);
        boxLayout(row)->addWidget(remove, 0, Qt::AlignTop);
        boxLayout(m_rows)->addWidget(row);
        boxLayout(m_rows)->addWidget(new SettingDivider(m_rows));
    }
}

// MARK: Page

QString OpportunitiesPage::title(Tab tab)
{
    switch (tab) {
    case Tab::Explore:
        return QStringLiteral("Explore Niches");
    case Tab::Validate:
        return QStringLiteral("Validate an Idea");
    case Tab::Saved:
        break;
    }
    // Saved leaves the switch by its break and is answered here, as in subtitle(), so the
    // functions return a text on each path.
    return QStringLiteral("Saved Ideas");
}

QString OpportunitiesPage::subtitle(Tab tab)
{
    switch (tab) {
    case Tab::Explore:
        return QStringLiteral("Find niches where the top apps look weak, outdated or few. Start broad, like a category or "
                              "a problem.");
    case Tab::Validate:
        return QStringLiteral("See whether an app idea is worth building: who searches for it, who you compete with and "
                              "what users dislike.");
    case Tab::Saved:
        break;
    }
    return QStringLiteral("Ideas you saved, stored on this computer.");
}

namespace {

const PageTabs<OpportunitiesPage::Tab> pageTabs{
    {OpportunitiesPage::Tab::Explore, OpportunitiesPage::Tab::Validate, OpportunitiesPage::Tab::Saved},
    &OpportunitiesPage::title,
    QStringLiteral("opportunitiesTab")};

} // namespace

OpportunitiesPage::OpportunitiesPage(AppState &state, QWidget *parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("opportunitiesPage"));
    SectionPage::Options options;
    options.title = QStringLiteral("Opportunities");
    options.subtitle = subtitle(tab());
    options.bot = Bot::Scout;
    // A click on a tab goes through setTab() like a change made in code, so both are stored and
    // drawn in the same way.
    m_page = pageTabs.mount(this, state, std::move(options), tab(), [this](Tab each) { setTab(each); });
    // The request is only tested here. It is still in place when the validation view's store takes
    // it with consume().
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] {
        if (m_state && m_state->navigation().validateRequest())
            setTab(Tab::Validate);
    });
    render();
}

OpportunitiesPage::Tab OpportunitiesPage::tab() const
{
    return pageTabs.stored(m_state);
}

void OpportunitiesPage::setTab(Tab tab)
{
    // Stored first, because render() reads the tab back through tab() and is not told which one
    // was chosen.
    pageTabs.store(m_state, tab);
    render();
}

void OpportunitiesPage::validate(const QString &keyword)
{
    if (!m_state)
        return;
    // The request goes in before the switch, since the validation view takes it in appear() when
    // it is first shown.
    m_state->navigation().setValidateRequest(keyword);
    setTab(Tab::Validate);
}

void OpportunitiesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Covers a request that was set before the constructor connected to requestsChanged.
    if (!event->spontaneous() && m_state && m_state->navigation().validateRequest())
        setTab(Tab::Validate);
}

void OpportunitiesPage::render()
{
    if (!m_state)
        return;
    const Tab current = tab();
    // A view is built only when show() returns true; otherwise the current one stays with its
    // focus and scroll position.
    if (!pageTabs.show(m_page, current, subtitle(current), m_shown))
        return;
    // Explore and Saved get this callback to send a keyword over. Validate needs none, as it is
    // where the keyword goes.
    ValidateAction validate = [page = QPointer(this)](const QString &keyword) {
        if (page)
            page->validate(keyword);
    };
    switch (current) {
    case Tab::Explore:
        // The views are new on each switch. Their texts come back from the settings and their
        // results from the memory held by AppState.
        m_page->setContent(new NicheExplorerView(*m_state, validate));
        break;
    case Tab::Validate:
        m_page->setContent(new ValidateIdeaView(*m_state));
        break;
    case Tab::Saved:
        m_page->setContent(new SavedIdeasView(*m_state, validate));
        break;
    }
}

// MARK: Detail sheet

AppDetailSheet::AppDetailSheet(AppState &state, std::int64_t appID, QWidget *parent)
    : QDialog(parent),
      m_state(&state),
      m_store(new AppDetailStore(state, appID, {}, this)),
      m_toasts(&ErrorToastCenter::shared())
{
    setObjectName(QStringLiteral("appDetailSheet"));
    setWindowTitle(QStringLiteral("App details"));
    // Blocks only the window the sheet belongs to, not the other windows of the application.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(760, 560);
    resize(860, 720);
    // paintEvent() fills the background with a theme colour, so the sheet has to be painted again
    // when the theme changes.
    Theme::repaintOnChange(this);
    // Has to come before render(), which uses the column and the skeleton made there.
    build();
    toastHost(this);
    connect(m_store, &AppDetailStore::changed, this, &AppDetailSheet::render);
    connect(m_store, &AppDetailStore::toast, this, [this](const QString &message, bool failed) {
        m_toasts->show(message, {}, failed ? ToastKind::Error : ToastKind::Success);
    });
    render();
}

void AppDetailSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(metrics().spacing.l, metrics().spacing.l, metrics().spacing.l, metrics().spacing.l);
    header->addWidget(text(QStringLiteral("App details"), metrics().font.subheadline, Theme::foreground, this, QFont::DemiBold));
    header->addStretch(1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
    done->setObjectName(QStringLiteral("done"));
    // Return closes the sheet, as its default action.
    new QShortcut(QKeySequence(Qt::Key_Return), this, this, &QDialog::accept);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);
    outer->addWidget(new SettingDivider(this));
    auto *scroll = new PageScroll(metrics().spacing.xxxl, PageScroll::Backdrop::Page, this);
    scroll->column()->setContentsMargins(metrics().spacing.xxxl, metrics().spacing.xxxl, metrics().spacing.xxxl,
                                         metrics().spacing.xxxl);
    // The layout of this body holds the skeleton and then a stretch. render() inserts the content
    // or the failure panel at index 0, above both.
    m_column = scroll->body();
    m_skeleton = new AppDetailSkeleton(m_column);
    scroll->column()->addWidget(m_skeleton);
    scroll->column()->addStretch(1);
    outer->addWidget(scroll, 1);
}

void AppDetailSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first show starts the load; showing the sheet again keeps what it has. Later loads come
    // from the retry actions in render().
    if (!m_started) {
        m_started = true;
        m_store->load();
    }
}

void AppDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

void AppDetailSheet::render()
{
    const std::optional<ScreenError> error = m_store->error();
    if (error)
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    // A listing can be present without being found, when the storefront does not list the app, so
    // both are tested.
    const bool found = m_store->listing() && m_store->listing()->found;
    // The content is built once, on the first render with a found listing. Later renders leave it
    // alone, so the scroll position stays, but a change to the listing would not show up.
    if (found && !m_content) {
        m_content = box(m_column, false, metrics().spacing.xxxl);
        m_content->setObjectName(QStringLiteral("detailContent"));
        const ResearchAPI::Listing &app = *m_store->listing();
        QWidget *top = box(m_content, true, metrics().spacing.l);
        boxLayout(top)->addWidget(new AppIcon(app.icon, app.name.value_or(QString()), 88, top), 0, Qt::AlignTop);
        QWidget *names = box(top, false, metrics().spacing.xs);
        boxLayout(names)->addWidget(text(app.name.value_or(QString()), metrics().font.title, Theme::foreground, names, QFont::DemiBold));
        if (app.subtitle)
            boxLayout(names)->addWidget(text(*app.subtitle, metrics().font.body, Theme::secondary, names));
        boxLayout(names)->addWidget(text(app.developer.value_or(QString()), metrics().font.footnote, Theme::muted, names));
        boxLayout(names)->addStretch(1);
        boxLayout(top)->addWidget(names, 1);
        QWidget *actions = box(top, false, metrics().spacing.s);
        QWidget *buttons = box(actions, true, metrics().spacing.s);
        // The button tasks hold a QPointer to the store; if it is gone, they return a task that
        // has already finished.
        QPointer<AppDetailStore> store = m_store;
        boxLayout(buttons)->addWidget(new AsyncButton(
            QStringLiteral("Track as Competitor"), [store]() -> QCoro::Task<> { return store ? store->trackCompetitor() : awaited(Orvane::finished()); },
            HButton::Kind::Secondary, buttons));
        boxLayout(buttons)->addWidget(new AsyncButton(
            QStringLiteral("Add as My App"), [store]() -> QCoro::Task<> { return store ? store->addMyApp() : awaited(Orvane::finished()); },
            HButton::Kind::Secondary, buttons));
        boxLayout(actions)->addWidget(buttons);
        // The button exists only when storeURL() accepts the address. The handler keeps its own
        // copy, so opening the page does not need the store.
        if (const std::optional<QUrl> url = m_store->storeURL()) {
            auto *open = new HButton(QStringLiteral("Open in App Store"), HButton::Kind::Ghost, actions);
            open->setObjectName(QStringLiteral("openInAppStore"));
            open->setSymbol(Icon::ArrowUpRightSquare);
            connect(open, &QAbstractButton::clicked, open, [url = *url] { QDesktopServices::openUrl(url); });
            boxLayout(actions)->addWidget(open, 0, Qt::AlignRight);
        }
        boxLayout(actions)->addStretch(1);
        boxLayout(top)->addWidget(actions, 0, Qt::AlignTop);
        boxLayout(m_content)->addWidget(top);

        auto *factsBox = new QWidget;
        auto *grid = new QGridLayout(factsBox);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(metrics().spacing.xl);
        grid->setHorizontalSpacing(metrics().spacing.l);
        int index = 0;
        for (const AppDetailStore::Fact &fact : m_store->facts()) {
            QWidget *cell = box(factsBox, false, metrics().spacing.xxs);
            boxLayout(cell)->addWidget(text(fact.label, metrics().font.caption, Theme::muted, cell));
            ThemedLabel *value = text(fact.value, metrics().font.body, Theme::foreground, cell);
            value->setMaximumLines(1);
            // Each value is named after its label, such as "Price", so it can be looked up without
            // knowing its place in the grid.
            value->setObjectName(fact.label);
            boxLayout(cell)->addWidget(value);
            // Four cells to a row: index 5 lands in row 1, column 1, and the twelve facts fill
            // three rows.
            grid->addWidget(cell, index / 4, index % 4);
            ++index;
        }
        // Equal stretch shares the spare width evenly among the four columns.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        boxLayout(m_content)->addWidget(panelOf(factsBox, m_content));
        // The changes view needs a live AppState, so it is left out when the state is gone.
        if (m_state)
            boxLayout(m_content)->addWidget(new CompetitorChangesView(*m_state, m_store->appID(), m_content));

        if (!app.screenshots.isEmpty()) {
            auto *strip = new QScrollArea;
            strip->setFrameShape(QFrame::NoFrame);
            strip->setFixedHeight(300);
            // Lets the row of images follow the size of the strip; a row wider than that scrolls
            // sideways.
            strip->setWidgetResizable(true);
            QWidget *shots = box(strip, true, metrics().spacing.l);
            for (const QString &url : app.screenshots) {
                auto *image = new ArtworkImage(url, shots);
                // The images are 20 lower than the strip, so they fit into its height.
                image->setFixedHeight(280);
                boxLayout(shots)->addWidget(image);
            }
            boxLayout(shots)->addStretch(1);
            // The row gets its layout and images before it is handed over, and the scroll area
            // then owns it.
            strip->setWidget(shots);
            boxLayout(m_content)->addWidget(panelOf(strip, m_content, QStringLiteral("Screenshots")));
        }
        if (!app.inAppPurchases.isEmpty()) {
            QWidget *list = box(nullptr, false, metrics().spacing.s);
            for (const ResearchAPI::InAppPurchase &purchase : app.inAppPurchases) {
                QWidget *line = box(list, true, metrics().spacing.m);
                boxLayout(line)->addWidget(text(purchase.name.value_or(Format::missing()), metrics().font.body, Theme::foreground, line), 1);
                // A missing name or price gets the missing mark, so the purchase keeps its line.
                boxLayout(line)->addWidget(text(purchase.price.value_or(Format::missing()), metrics().font.body, Theme::secondary, line));
                boxLayout(list)->addWidget(line);
            }
            boxLayout(m_content)->addWidget(panelOf(list, m_content, QStringLiteral("In-app purchases")));
        }
        if (app.description && !app.description->isEmpty()) {
            ThemedLabel *description = text(*app.description, metrics().font.body, Theme::secondary, nullptr);
            description->setWordWrap(true);
            // Lets the user select the text with the mouse and copy it.
            description->setTextInteractionFlags(Qt::TextSelectableByMouse);
            boxLayout(m_content)->addWidget(panelOf(description, m_content, QStringLiteral("Description")));
        }
        if (!app.versionHistory.isEmpty()) {
            QWidget *list = box(nullptr, false, metrics().spacing.s);
            // At most the first ten entries, in the order of the listing. Their notes are held to
            // four lines each, so one long entry does not push the others far down.
            for (const ResearchAPI::VersionEntry &entry : app.versionHistory.mid(0, 10)) {
                QWidget *line = box(list, true, metrics().spacing.m);
                boxLayout(line)->addWidget(text(entry.version.value_or(Format::missing()), metrics().font.body,
                                                Theme::foreground, line, QFont::Medium), 1);
                boxLayout(line)->addWidget(text(entry.date ? Format::abbreviatedDate(*entry.date) : Format::missing(),
                                                metrics().font.footnote, Theme::muted, line));
                boxLayout(list)->addWidget(line);
                if (entry.notes && !entry.notes->isEmpty()) {
                    ThemedLabel *notes = text(*entry.notes, metrics().font.footnote, Theme::secondary, list);
                    notes->setMaximumLines(4);
                    boxLayout(list)->addWidget(notes);
                }
                boxLayout(list)->addWidget(new SettingDivider(list));
            }
            boxLayout(m_content)->addWidget(panelOf(list, m_content, QStringLiteral("Version history")));
        }
        // Goes in above the skeleton, which is hidden at the end of this method once the listing
        // is found.
        column->insertWidget(0, m_content);
    }
    // A failure panel needs an error, no found listing and no load in progress. During a retry the
    // value is therefore empty, so the panel goes away and the skeleton comes back.
    const std::optional<QString> failureText =
        !found && error && !m_store->loading() ? std::optional(error->text) : std::nullopt;
    // Comparing the texts keeps the same panel through renders that bring nothing new. If a retry
    // fails with the same text, the panel is built again, provided a render during the load has
    // cleared it.
    if (failureText != m_failureText) {
        delete m_failure;
        m_failure = nullptr;
        m_failureText = failureText;
        if (failureText) {
            m_failure = new LoadFailed(QStringLiteral("Couldn’t load app details"), failureText,
                                       [store = QPointer(m_store)] {
                                           if (store)
                                               store->load();
                                       },
                                       m_column, ErrorWording::Reading);
            m_failure->setObjectName(QStringLiteral("loadFailed"));
            column->insertWidget(0, m_failure);
        }
    }
    // The sheet shows the content, the failure or the skeleton. The skeleton is what remains when
    // there is neither of the others, so it also covers the time before the first load.
    m_skeleton->setVisible(!found && !m_failure);
}

} // namespace Orvane
