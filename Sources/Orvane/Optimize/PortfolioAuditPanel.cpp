/*
 * Shows the audit of one app's listing and lets the user accept, reject, edit, stage or copy its
 * suggestions. The constructor lays out fixed parts and empty slots once; after that each change
 * signal of the store runs render(), which picks the loading, error, idle or result state and
 * leaves the results to buildResults(). Clicks and typing go straight to the store, which owns the
 * audit data, and come back as another render. Slots are filled under a text key that names what
 * they draw, so an editor in use is not replaced by its own edits.
 */
#include "Optimize/PortfolioAuditPanel.h"

#include "Changes/ChangeCard.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadingLine.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SourceTag.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintLevelBadge.h"
#include "Optimize/OptimizeParts.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/TextCase.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Orvane {

using namespace OptimizeParts;

namespace {

// Holds the search term handed over to this panel. renderHandoff() shows the tile while the stored
// term has text, and both tile buttons store an empty string to put it away.
const QString handoffKey = QStringLiteral("adsOptimizeHandoffTerm");

// Describes the cards by id and decision, in list order: two suggestions a and b give a=…;b=…,
// with the raw decision after each equals sign. The proposed text is left out on purpose, since a
// key that changed with every keystroke would rebuild the card and take the cursor away from the
// person typing.
QString decisionKey(const QList<AuditSuggestion> &suggestions)
{
    QStringList parts;
    for (const AuditSuggestion &suggestion : suggestions)
        parts.append(suggestion.id + QLatin1Char('=') + AuditSuggestion::rawValue(suggestion.decision));
    return parts.join(QLatin1Char(';'));
}

// Returns the box, not its layout. Callers that need a stretch or a stretch factor cast layout()
// to QHBoxLayout, which is valid only because that exact type is installed here; changing it means
// changing those casts too.
QWidget *row(QWidget *parent, int spacing, Qt::Alignment align = Qt::AlignVCenter)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    line->setAlignment(align);
    return box;
}

} // namespace

