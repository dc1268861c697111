/*
 * Draws the keyword drafts of one research run and keeps them in step with a TargetingStore that
 * it owns as a child object. The constructor lays down the fixed texts and four slots, then
 * connects the store's changed signal to render(), which fills or clears the slots from the
 * store's kept state. Clicks and typing go to the store, and what they changed comes back through
 * a later render(). Widgets built inside a slot are held by QPointer, so render() tests them
 * before use.
 */
#include "Optimize/TargetingIdeasView.h"

#include "Changes/ChangeCard.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Kit/NoticeBanner.h"
#include "Kit/SettingDivider.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Listing/DraftLintStrip.h"
#include "Optimize/OptimizeParts.h"
#include "State/AppState.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Orvane {

using namespace OptimizeParts;

// The store is parented to this widget, so it lives until the base class destructor deletes the
// children. It gets std::nullopt for the sink, which means stage() proposes a change to the engine
// and canStage() needs a connection. Rows and context are handed over once, so the texts built
// from them are added here and not in render().
TargetingIdeasView::TargetingIdeasView(AppState *state, std::int64_t appID, QString scope, JSONValue::Array rows,
                                       JSONValue context, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_store(new TargetingStore(state, appID, std::move(scope), std::move(rows), std::move(context), std::nullopt, this)),
      m_toasts(toasts),
      m_banner(toasts)
{
    setObjectName(QStringLiteral("targetingIdeas"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.ml);
    column->addWidget(textLabel(QStringLiteral("Keyword targets for listing findings"), TextRole::footnote,
                                Theme::foreground, this, QFont::DemiBold, TextFlow::Wrap));
    column->addWidget(textLabel(
        QStringLiteral("Competitor wording is evidence of usage, not relevance to your features or a "
                       "ranking prediction. Review every term. Volume is a relative estimate, not "
                       "searches per month. Relevance uses the app’s own listing text and remains a heuristic."),
        TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap));
    for (const JSONValue &note : m_store->context()["notes"].arrayValue()) {
        if (const std::optional<QString> line = note.string())
            column->addWidget(textLabel(*line, TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap));
    }
    if (m_store->context()["keyword_source"].string() == QLatin1String("private"))
        column->addWidget(
            textLabel(QStringLiteral("Private keyword field unavailable. Paste it in Optimize or connect App "
                                     "Store Connect to get keyword-field replacements."),
                      TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap));
    if (m_store->rows().empty())
        column->addWidget(
            textLabel(QStringLiteral("No sufficiently supported field draft is available. Review lint findings "
                                     "or add relevant research; no new terms were invented."),
                      TextRole::footnote, Theme::foreground, this, QFont::Normal, TextFlow::Wrap));
    // Goes over the addresses of the four members so that each one is assigned and added to the
    // column in turn. The order of the list is the order on screen: findings, editor, error,
    // approval card. render() uses all four without a null check, so they are made before its
    // first call.
    for (Slot **slot : {&m_findings, &m_editorSlot, &m_errorSlot, &m_cardSlot}) {
        *slot = new Slot(this);
        column->addWidget(*slot);
    }
    connect(m_store, &TargetingStore::changed, this, &TargetingIdeasView::render);
    // The first render is called by hand because the store may already hold state: what it keeps
    // is shared by scope, so a selection, draft text or rejections from an earlier view of the
    // same scope have to show at once.
    render();
}

// Keywords are measured in UTF-8 bytes, every other field in Unicode code points. "café" with a
// single code point for é gives "5/100 bytes" as keywords and "4/30 characters" as a subtitle. A
// symbol that takes two UTF-16 units in a QString still counts as one character. Nothing is cut
// when a limit is passed.
QString TargetingIdeasView::counter(const QString &field, const QString &text)
{
    if (field == QLatin1String("keywords"))
        return QStringLiteral("%1/100 bytes").arg(text.toUtf8().size());
    return QStringLiteral("%1/30 characters").arg(text.toUcs4().size());
}

// Brings the whole view up to date from the store. Each slot that has content gets a key along
// with its builder; values that can change under an unchanged key, such as the draft text or the
// enabled state of the editor, are set after show() and not only inside the builder.
void TargetingIdeasView::render()
{
    const auto &space = Theme::metrics().spacing;
    const TargetingStore::Kept &kept = m_store->kept();
    const bool working = m_store->working();
    QStringList rejected = kept.rejected.values();
    // QSet has no fixed order, so the ids are sorted to give equal sets equal keys. With "title|B"
    // and "keywords|a" rejected and nothing running, the key is "keywords|a", a line break, then
    // "title|B|0". The last digit is 1 while the store is working, because the row buttons are
    // built enabled or disabled.
    rejected.sort();
    m_findings->show(rejected.join(QLatin1Char('\n')) + QStringLiteral("|%1").arg(working), [&](QVBoxLayout *column) {
        m_reviews.clear();
        m_rejects.clear();
        column->setSpacing(space.ml);
        int index = 0;
        for (const JSONValue &finding : m_store->rows()) {
            // f counts the rows, and c further down counts the visible candidates of one row. With
            // candidates A, B and C, rejecting B moves C from {f, 2} to {f, 1}, so both button
            // maps are emptied before a rebuild.
            const int f = index++;
            auto *group = new QWidget(m_findings);
            auto *groupColumn = new QVBoxLayout(group);
            groupColumn->setContentsMargins(0, 0, 0, 0);
            groupColumn->setSpacing(space.s);
            groupColumn->addWidget(
                textLabel(finding["finding"]["message"].string().value_or(QStringLiteral("Listing finding")),
                          TextRole::footnote, Theme::foreground, group, QFont::Medium, TextFlow::Wrap));
            const QList<JSONValue> candidates = m_store->visibleCandidates(finding);
            if (candidates.isEmpty())
                groupColumn->addWidget(
                    textLabel(QStringLiteral("No researched candidate safely addresses this finding. Add "
                                             "relevant competitors or review the wording manually."),
                              TextRole::caption, Theme::muted, group, QFont::Normal, TextFlow::Wrap));
            int c = 0;
            for (const JSONValue &candidate : candidates) {
                auto *card = new Tile(Theme::surfaceSecondary, Theme::metrics().radius.control, space.m, space.xs, group);
                auto *head = new QWidget(card);
                auto *headLine = new QHBoxLayout(head);
                headLine->setContentsMargins(0, 0, 0, 0);
                headLine->setSpacing(space.s);
                headLine->addWidget(textLabel(candidate["field"].string().value_or(QString()) + QStringLiteral(": ") +
                                                  candidate["text"].string().value_or(QString()),
                                              TextRole::footnote, Theme::foreground, head, QFont::Normal,
                                              TextFlow::Wrap),
                                    1);
                auto *reject = new HButton(QStringLiteral("Reject"), HButton::Kind::Ghost, head);
                auto *review = new HButton(QStringLiteral("Review / edit"), HButton::Kind::Secondary, head);
                for (HButton *button : {reject, review}) {
                    button->setControlSize(ControlSize::Small);
                    button->setEnabled(!working);
                    headLine->addWidget(button);
                }
                // The click comes after this loop has moved on, so the candidate is captured by
                // value and the store through a QPointer that turns null once the store is gone.
                QPointer<TargetingStore> store = m_store;
                connect(reject, &QAbstractButton::clicked, this, [store, candidate] {
                    if (store)
                        store->reject(candidate);
                });
                connect(review, &QAbstractButton::clicked, this, [store, candidate] {
                    if (store)
                        store->review(candidate);
                });
                m_reviews[{f, c}] = review;
                m_rejects[{f, c}] = reject;
                ++c;
                card->column()->addWidget(head);
                card->column()->addWidget(textLabel(
                    QStringLiteral("Before: ") + candidate["before"].string().value_or(QStringLiteral("Unavailable")),
                    TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::SelectableWrap));
                card->column()->addWidget(
                    textLabel(candidate["purpose"].string().value_or(QStringLiteral("Review this draft.")),
                              TextRole::caption, Theme::foreground, card, QFont::Normal, TextFlow::Wrap));
                // Missing values fall back one by one: a candidate without length, max and unit
                // reads "0/30 characters · Heuristic recommendation". These figures come with the
                // candidate, whereas counter() measures the edited text.
                card->column()->addWidget(
                    textLabel(QStringLiteral("%1/%2 %3 · Heuristic recommendation")
                                  .arg(candidate["length"].intValue().value_or(0))
                                  .arg(candidate["max"].intValue().value_or(30))
                                  .arg(candidate["unit"].string().value_or(QStringLiteral("characters"))),
                              TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::Wrap));
                auto *research = new Fold(QStringLiteral("Supporting research and uncertainty"), card);
                research->body()->addWidget(textLabel(candidate["relevance"].string().value_or(QString()),
                                                      TextRole::caption, Theme::foreground, research, QFont::Normal,
                                                      TextFlow::Wrap));
                research->body()->addWidget(textLabel(candidate["uncertainty"].string().value_or(QString()),
                                                      TextRole::caption, Theme::foreground, research, QFont::Normal,
                                                      TextFlow::Wrap));
                research->body()->addWidget(textLabel(
                    QStringLiteral("Adds: ") + TargetingStore::list(candidate.find(QStringLiteral("adds_terms"))) +
                        QStringLiteral(" · Removes from field: ") +
                        TargetingStore::list(candidate.find(QStringLiteral("removes_terms"))),
                    TextRole::caption, Theme::secondary, research, QFont::Normal, TextFlow::Wrap));
                for (const JSONValue &evidence : candidate["evidence"].arrayValue())
                    research->body()->addWidget(textLabel(
                        evidence["name"].string().value_or(QStringLiteral("Competitor")) + QStringLiteral(": “") +
                            evidence["title"].string().value_or(QString()) + QStringLiteral("” · ") +
                            evidence["subtitle"].string().value_or(QStringLiteral("Subtitle unavailable")),
                        TextRole::caption, Theme::muted, research, QFont::Normal, TextFlow::SelectableWrap));
                for (const JSONValue &volume : candidate["term_volume"].arrayValue())
                    research->body()->addWidget(textLabel(TargetingStore::volumeLine(volume), TextRole::caption,
                                                          Theme::muted, research, QFont::Normal, TextFlow::Wrap));
                card->column()->addWidget(research);
                groupColumn->addWidget(card);
            }
            column->addWidget(group);
        }
    });

    if (kept.selected) {
        // Typing changes kept.text and leaves kept.selected as it was, so this id, and with it the
        // key, stays the same through an edit. Reviewing another candidate changes it, for example
        // from "subtitle|Track runs" to "title|Run coach".
        const QString selectedID = TargetingStore::ideaID(*kept.selected);
        m_editorSlot->show(selectedID, [&](QVBoxLayout *column) {
            column->setSpacing(space.ml);
            column->addWidget(new SettingDivider(m_editorSlot));
            column->addWidget(textLabel(
                QStringLiteral("Review ") + m_store->selectedField() + QStringLiteral(" · ") + m_store->locale(),
                TextRole::footnote, Theme::foreground, m_editorSlot, QFont::DemiBold, TextFlow::Wrap));
            // contextFields() returns a new map on each call; it is kept in a local so that the
            // iterator below stays valid.
            const std::map<QString, QString> context = m_store->contextFields();
            const auto before = context.find(m_store->selectedField());
            column->addWidget(textLabel(
                QStringLiteral("Before: ") + (before == context.end() ? QStringLiteral("Unavailable") : before->second),
                TextRole::footnote, Theme::foreground, m_editorSlot, QFont::Normal, TextFlow::SelectableWrap));
            m_editor = new QLineEdit(m_editorSlot);
            m_editor->setPlaceholderText(QStringLiteral("Proposed wording"));
            m_editor->setText(kept.text);
            QPointer<TargetingStore> store = m_store;
            // textEdited is emitted for the user's typing and not for setText(), so writing the
            // store's text into the editor does not come back here as an edit.
            connect(m_editor, &QLineEdit::textEdited, this, [store](const QString &typed) {
                if (store)
                    store->setText(typed);
            });
            column->addWidget(m_editor);
            m_counter =
                textLabel(QString(), TextRole::caption, Theme::muted, m_editorSlot, QFont::Normal, TextFlow::Wrap);
            column->addWidget(m_counter);
            m_delta =
                textLabel(QString(), TextRole::caption, Theme::secondary, m_editorSlot, QFont::Normal, TextFlow::Wrap);
            column->addWidget(m_delta);
            m_lint = new DraftLintStrip(m_store->state(), Clock::system(), m_editorSlot);
            column->addWidget(m_lint);
            auto *buttons = new QWidget(m_editorSlot);
            auto *buttonLine = new QHBoxLayout(buttons);
            buttonLine->setContentsMargins(0, 0, 0, 0);
            buttonLine->setSpacing(space.m);
            auto *copy = new HButton(QStringLiteral("Copy draft"), HButton::Kind::Secondary, buttons);
            auto *rejectDraft = new HButton(QStringLiteral("Reject draft"), HButton::Kind::Ghost, buttons);
            connect(copy, &QAbstractButton::clicked, this, [this] { m_store->copyDraft(m_toasts); });
            connect(rejectDraft, &QAbstractButton::clicked, this, [this] { m_store->rejectDraft(); });
            m_primary = new AsyncButton(QStringLiteral("Stage for approval"), [this] { return m_store->stage(); },
                                        HButton::Kind::Primary, buttons);
            buttonLine->addWidget(copy);
            buttonLine->addWidget(rejectDraft);
            buttonLine->addStretch(1);
            buttonLine->addWidget(m_primary);
            column->addWidget(buttons);
            // Both notes are built whatever the state, and their visibility is set on each render,
            // since staging or connecting does not change this slot's key.
            m_stagedNote =
                textLabel(QStringLiteral("Edit the staged proposal on the approval card below. Apply always uses "
                                         "the text you review there."),
                          TextRole::caption, Theme::foreground, m_editorSlot, QFont::Normal, TextFlow::Wrap);
            column->addWidget(m_stagedNote);
            m_connectNote =
                textLabel(QStringLiteral("Connect App Store Connect to stage. You can still edit and copy this draft."),
                          TextRole::caption, Theme::muted, m_editorSlot, QFont::Normal, TextFlow::Wrap);
            column->addWidget(m_connectNote);
        });
        const bool connected = m_store->state() && m_store->state()->connections().ascConnected() == true;
        if (m_editor) {
            // QLineEdit::setText() moves the cursor to the end and clears the selection and undo
            // history. While the user types, the store already holds the same text, and this
            // comparison leaves the cursor where it is.
            if (m_editor->text() != kept.text)
                m_editor->setText(kept.text);
            // Once a proposal is staged its text is edited on the approval card, so the editor
            // stays locked until the store lets go of the staged change.
            m_editor->setEnabled(!working && !kept.staged);
        }
        if (m_counter)
            m_counter->setText(counter(m_store->selectedField(), kept.text));
        if (m_delta)
            m_delta->setText(m_store->editDelta());
        // Gets the whole set of fields with the draft in place of the selected one, the same set
        // that stage() sends to the lint.
        if (m_lint)
            m_lint->setDraft(m_store->locale(), m_store->fields(), QString::number(m_store->appID()));
        if (m_stagedNote)
            m_stagedNote->setVisible(kept.staged.has_value());
        if (m_primary) {
            m_primary->setText(working ? QStringLiteral("Checking…")
                                       : m_store->hasSink() ? QStringLiteral("Add to listing draft")
                                                            : QStringLiteral("Stage for approval"));
            m_primary->setEnabled(m_store->canStage());
        }
        if (m_connectNote)
            m_connectNote->setVisible(!connected);
    } else {
        // Reached before the first review, after the selected candidate was rejected and after a
        // draft was handed to a sink.
        m_editorSlot->clear();
    }

    if (const std::optional<QString> &error = m_store->error()) {
        m_errorSlot->show(*error, [&](QVBoxLayout *column) {
            column->addWidget(new NoticeBanner(Icon::XmarkOctagonFill, *error, Theme::danger, m_errorSlot));
        });
        m_banner.post(*error);
    } else {
        m_errorSlot->clear();
    }

    if (kept.staged) {
        const StagedChange staged = *kept.staged;
        // Keyed by the change's id, so a draft staged again under a new id asks for a new card.
        // The card also gets the field values that came with the research context.
        m_cardSlot->show(staged.id, [&](QVBoxLayout *column) {
            m_card = new ChangeCard(staged, m_store->expectedContext(), m_store->state(), &m_store->changes(), m_cardSlot);
            column->addWidget(m_card);
        });
    } else {
        m_cardSlot->clear();
    }
}

// Takes the positions set by the last build of the findings. The result is null for a pair that
// was not built, such as {0, 2} with two visible candidates in the first row, and also when the
// button itself has been deleted, since the map holds a QPointer.
HButton *TargetingIdeasView::reviewButton(int finding, int candidate) const
{
    const auto found = m_reviews.find({finding, candidate});
    return found == m_reviews.end() ? nullptr : found->second.data();
}

HButton *TargetingIdeasView::rejectButton(int finding, int candidate) const
{
    const auto found = m_rejects.find({finding, candidate});
    return found == m_rejects.end() ? nullptr : found->second.data();
}

TargetingIdeasView::~TargetingIdeasView()
{
    // The store is a child and is deleted by the base class destructor, after this class's members
    // are gone. Cutting its connections here keeps a late changed signal from calling render() on
    // members that no longer exist.
    m_store->disconnect(this);
}

} // namespace Orvane
