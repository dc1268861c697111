/*
 * Builds the idea validation page and keeps it in step with its ValidateStore. The constructor
 * lays out the sections once, and render() then shows, hides and fills them from the store
 * whenever the store signals a change. Input travels the other way: edits, the kind switch and the
 * buttons call the store, whose signal brings the new state back to render(). Result cards are not
 * updated in place: card() builds them from one result each, and render() replaces the whole set
 * only when the results or their saved marks differ from those last drawn.
 */
#include "Opportunities/ValidateIdeaView.h"

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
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
#include "Kit/TextLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/OpportunityParts.h"
#include "Opportunities/ValidateStore.h"
#include "Rules/OpportunityCopy.h"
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
using namespace OpportunityParts;

QString ValidateIdeaView::shortName(const QString &name)
{
    // Starting at the full length keeps a name without any mark whole. Each mark can only lower
    // the cut, so the earliest one wins whatever its place in the list: in "Budget - Track: Save"
    // the colon is at 14 and the hyphen at 7, so the cut ends at 7 and trimming leaves "Budget".
    qsizetype cut = name.size();
    for (QChar mark : {QChar(u':'), QChar(u'-'), QChar(u'–')}) {
        const qsizetype at = name.indexOf(mark);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return name.left(cut).trimmed();
}

// The store is a child of the page and must exist before the body runs, because the fields below
// are filled from it. The signal connections to render() come last, followed by one direct call,
// so that the first render finds every widget in place.
ValidateIdeaView::ValidateIdeaView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.l, Backdrop::Page, parent), m_store(new ValidateStore(state, this))
{
    setObjectName(QStringLiteral("validateIdea"));
    QVBoxLayout *layout = column();
    QWidget *header = box(body(), true, metrics().spacing.m);
    m_kind = new HSegmented({{OpportunityInput::rawValue(OpportunityInput::Kind::Description), QStringLiteral("Idea description")},
                             {OpportunityInput::rawValue(OpportunityInput::Kind::Keywords), QStringLiteral("Search terms")}},
                            header);
    // The segment carries the raw text of the kind. A value that does not map back to a kind is
    // taken as a description, the same fallback inputKind() uses for the stored setting.
    connect(m_kind, &HSegmented::activated, m_store, [this](const QVariant &value) {
        m_store->setInputKind(OpportunityInput::kind(value.toString()).value_or(OpportunityInput::Kind::Description));
    });
    // The button gets the completion of the run to wait for. The guarded pointer covers a click
    // handled once the store is gone, where an already finished completion is returned instead.
    m_validate = new AsyncButton(
        QStringLiteral("Validate"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, header);
    boxLayout(header)->addWidget(m_kind);
    boxLayout(header)->addStretch(1);
    boxLayout(header)->addWidget(m_validate);
    layout->addWidget(header);

    m_keywords = box(body(), false, metrics().spacing.s);
    m_field = new HField({}, m_keywords);
    m_field->setPlaceholderText(QStringLiteral("Up to 8 search terms, separated by commas or new lines"));
    // The stored text goes in before textChanged is connected, so filling the field does not write
    // the same value back to the settings. The description editor below keeps the same order.
    m_field->setText(m_store->seeds());
    connect(m_field, &HField::textChanged, m_store, &ValidateStore::setSeeds);
    // Enter does not pass through the Validate button, so its disabled state does not apply here.
    // The store's run() itself returns early while a run is loading.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    boxLayout(m_keywords)->addWidget(m_field);
    boxLayout(m_keywords)
        ->addWidget(textLabel(QStringLiteral("Search terms are researched exactly as entered. No AI connection "
                                             "is needed."),
                              TextRole::footnote, Theme::muted, m_keywords));
    layout->addWidget(m_keywords);

    m_describe = box(body(), false, metrics().spacing.s);
    ThemedLabel *hint =
        textLabel(QStringLiteral("Describe the problem, audience and main features. Your selected AI connection "
                                 "suggests search terms; market scores come from research on those terms."),
                  TextRole::footnote, Theme::muted, m_describe);
    hint->setWordWrap(true);
    boxLayout(m_describe)->addWidget(hint);
    m_editor = new QPlainTextEdit(m_describe);
    m_editor->setAccessibleName(QStringLiteral("App idea description"));
    m_editor->setMinimumHeight(75);
    m_editor->setMaximumHeight(120);
    m_editor->setPlainText(m_store->description());
    // The signal of QPlainTextEdit carries no text, so the whole text is read back from the editor
    // and stored on each edit.
    connect(m_editor, &QPlainTextEdit::textChanged, m_store, [this] { m_store->setDescription(m_editor->toPlainText()); });
    boxLayout(m_describe)->addWidget(m_editor);
    layout->addWidget(m_describe);

    // The banner sits in a holder, and render() toggles the holder rather than the banner itself.
    m_clarificationHolder = box(body(), false, 0);
    m_clarification = new NoticeBanner(Icon::InfoCircle, QString(), Theme::secondary, m_clarificationHolder);
    boxLayout(m_clarificationHolder)->addWidget(m_clarification);
    layout->addWidget(m_clarificationHolder);
    m_terms = box(body(), true, metrics().spacing.m);
    m_termsLabel = textLabel(QString(), TextRole::footnote, Theme::secondary, m_terms);
    m_termsLabel->setWordWrap(true);
    auto *edit = new HButton(QStringLiteral("Edit terms"), HButton::Kind::Ghost, m_terms);
    edit->setControlSize(ControlSize::Small);
    connect(edit, &QAbstractButton::clicked, m_store, &ValidateStore::editTerms);
    // Kept as a member because render() hides this button on its own while the rest of the terms
    // row stays visible.
    m_editTerms = edit;
    boxLayout(m_terms)->addWidget(m_termsLabel, 1);
    boxLayout(m_terms)->addWidget(edit);
    layout->addWidget(m_terms);

    m_loading = box(body(), false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(new BotLoading(
        Bot::Scout, QStringLiteral("Analyzing competition and sampling reviews. About 10 seconds per keyword…"),
        BotMood::Thinking, m_loading));
    // The placeholders get a box of their own so that render() can empty and refill it without
    // touching the loading message above.
    m_skeletons = box(m_loading, false, metrics().spacing.l);
    boxLayout(m_loading)->addWidget(m_skeletons);
    layout->addWidget(m_loading);

    m_results = box(body(), false, metrics().spacing.l);
    boxLayout(m_results)->addWidget(textLabel(QStringLiteral("✓ helps your idea   ✕ works against it   – in between"),
                                              TextRole::footnote, Theme::muted, m_results));
    // Only the cards live in this box. The legend above and the footnote below are siblings, so
    // clearing the cards on a rebuild leaves both alone.
    m_cards = box(m_results, false, metrics().spacing.l);
    m_cards->setObjectName(QStringLiteral("ideaCards"));
    boxLayout(m_results)->addWidget(m_cards);
    ThemedLabel *footnote =
        textLabel(QStringLiteral("A high score ranks a research lead. It does not show that people will pay, "
                                 "and it is not a revenue forecast."),
                  TextRole::footnote, Theme::muted, m_results);
    footnote->setWordWrap(true);
    boxLayout(m_results)->addWidget(footnote);
    layout->addWidget(m_results);
    m_empty = scoutEmpty(Icon::CheckmarkSeal, QStringLiteral("Validate an idea"),
                         QStringLiteral("Describe the product or enter search terms directly. You get a score out of 100 "
                                        "and a plain summary of demand, competition and user complaints."),
                         body());
    layout->addWidget(m_empty);
    // Takes up the spare height, so the visible sections stay at the top of the page.
    layout->addStretch(1);

    connect(m_store, &ValidateStore::changed, this, &ValidateIdeaView::render);
    // Terms that could not be scored arrive as a signal of their own, apart from the error that
    // render() posts, because the same answer may still hold results for the other terms.
    connect(m_store, &ValidateStore::couldNotScore, this,
            [](const QString &message) { ErrorToastCenter::shared().show(message, {}, ToastKind::Warning); });
    render();
}

void ValidateIdeaView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Skipping them means appear() runs when the program shows the page and not on each
    // restore.
    if (!event->spontaneous())
        m_store->appear();
}

// Runs on each change of the store and has to be repeatable: the inputs are written only when they
// differ, and the cards are rebuilt only when their data does. It reads everything afresh from the
// store, so a change of storefront needs no handling of its own here.
void ValidateIdeaView::render()
{
    // The same error can be read again on later renders, so its occurrence number goes along with
    // the text. The action handed over with it starts a new run and checks that the store still
    // exists.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    const bool keywords = m_store->inputKind() == OpportunityInput::Kind::Keywords;
    const bool loading = m_store->loading();
    m_kind->setSelection(OpportunityInput::rawValue(m_store->inputKind()));
    // The kind and both inputs are locked during a run, so the input on screen stays the one that
    // was sent.
    m_kind->setEnabled(!loading);
    m_validate->setEnabled(m_store->canValidate());
    m_validate->setLoading(loading);
    m_keywords->setVisible(keywords);
    m_describe->setVisible(!keywords);
    m_field->setEnabled(!loading);
    m_editor->setEnabled(!loading);
    // While the user types, the store already holds the same text. Writing it again would move the
    // cursor, so the field is set only when the store was changed from elsewhere, such as by
    // editTerms() or consume().
    if (m_field->text() != m_store->seeds())
        m_field->setText(m_store->seeds());
    // The same guard matters more here, since setPlainText also throws away the undo history of
    // the editor.
    if (m_editor->toPlainText() != m_store->description())
        m_editor->setPlainText(m_store->description());

    const ValidateStore::Screen screen = m_store->screen();
    // The label keeps its old text when there is no clarification, which does not show because the
    // holder is hidden in that case.
    if (screen.clarification)
        m_clarification->label()->setText(*screen.clarification);
    m_clarificationHolder->setVisible(screen.clarification.has_value());
    m_terms->setVisible(!screen.searchTerms.isEmpty());
    m_termsLabel->setText(QStringLiteral("Research terms: ") + screen.searchTerms.join(QStringLiteral(", ")));
    // With search terms as the input, the terms already stand in the field above and can be edited
    // there, so the button is offered only for a description.
    m_editTerms->setVisible(!keywords);
    m_loading->setVisible(loading);
    // One placeholder per term, held between 1 and 3: no known terms give 1, two give 2 and eight
    // give 3. Once there are results the count is 0, which empties the box.
    const int skeletons = screen.results.isEmpty() ? std::clamp(int(screen.searchTerms.size()), 1, 3) : 0;
    // Comparing counts first keeps the existing placeholders through repeated renders, so they are
    // not destroyed and created again on each change.
    if (m_skeletons->layout()->count() != skeletons) {
        clear(m_skeletons->layout());
        for (int i = 0; i < skeletons; ++i)
            boxLayout(m_skeletons)->addWidget(new SkeletonPanel(4, m_skeletons));
    }
    m_results->setVisible(!screen.results.isEmpty());
    // The introduction shows only when there is neither a result nor a run under way, so it never
    // stands beside the loading section or the cards.
    m_empty->setVisible(screen.results.isEmpty() && !loading);

    // Collects only the seeds shown on this screen. Saving or removing an idea that is not among
    // the results therefore leaves this list equal and does not rebuild the cards.
    QStringList saved;
    for (const OpportunitiesAPI::IdeaResult &result : screen.results) {
        if (m_store->isSaved(result.seed))
            saved.append(result.seed);
    }
    // Rebuilding would close any opened scoring explanation, because card() creates it hidden.
    // Nothing that must follow every change may be placed below this return.
    if (screen.results == m_shown && saved == m_shownSaved)
        return;
    // Both values are recorded together with the rebuild, so that they describe the cards now in
    // the box and the next comparison is against what is on screen.
    m_shown = screen.results;
    m_shownSaved = saved;
    clear(m_cards->layout());
    for (const OpportunitiesAPI::IdeaResult &result : screen.results)
        boxLayout(m_cards)->addWidget(panelOf(card(result), m_cards));
}

// Builds the content of one result card: heading and score, the graded lines, up to four apps, and
// a footer with the explanation and the save button. The widget comes back without a parent, so
// the caller has to place it, as render() does through panelOf(). The card is a snapshot: later
// changes to the result or its saved state reach the screen only through a rebuild.
QWidget *ValidateIdeaView::card(const OpportunitiesAPI::IdeaResult &result)
{
    QWidget *card = box(nullptr, false, metrics().spacing.l);
    QWidget *header = box(card, true, metrics().spacing.l);
    QWidget *left = box(header, false, metrics().spacing.xs);
    boxLayout(left)->addWidget(textLabel(result.seed, TextRole::callout, Theme::foreground, left, QFont::DemiBold));
    ThemedLabel *summary = textLabel(
        OpportunityCopy::summary(result.partScore(QStringLiteral("demand")), result.partScore(QStringLiteral("ease"))),
        TextRole::body, Theme::secondary, left);
    summary->setWordWrap(true);
    boxLayout(left)->addWidget(summary);
    boxLayout(header)->addWidget(left, 1);
    QWidget *right = box(header, false, 0);
    QWidget *figure = box(right, true, metrics().spacing.xs);
    // A score that is missing or does not convert to an integer shows the missing mark. The "/100"
    // is added only beside a real number, so the mark never reads as a fraction.
    const std::optional<std::int64_t> whole = checkedInteger(result.score);
    ThemedLabel *score = textLabel(whole ? QString::number(*whole) : Format::missing(), TextRole::title,
                                   Theme::foreground, figure, QFont::DemiBold);
    score->setObjectName(QStringLiteral("score"));
    boxLayout(figure)->addStretch(1);
    boxLayout(figure)->addWidget(score);
    if (whole)
        boxLayout(figure)->addWidget(textLabel(QStringLiteral("/100"), TextRole::caption, Theme::muted, figure));
    boxLayout(right)->addWidget(figure);
    const OpportunityCopy::Verdict verdict = OpportunityCopy::verdict(result.score);
    ThemedLabel *verdictLabel =
        textLabel(verdict.text, TextRole::footnote, toneColor(verdict.tone), right, QFont::DemiBold);
    verdictLabel->setObjectName(QStringLiteral("verdict"));
    verdictLabel->setAlignment(Qt::AlignRight);
    boxLayout(right)->addWidget(verdictLabel);
    boxLayout(header)->addWidget(right);
    boxLayout(card)->addWidget(header);

    // Only the complaint names go into the text. Their counts are dropped, and the order of the
    // answer is kept.
    QStringList themes;
    for (const auto &[theme, count] : result.complaints)
        themes.append(theme);
    // The order of this list is the order of the rows on the card. Parts are looked up by the name
    // the engine gives them, so these strings must match those in the answer.
    const QList<OpportunityCopy::Line> lines{
        OpportunityCopy::demand(result.partScore(QStringLiteral("demand"))),
        OpportunityCopy::difficulty(result.difficulty),
        OpportunityCopy::unhappy(result.partScore(QStringLiteral("complaints")), result.lowStar, result.reviewsSampled,
                                 themes),
        OpportunityCopy::upfrontPrice(result.free, result.paid),
        OpportunityCopy::newApps(result.partScore(QStringLiteral("market_activity")))};
    // The layout has no parent until it is added to the card below, so its widgets are given the
    // card as their parent directly.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(metrics().spacing.m);
    grid->setVerticalSpacing(metrics().spacing.s);
    int row = 0;
    for (const OpportunityCopy::Line &line : lines) {
        auto *symbol = new SymbolView(toneSymbol(line.tone), 14, toneColor(line.tone), card);
        // The tone is otherwise told only by shape and color, so it is also given as text for
        // screen readers.
        symbol->setAccessibleName(toneLabel(line.tone));
        grid->addWidget(symbol, row, 0);
        grid->addWidget(textLabel(line.title, TextRole::body, Theme::foreground, card, QFont::DemiBold), row, 1);
        ThemedLabel *value = textLabel(line.value, TextRole::body, Theme::secondary, card);
        value->setWordWrap(true);
        grid->addWidget(value, row, 2);
        ++row;
    }
    // The value column takes the spare width, which leaves the symbols and titles at their natural
    // size and gives the wrapped text room.
    grid->setColumnStretch(2, 1);
    boxLayout(card)->addLayout(grid);

    if (!result.topApps.isEmpty()) {
        boxLayout(card)->addWidget(
            textLabel(QStringLiteral("Biggest apps here"), TextRole::body, Theme::foreground, card, QFont::DemiBold));
        QWidget *apps = box(card, true, metrics().spacing.s);
        // Takes the first four in the order of the answer, without sorting here. With fewer than
        // four, mid() returns what there is.
        for (const OpportunitiesAPI::IdeaApp &app : result.topApps.mid(0, 4)) {
            auto *button = new HButton(shortName(app.name), HButton::Kind::Ghost, apps);
            // The button shows the shortened name, so the tooltip gives the full one along with
            // the number of ratings.
            button->setToolTip(app.name + QStringLiteral(" · ") + Format::compact(app.ratings) + QStringLiteral(" ratings"));
            // The id is copied into the handler because the app belongs to a result list that is
            // gone by the time of a click.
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
    // These two numbers decide whether the note on missing parts appears. The part named
    // "differentiation" is not counted, so its missing score alone does not bring up the note:
    // with five parts of which only that one lacks a score, both numbers are 4.
    int scored = 0;
    int counted = 0;
    for (const OpportunitiesAPI::ScorePart &part : result.parts) {
        if (part.name != QLatin1String("differentiation"))
            ++counted;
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
    if (result.volume)
        explanation.append(QStringLiteral("Search demand: ") + result.volume->explanation);
    ThemedLabel *details = textLabel(explanation.join(u'\n'), TextRole::footnote, Theme::secondary, card);
    details->setWordWrap(true);
    details->setVisible(false);
    // Both widgets belong to the same card and go away together, so the plain pointers hold for as
    // long as a click can arrive. The arrow is chosen after the toggle and so shows the new state.
    connect(disclosure, &QAbstractButton::clicked, details, [details, disclosure] {
        details->setVisible(!details->isVisible());
        disclosure->setSymbol(details->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });
    HButton *save = saveButton(m_store->isSaved(result.seed), footer);
    // The result is captured by value, since the reference points into the screen copy that
    // render() holds only while it runs. After a save, the changed signal leads to a rebuild that
    // draws the button in its new state.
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

} // namespace Orvane