// The store is created as a child of the panel, so it lives until the base class destructor
// deletes the children. Both banner members are built on the same toast center that the copy
// action uses.
PortfolioAuditPanel::PortfolioAuditPanel(AppState *state, SavedApp app, ErrorToastCenter &toasts,
                                         std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent),
      m_store(new PortfolioAuditStore(state, std::move(app), std::nullopt, std::move(clock), this)),
      m_toasts(toasts),
      m_banner(toasts),
      m_stageBanner(toasts)
{
    setObjectName(QStringLiteral("portfolioAudit"));
    const auto &space = Theme::metrics().spacing;
    // Starts without a parent because the Panel that takes it in is created only after the content
    // has been filled.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space.l);

    auto *handoff = new Tile(Theme::accentSubtle, Theme::metrics().radius.tile, space.ml, space.s, content);
    // Kept as a member so that renderHandoff() can show or hide the whole tile, buttons included.
    m_handoff = handoff;
    m_handoffTerm =
        textLabel(QString(), TextRole::footnote, Theme::foreground, handoff, QFont::DemiBold, TextFlow::Wrap);
    m_handoffLead = textLabel(QString(), TextRole::caption, Theme::secondary, handoff, QFont::Normal, TextFlow::Wrap);
    handoff->column()->addWidget(m_handoffTerm);
    handoff->column()->addWidget(m_handoffLead);
    auto *handoffButtons = row(handoff, space.m);
    auto *research = new HButton(QStringLiteral("Research in this storefront"), HButton::Kind::Secondary, handoffButtons);
    auto *dismiss = new HButton(QStringLiteral("Dismiss"), HButton::Kind::Ghost, handoffButtons);
    handoffButtons->layout()->addWidget(research);
    handoffButtons->layout()->addWidget(dismiss);
    static_cast<QHBoxLayout *>(handoffButtons->layout())->addStretch(1);
    handoff->column()->addWidget(handoffButtons);
    column->addWidget(handoff);
    connect(research, &QAbstractButton::clicked, this, [this] {
        AppState *s = m_store->state();
        if (!s || !s->defaults())
            return;
        // The term has to be read before the default is cleared two steps later, or the keyword
        // request would be empty. A missing value or one that is not a string falls through both
        // value_or calls to an empty string.
        const QString term = s->defaults()->value(handoffKey).value_or(JSONValue()).string().value_or(QString());
        s->navigation().setKeywordRequest(term);
        s->defaults()->set(handoffKey, JSONValue(QString()));
        s->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Discover")));
    });
    // Dismissing clears the stored term only; it makes no keyword request and leaves the chosen
    // keywords tab as it was.
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        if (AppState *s = m_store->state(); s && s->defaults())
            s->defaults()->set(handoffKey, JSONValue(QString()));
    });

    column->addWidget(
        textLabel(QStringLiteral("See what your listing communicates, what the available research supports, "
                                 "and which edits may make the app easier to understand and find. Review "
                                 "every suggestion before it leaves this screen."),
                  TextRole::footnote, Theme::secondary, content, QFont::Normal, TextFlow::Wrap));

    auto *explainer = new Fold(QStringLiteral("How it works and what you’ll learn"), content);
    for (const auto &[icon, line] :
         std::initializer_list<std::pair<Icon, const char *>>{
             {Icon::DocTextMagnifyingglass,
              "Review the listing, keyword research, competitor comparison and existing checks."},
             {Icon::Checklist, "You’ll see listing health, evidence behind each suggestion, current and proposed "
                               "text, and whether the edit fits Apple’s field rules."},
             {Icon::QuestionmarkCircle, "Private keyword metadata, exact organic rankings, and unavailable search "
                                        "volumes stay marked unknown. Suggestions do not predict ranking changes."}}) {
        auto *labelled = row(explainer, space.m, Qt::AlignTop);
        labelled->layout()->addWidget(new SymbolView(icon, 14, Theme::secondary, labelled));
        // These lines are narrow literals with typographic apostrophes, and each such apostrophe
        // takes three bytes in UTF-8. Decoding them as Latin-1 would show three wrong characters
        // in place of one.
        labelled->layout()->addWidget(textLabel(QString::fromUtf8(line), TextRole::footnote, Theme::secondary, labelled,
                                                QFont::Normal, TextFlow::Wrap));
        explainer->body()->addWidget(labelled);
    }
    explainer->body()->addWidget(textLabel(QStringLiteral("Example: Habitat, a habit tracker"), TextRole::footnote,
                                           Theme::foreground, explainer, QFont::DemiBold, TextFlow::Wrap));
    explainer->body()->addWidget(textLabel(
        QStringLiteral("If Habitat’s listing mainly says ‘routine planner’ and available research supports ‘daily "
                       "habits,’ the audit can show that wording gap with its evidence. The owner can edit and "
                       "review a clearer description, then stage it for approval in App Store Connect or copy it as "
                       "a draft. This example is illustrative; the audit only suggests phrases supported by "
                       "Habitat’s actual available evidence."),
        TextRole::footnote, Theme::secondary, explainer, QFont::Normal, TextFlow::Wrap));
    column->addWidget(explainer);

    // Stands above the results and holds whichever of the loading, error or idle blocks applies;
    // it is cleared once an audit has finished without error.
    m_stateBlock = new Slot(content);
    column->addWidget(m_stateBlock);
    m_results = new QWidget(content);
    auto *results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(space.l);
    // The list order is the order on screen from top to bottom. The loop goes through the
    // addresses of the members, so it sets the fields themselves, and they must all exist before
    // the first render() because buildResults() uses them without a null check.
    for (Slot **slot : {&m_health, &m_notes, &m_draftCheck, &m_cards, &m_actions, &m_stageError, &m_cardSlot}) {
        *slot = new Slot(m_results);
        results->addWidget(*slot);
    }
    column->addWidget(m_results);

    m_panel = new Panel(QStringLiteral("Portfolio ASO Audit"),
                        new SourceTag(QStringLiteral("Evidence-based · review before staging")), false, content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    outer->addStretch(1);

    // Connected only after the slots and the handoff labels exist, since render() touches all of
    // them.
    connect(m_store, &PortfolioAuditStore::changed, this, &PortfolioAuditPanel::render);
    // A change to any default runs renderHandoff(), not only a change to the handoff term, so that
    // method has to stay cheap and free of side effects.
    if (state && state->defaults())
        connect(state->defaults().get(), &UserDefaults::changed, this, &PortfolioAuditPanel::renderHandoff);
    // Another storefront has its own audit and its own saved draft.
    if (state)
        connect(&state->navigation(), &AppNavigation::storefrontChanged, this, [this] {
            // A hidden panel skips the switch without losing it: showEvent() calls appear() when
            // the panel is next shown, and the store then works with the storefront of that
            // moment.
            if (isVisible())
                m_store->appear();
        });
    // Draws the starting state, because no change signal has arrived yet and the slots are still
    // empty.
    render();
}

void PortfolioAuditPanel::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They are passed over so that only a show made by the application itself, such as
    // opening this screen, calls appear().
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_store->appear();
}

// Runs from render() and from every change of the defaults. With no state or no defaults the term
// counts as empty and the tile is hidden; the labels are still set, which does no harm while
// nobody sees them.
void PortfolioAuditPanel::renderHandoff()
{
    AppState *state = m_store->state();
    const QString term = state && state->defaults()
                             ? state->defaults()->value(handoffKey).value_or(JSONValue()).string().value_or(QString())
                             : QString();
    m_handoff->setVisible(!term.isEmpty());
    m_handoffTerm->setText(QStringLiteral("Paid Apple Ads search term: “") + term + QStringLiteral("”"));
    m_handoffLead->setText(QStringLiteral("Use it as a research lead for ") +
                           ListingLint::localeForStorefront(m_store->storefront()) +
                           QStringLiteral(". Paid ad performance does not prove organic rank or search volume."));
}

// Loading wins over an error, an error over a finished audit, and idle is what remains. During a
// repeated audit kept.ran may still be true, so the loading check has to come first or the old
// results would stay on screen as if they were current.
void PortfolioAuditPanel::render()
{
    // Refreshed on each render as well, because the lead text names the locale of the storefront,
    // which can change while the stored term stays the same.
    renderHandoff();
    const PortfolioAuditStore::Kept &kept = m_store->kept();
    const bool loading = m_store->loading();
    const std::optional<ScreenError> error = m_store->error();
    const auto &space = Theme::metrics().spacing;
    // Put in front of every slot key so that equal states in two storefronts never share one: for
    // storefronts written us and de, the keys are us|loading and de|loading.
    const QString scope = m_store->storefront() + QLatin1Char('|');
    if (loading) {
        m_stateBlock->show(scope + QStringLiteral("loading"), [this](QVBoxLayout *column) {
            column->addWidget(new LoadingLine(QStringLiteral("Reviewing listing details, research, competitors and checks…"), this));
        });
    } else if (error) {
        // The message is part of the key, so a second failure with another text gets a new block
        // instead of the first one's wording. The block shows the message converted for users,
        // while the key and the toast take the raw text.
        m_stateBlock->show(scope + QStringLiteral("error|") + error->text, [this, &error](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::XmarkOctagonFill, UserFacingError::fromRaw(error->text).message(),
                                               Theme::danger, this));
            auto *retry = new AsyncButton(QStringLiteral("Try Again"), [this] { return m_store->runAudit(); },
                                          HButton::Kind::Secondary, this);
            column->addWidget(retry, 0, Qt::AlignLeft);
        });
        // The toast gets a guarded pointer to the store, not the panel, because its retry callback
        // can be called after the panel and its store are gone; it then does nothing.
        QPointer<PortfolioAuditStore> store = m_store;
        m_banner.post(error->text, error->occurrence, [store] {
            if (store)
                store->runAudit();
        });
    } else if (kept.ran) {
        // The refresh button in the actions row starts the next audit from here on, so no run
        // button is needed above the results.
        m_stateBlock->clear();
    } else {
        m_stateBlock->show(scope + QStringLiteral("idle"), [this](QVBoxLayout *column) {
            column->addWidget(
                textLabel(QStringLiteral("Uses available listing and research details. Private keywords, "
                                         "unavailable search volume and unobserved rankings stay marked as missing."),
                          TextRole::footnote, Theme::secondary, this, QFont::Normal, TextFlow::Wrap));
            m_run = new AsyncButton(QStringLiteral("Run audit"), [this] { return m_store->runAudit(); },
                                    HButton::Kind::Primary, this);
            m_run->setObjectName(QStringLiteral("runAudit"));
            column->addWidget(m_run, 0, Qt::AlignLeft);
        });
    }
    // All three conditions must hold. While one fails, the result slots are hidden with their last
    // content and not emptied, since buildResults() is not reached.
    const bool showResults = kept.ran && !loading && !error;
    m_results->setVisible(showResults);
    if (!showResults)
        return;
    buildResults(kept);
    (void)space;
}

// Called by render() only for an audit that has run, is not loading and has no error. Each slot is
// either shown or cleared on every pass, so a part missing from the new data cannot leave a block
// from earlier data behind; a new slot needs both branches too.
void PortfolioAuditPanel::buildResults(const PortfolioAuditStore::Kept &kept)
{
    const auto &space = Theme::metrics().spacing;
    const QString scope = m_store->storefront() + QLatin1Char('|');

    if (kept.lint) {
        const ListingLint lint = *kept.lint;
        // The key holds the very numbers the block draws: in storefront us, a score of 82 with 3
        // findings and 1 skipped check gives us|82|3|1. Two lints with the same three numbers look
        // the same here, so sharing a key is fine.
        m_health->show(scope + QStringLiteral("%1|%2|%3").arg(lint.score).arg(lint.findings.size()).arg(lint.skipped.size()),
                       [&](QVBoxLayout *column) {
                           auto *line = row(m_health, space.m);
                           line->layout()->addWidget(new LintScoreRing(lint.score, 42, line));
                           auto *words = new QWidget(line);
                           auto *stack = new QVBoxLayout(words);
                           stack->setContentsMargins(0, 0, 0, 0);
                           stack->setSpacing(space.xxs);
                           stack->addWidget(textLabel(QStringLiteral("Listing health · heuristic, not an Apple metric"),
                                                      TextRole::footnote, Theme::foreground, words, QFont::Medium,
                                                      TextFlow::Wrap));
                           stack->addWidget(textLabel(QStringLiteral("%1 checks need attention · %2 checks skipped")
                                                          .arg(lint.findings.size())
                                                          .arg(lint.skipped.size()),
                                                      TextRole::caption, Theme::secondary, words, QFont::Normal,
                                                      TextFlow::Wrap));
                           static_cast<QHBoxLayout *>(line->layout())->addWidget(words, 1);
                           column->addWidget(line);
                       });
    } else {
        m_health->clear();
    }

    // Several notes become one banner, joined by spaces, and the joined text serves as the key.
    const QString notes = kept.notes.join(QLatin1Char(' '));
    if (notes.isEmpty())
        m_notes->clear();
    else
        m_notes->show(scope + notes, [&](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::InfoCircle, notes, Theme::warning, m_notes));
        });

    // A lint result takes precedence over a lint error, and with neither of them the slot is
    // emptied.
    if (kept.draftLint) {
        // Icon and heading follow the store's judgement of field errors, not the number of lines,
        // so a draft can list findings and still carry the success mark.
        const bool errors = m_store->draftHasFieldErrors();
        QStringList lines;
        for (const ListingLint::Finding &finding : kept.draftLint->findings) {
            if (!finding.message.isEmpty())
                lines.append(finding.message);
        }
        // Tests the findings and not the collected lines. Findings that all lack a message
        // therefore leave just the heading, where a test on the lines would wrongly claim that
        // nothing was found.
        if (kept.draftLint->findings.empty())
            lines = {QStringLiteral("No lint findings for the edited listing text.")};
        // The flag becomes 0 or 1 in the key. With errors and the single message Too long,
        // storefront us gives us|lint|1|Too long, so a change in either the flag or the wording
        // yields a new block.
        m_draftCheck->show(scope + QStringLiteral("lint|%1|").arg(errors) + lines.join(QLatin1Char('\n')),
                           [&](QVBoxLayout *column) {
                               auto *line = row(m_draftCheck, space.m, Qt::AlignTop);
                               line->layout()->addWidget(new SymbolView(
                                   errors ? Icon::XmarkOctagonFill : Icon::CheckmarkCircleFill, 16,
                                   errors ? Theme::danger : Theme::success, line));
                               auto *words = new QWidget(line);
                               auto *stack = new QVBoxLayout(words);
                               stack->setContentsMargins(0, 0, 0, 0);
                               stack->setSpacing(space.xxs);
                               stack->addWidget(textLabel(errors ? QStringLiteral("Edited draft needs attention")
                                                                 : QStringLiteral("Edited draft linted"),
                                                          TextRole::footnote, Theme::foreground, words, QFont::Medium,
                                                          TextFlow::Wrap));
                               for (const QString &message : lines)
                                   stack->addWidget(textLabel(message, TextRole::caption, Theme::secondary, words,
                                                              QFont::Normal, TextFlow::Wrap));
                               line->layout()->addWidget(words);
                               // Index 1 is the text column, added after the icon at index 0; it
                               // takes all the spare width and the icon keeps its own.
                               static_cast<QHBoxLayout *>(line->layout())->setStretch(1, 1);
                               column->addWidget(line);
                           });
    } else if (kept.draftLintError) {
        // The same sentence is banner text, slot key and toast, so the three cannot drift apart.
        // No retry is offered with this toast, unlike the one for a failed audit.
        const QString message = QStringLiteral("Draft checks unavailable: ") + *kept.draftLintError +
                                QStringLiteral(". Staging remains disabled until the edited text is checked.");
        m_draftCheck->show(scope + message, [&](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::XmarkOctagonFill, message, Theme::danger, m_draftCheck));
        });
        m_banner.post(message);
    } else {
        m_draftCheck->clear();
    }

    if (kept.suggestions.isEmpty()) {
        // There are no cards now, so proposedEditor() must answer null for every id.
        m_editors.clear();
        m_cards->show(scope + QStringLiteral("empty"), [&](QVBoxLayout *column) {
            column->addWidget(new InlineEmpty(Icon::CheckmarkSeal, QStringLiteral("No safe recommendation"),
                                              QStringLiteral("The available evidence does not support a listing text "
                                                             "change. Missing or private data was not guessed."),
                                              Theme::success, m_cards));
        });
        m_actions->clear();
    } else {
        // The run count makes a new audit rebuild the cards even when ids and decisions match the
        // old ones, which is how changed texts get in. A new decision rebuilds them as well; typed
        // text survives that because each edit was already sent to the store, and the new editor
        // is filled from there.
        m_cards->show(scope + QString::number(kept.runs) + decisionKey(kept.suggestions), [&](QVBoxLayout *column) {
            // The maps are emptied before the loop because suggestionCard() fills them again;
            // entries for suggestions that have since gone would otherwise stay behind.
            m_editors.clear();
            m_accepts.clear();
            m_rejects.clear();
            for (const AuditSuggestion &suggestion : kept.suggestions)
                column->addWidget(suggestionCard(suggestion, m_cards));
        });
        const int acceptedCount = int(m_store->accepted().size());
        const bool connected = m_store->connected();
        // Has three states: true, false for a connection reported as not there, and no value when
        // nothing is known yet, which is also the result without a state object.
        const std::optional<bool> asc = m_store->state() ? m_store->state()->connections().ascConnected() : std::nullopt;
        const bool anyAccepted = !AuditModel::accepted(kept.suggestions).isEmpty();
        // For 2 accepted suggestions, a live connection, source app_store_connect and staging
        // allowed, storefront us gives us|2|1|1|app_store_connect|1|1. An unknown connection is
        // written as true, which loses nothing: only an explicit false has a notice of its own.
        m_actions->show(scope + QStringLiteral("%1|%2|%3|%4|%5|%6").arg(acceptedCount).arg(connected).arg(asc.value_or(true)).arg(kept.source.value_or(QString())).arg(m_store->canStage()).arg(anyAccepted),
                        [&](QVBoxLayout *column) {
                            auto *line = row(m_actions, space.m);
                            auto *layout = static_cast<QHBoxLayout *>(line->layout());
                            layout->addWidget(new AsyncButton(QStringLiteral("Refresh audit"),
                                                              [this] { return m_store->runAudit(); },
                                                              HButton::Kind::Secondary, line));
                            auto *translate = new HButton(QStringLiteral("Translate Listing"), HButton::Kind::Ghost, line);
                            connect(translate, &QAbstractButton::clicked, this, [this] {
                                AppState *s = m_store->state();
                                if (!s || !s->defaults())
                                    return;
                                // The tab is stored before the route changes, so the choice is
                                // already in place when the keywords screen opens.
                                s->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Localize")));
                                s->navigation().setRoute(Route::Keywords);
                            });
                            layout->addWidget(translate);
                            layout->addStretch(1);
                            if (connected) {
                                m_stage = new AsyncButton(AuditModel::stageTitle(acceptedCount, m_store->hasSink()),
                                                          [this] { return m_store->stageAccepted(); },
                                                          HButton::Kind::Primary, line);
                                m_stage->setObjectName(QStringLiteral("stage"));
                                m_stage->setEnabled(m_store->canStage());
                                layout->addWidget(m_stage);
                            } else {
                                // The null keeps the enabling step after this block from reaching
                                // a stage button that belonged to the previous row.
                                m_stage = nullptr;
                            }
                            // Without a connection there is no stage button, so copying becomes
                            // the main action of the row. It stays disabled until at least one
                            // suggestion is accepted.
                            m_copy = new HButton(QStringLiteral("Copy draft export"),
                                                 connected ? HButton::Kind::Secondary : HButton::Kind::Primary, line);
                            m_copy->setEnabled(anyAccepted);
                            connect(m_copy, &QAbstractButton::clicked, this, [this] { m_store->copyDraft(m_toasts); });
                            layout->addWidget(m_copy);
                            column->addWidget(line);
                            QString notice;
                            // When connected, the wording depends on where the listing text came
                            // from. When not, a check that failed is told apart from one that has
                            // not happened in this session, because the user's next step differs.
                            if (connected)
                                notice = kept.source == QLatin1String("app_store_connect")
                                             ? QStringLiteral("Staging opens the normal approval card; only Apply writes, then the listing is checked again. This changes store-page metadata, not app code or binary.")
                                             : QStringLiteral("Staging opens the normal approval card; locale and listing context are checked again before Apply. This changes store-page metadata, not app code or binary.");
                            else
                                notice = asc == false
                                             ? QStringLiteral("App Store Connect could not be verified for this app. These are local drafts; the live listing has not changed. Check the connection, then refresh to stage them for approval.")
                                             : QStringLiteral("App Store Connect has not been verified in this session. These are local drafts; the live listing has not changed. Verify ASC to stage them for approval.");
                            column->addWidget(textLabel(notice, TextRole::caption,
                                                        connected ? Theme::secondary : Theme::warning, m_actions,
                                                        QFont::Normal, TextFlow::Wrap));
                        });
        // Typing changes what can be staged without rebuilding the row.
        if (m_stage)
            m_stage->setEnabled(m_store->canStage());
    }

    // Uses its own banner member, so a staging failure is posted apart from the audit and draft
    // check messages. The results stay visible, as a staging error is not the error that render()
    // looks at.
    if (kept.stageError) {
        m_stageError->show(scope + *kept.stageError, [&](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::XmarkOctagonFill, *kept.stageError, Theme::danger, m_stageError));
        });
        m_stageBanner.post(*kept.stageError);
    } else {
        m_stageError->clear();
    }

    if (kept.staged) {
        const StagedChange staged = *kept.staged;
        // Keyed by the id of the staged change, so further renders for the same change keep its
        // card, while staging again under a new id brings a new one.
        m_cardSlot->show(scope + staged.id, [&](QVBoxLayout *column) {
            m_card = new ChangeCard(staged, {}, m_store->state(), &m_store->changes(), m_cardSlot);
            column->addWidget(m_card);
        });
    } else {
        m_cardSlot->clear();
    }
}

// Builds one card and records its buttons and editor under the suggestion id, overwriting an
// earlier entry for that id. Clicking a button only tells the store; the new look comes from the
// rebuild that the changed decision key causes.
QWidget *PortfolioAuditPanel::suggestionCard(const AuditSuggestion &suggestion, QWidget *parent)
{
    const auto &space = Theme::metrics().spacing;
    auto *card = new Tile(Theme::surfaceSecondary, Theme::metrics().radius.card, space.l, space.m, parent);
    // Copied because the handlers below run long after this call, when the referenced suggestion
    // may have been replaced by another audit.
    const QString id = suggestion.id;

    auto *header = row(card, space.m);
    auto *headerLine = static_cast<QHBoxLayout *>(header->layout());
    // The field called name is looked up as title, so the heading uses the label for title; other
    // fields pass through unchanged.
    headerLine->addWidget(
        textLabel(TextCase::capitalisedWords(ListingLint::fieldLabel(
                      suggestion.field == QLatin1String("name") ? QStringLiteral("title") : suggestion.field)),
                  TextRole::body, Theme::foreground, header, QFont::DemiBold, TextFlow::Wrap));
    headerLine->addStretch(1);
    const bool accepted = suggestion.decision == AuditSuggestion::Decision::Accepted;
    auto *accept = new HButton(QStringLiteral("Accept"), accepted ? HButton::Kind::Success : HButton::Kind::Secondary, header);
    auto *reject = new HButton(QStringLiteral("Reject"), HButton::Kind::Ghost, header);
    headerLine->addWidget(accept);
    headerLine->addWidget(reject);
    m_accepts[id] = accept;
    m_rejects[id] = reject;
    QPointer<PortfolioAuditStore> store = m_store;
    connect(accept, &QAbstractButton::clicked, this, [store, id] {
        if (store)
            store->setDecision(id, AuditSuggestion::Decision::Accepted);
    });
    connect(reject, &QAbstractButton::clicked, this, [store, id] {
        if (store)
            store->setDecision(id, AuditSuggestion::Decision::Rejected);
    });
    card->column()->addWidget(header);

    auto *previews = row(card, space.ml, Qt::AlignTop);
    auto *previewLine = static_cast<QHBoxLayout *>(previews->layout());
    auto *current = new QWidget(previews);
    auto *currentColumn = new QVBoxLayout(current);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(space.xs);
    currentColumn->addWidget(
        textLabel(QStringLiteral("Current"), TextRole::badge, Theme::muted, current, QFont::Medium, TextFlow::Wrap));
    auto *currentText = new Tile(Theme::surface, Theme::metrics().radius.control, space.compact, 0, current);
    currentText->setMinimumHeight(34);
    // An empty current text is spelled out, so that the tile does not look like a failed load. It
    // can be selected but not edited, unlike the proposal beside it.
    currentText->column()->addWidget(
        textLabel(suggestion.before.isEmpty() ? QStringLiteral("(empty)") : suggestion.before, TextRole::footnote,
                  Theme::foreground, currentText, QFont::Normal, TextFlow::SelectableWrap));
    currentColumn->addWidget(currentText);
    currentColumn->addStretch(1);
    previewLine->addWidget(current, 1);
    auto *arrow = new SymbolView(Icon::ArrowRight, 14, Theme::muted, previews);
    arrow->setTopPadding(30 - space.xs);
    previewLine->addWidget(arrow, 0, Qt::AlignTop);
    auto *proposed = new QWidget(previews);
    auto *proposedColumn = new QVBoxLayout(proposed);
    proposedColumn->setContentsMargins(0, 0, 0, 0);
    proposedColumn->setSpacing(space.xs);
    proposedColumn->addWidget(textLabel(QStringLiteral("Proposed · editable"), TextRole::badge, Theme::muted, proposed,
                                        QFont::Medium, TextFlow::Wrap));
    auto *editor = new QPlainTextEdit(proposed);
    editor->setPlaceholderText(QStringLiteral("Proposed listing text"));
    editor->setFont(textFont(TextRole::footnote));
    // Set before textChanged is connected. In the other order, filling the editor would be
    // reported to the store as if the user had typed.
    editor->setPlainText(suggestion.after);
    const int lineHeight = QFontMetrics(editor->font()).lineSpacing();
    // Room for two to four lines plus a margin above and below: with a line spacing of 16 and a
    // margin of 12, the height lies between 56 and 88 pixels. Longer text scrolls inside the
    // editor.
    editor->setMinimumHeight(lineHeight * 2 + 2 * space.m);
    editor->setMaximumHeight(lineHeight * 4 + 2 * space.m);
    // Tab moves on to the next control and does not put a tab character into the listing text.
    editor->setTabChangesFocus(true);
    // Sends the whole text on each change, so the store is up to date whenever staging or copying
    // starts. The plain editor pointer is sound here because the editor itself emits the signal.
    connect(editor, &QPlainTextEdit::textChanged, this, [store, id, editor] {
        if (store)
            store->setAfter(id, editor->toPlainText());
    });
    m_editors[id] = editor;
    proposedColumn->addWidget(editor);
    proposedColumn->addStretch(1);
    previewLine->addWidget(proposed, 1);
    card->column()->addWidget(previews);

    if (!suggestion.why.isEmpty())
        card->column()->addWidget(
            textLabel(suggestion.why, TextRole::footnote, Theme::secondary, card, QFont::Normal, TextFlow::Wrap));
    if (!suggestion.evidence.isEmpty())
        card->column()->addWidget(
            textLabel(QStringLiteral("Evidence: ") + suggestion.evidence.join(QStringLiteral(" · ")), TextRole::caption,
                      Theme::muted, card, QFont::Normal, TextFlow::SelectableWrap));
    // A pending suggestion gets no status line. Any other decision that is not Accepted is drawn
    // as rejected, so a further decision value would need its own case here.
    if (suggestion.decision != AuditSuggestion::Decision::Pending) {
        auto *status = row(card, space.xs);
        status->layout()->addWidget(new SymbolView(accepted ? Icon::CheckmarkCircleFill : Icon::XmarkCircleFill, 12,
                                                   accepted ? Theme::success : Theme::muted, status));
        status->layout()->addWidget(
            textLabel(accepted ? QStringLiteral("Accepted for review") : QStringLiteral("Rejected"), TextRole::caption,
                      accepted ? Theme::success : Theme::muted, status, QFont::Normal, TextFlow::Wrap));
        static_cast<QHBoxLayout *>(status->layout())->addStretch(1);
        card->column()->addWidget(status);
    }
    return card;
}

// Returns null for an id without a card. Do not keep the pointer across a decision or a new audit,
// as both rebuild the cards.
QPlainTextEdit *PortfolioAuditPanel::proposedEditor(const QString &id) const
{
    const auto found = m_editors.find(id);
    return found == m_editors.end() ? nullptr : found->second.data();
}

// Looks up the button recorded by suggestionCard(); an id that was never recorded gives null, and
// a decision replaces the button with a new one.
HButton *PortfolioAuditPanel::acceptButton(const QString &id) const
{
    const auto found = m_accepts.find(id);
    return found == m_accepts.end() ? nullptr : found->second.data();
}

HButton *PortfolioAuditPanel::rejectButton(const QString &id) const
{
    const auto found = m_rejects.find(id);
    return found == m_rejects.end() ? nullptr : found->second.data();
}

// Collects label texts only, so button captions and the proposed text in the editors are not
// included.
QStringList PortfolioAuditPanel::shownTexts() const
{
    QStringList out;
    for (const QLabel *label : findChildren<QLabel *>()) {
        // Asks whether the label would be visible if the panel were, so the list is also right
        // while the panel itself is not on screen. Labels inside a hidden part, such as the
        // results during loading, are left out.
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

// The store can still be used here, since it is a child and children are deleted only after this
// body, in the base class destructor.
PortfolioAuditPanel::~PortfolioAuditPanel()
{
    // Nothing reaches a panel that is half gone.
    m_store->disconnect(this);
    // The state is reached through the store and may be null, and so may its defaults; both are
    // checked before their connections are cut.
    if (AppState *state = m_store->state()) {
        state->disconnect(this);
        if (state->defaults())
            state->defaults()->disconnect(this);
    }
}

} // namespace Orvane
