/*
 * Builds the review panel of one language, with the source text on the left and a TranslationCell
 * on the right of each field, and wires its buttons to the modal and its store. The constructor
 * makes the widgets once; refresh() then reads the draft row and sets texts, visibility and
 * enabled states, so the panel shows the state as of the last refresh(). Typed text goes from a
 * cell through its commit callback into the store. Click handlers look the row up again rather
 * than keep a pointer to it. The fold of the further fields lives in the modal's flow, the
 * research fold in this widget.
 */
#include "Localize/TranslationEditor.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/DraftLintStrip.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeView.h"
#include "Localize/TranslationCell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace Orvane {

using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;

namespace {

QWidget *rule(QWidget *parent) { return new SettingDivider(parent); }

// A group heading that folds its body open and shut.
HButton *foldButton(const QString &title, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Ghost, parent);
    button->setSymbol(Icon::ChevronRight);
    return button;
}

// The body's visibility is the fold's state and the chevron only mirrors it, so both change here
// together. foldButton() starts with the closed chevron, and its body needs a setFold() before the
// two agree.
void setFold(HButton *toggle, QWidget *body, bool open)
{
    body->setVisible(open);
    toggle->setSymbol(open ? Icon::ChevronDown : Icon::ChevronRight);
}

} // namespace

// Placeholder shaped like the first part of the editor: the same three fields in the same order
// under a pair of column headings, so a change to that layout needs one here too. The label serves
// as the visible line, with an ellipsis added, and as the accessible name.
QWidget *TranslationEditor::skeleton(const QString &label, QWidget *parent)
{
    const auto &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.xl);
    column->addWidget(new SkeletonBlock(180, 20, 5, content));
    column->addWidget(textLabel(label + QStringLiteral("…"), TextRole::body, Theme::secondary, content));
    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("Original"), TextRole::caption, Theme::muted, content, QFont::DemiBold),
                      1);
    header->addWidget(
        textLabel(QStringLiteral("Translation"), TextRole::caption, Theme::muted, content, QFont::DemiBold), 1);
    column->addLayout(header);
    for (Field field : {Field::Name, Field::Subtitle, Field::Keywords}) {
        column->addWidget(rule(content));
        column->addWidget(
            textLabel(LocalizationRules::label(field), TextRole::footnote, Theme::secondary, content, QFont::Medium));
        auto *row = new QHBoxLayout;
        const bool keywords = field == Field::Keywords;
        row->addWidget(new SkeletonText(keywords ? 2 : 1, 14, content), 1);
        row->addWidget(new SkeletonBlock(std::nullopt, keywords ? 56 : 32, 6, content), 1);
        column->addLayout(row);
    }
    column->addWidget(rule(content));
    column->addWidget(new SkeletonBlock(220, 12, 4, content));
    column->addWidget(new SkeletonBlock(150, 30, 8, content), 0, Qt::AlignRight);
    auto *panel = new Panel(std::nullopt, nullptr, false, content, parent);
    panel->setAccessibleName(label);
    // Has to run after the rows are added, since findChildren() finds only widgets that already
    // sit below `content`.
    for (QWidget *child : content->findChildren<QWidget *>())
        child->setAccessibleName(label);
    return panel;
}

TranslationEditor::TranslationEditor(LocalizeStepModal &modal, QString locale, QWidget *parent)
    : QWidget(parent), m_modal(modal), m_locale(std::move(locale))
{
    const auto &metrics = Theme::metrics();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    outer->addWidget(new Panel(std::nullopt, nullptr, false, content, this));

    // Header: the language, and the actions menu.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(metrics.spacing.xs);
    m_title = textLabel({}, TextRole::headline, Theme::foreground, content, QFont::DemiBold);
    titles->addWidget(m_title);
    titles->addWidget(
        textLabel(QStringLiteral("Review and edit before you use it."), TextRole::footnote, Theme::secondary, content));
    header->addLayout(titles, 1);
    auto *actions = new HButton(Icon::Ellipsis, HButton::Kind::Ghost, content);
    actions->setAccessibleName(QStringLiteral("Translation actions"));
    actions->setToolTip(QStringLiteral("Translation actions"));
    m_menu = new QMenu(this);
    m_recreate = m_menu->addAction(QStringLiteral("Create again…"), this, [this] { m_modal.askToRecreate(m_locale); });
    m_status = m_menu->addAction(QStringLiteral("Set aside"), this, [this] {
        const LocDraftRow *row = m_modal.store().row(m_locale);
        if (!row)
            return;
        // A rejected draft goes back to "draft", any other status becomes "rejected". That would
        // include a staged row, but refresh() disables the action for it.
        const QString next = row->status == QLatin1String("rejected") ? QStringLiteral("draft") : QStringLiteral("rejected");
        m_modal.store().setStatus(m_modal.appID(), m_locale, next);
    });
    connect(actions, &QAbstractButton::clicked, this, [this, actions] { m_menu->popup(actions->mapToGlobal(QPoint(0, actions->height()))); });
    header->addWidget(actions, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(metrics.spacing.xl);
    m_left = textLabel({}, TextRole::caption, Theme::muted, content, QFont::DemiBold);
    columns->addWidget(m_left, 1);
    columns->addWidget(
        textLabel(QStringLiteral("Translation"), TextRole::caption, Theme::muted, content, QFont::DemiBold), 1);
    column->addLayout(columns);

    // fieldRow() also enters each row in m_sources and m_cells. The refresh() that ends the
    // constructor walks those maps, so the rows must exist by then.
    for (Field field : {Field::Name, Field::Subtitle, Field::Keywords}) {
        column->addWidget(rule(content));
        column->addWidget(fieldRow(field, content));
    }

    column->addWidget(rule(content));
    m_moreToggle = foldButton(QStringLiteral("Description, release notes & promotional text"), content);
    column->addWidget(m_moreToggle, 0, Qt::AlignLeft);
    m_moreBody = new QWidget(content);
    auto *more = new QVBoxLayout(m_moreBody);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(metrics.spacing.l);
    bool first = true;
    for (Field field : {Field::Description, Field::WhatsNew, Field::PromotionalText}) {
        if (!first)
            more->addWidget(rule(m_moreBody));
        first = false;
        more->addWidget(fieldRow(field, m_moreBody));
    }
    column->addWidget(m_moreBody);
    connect(m_moreToggle, &QAbstractButton::clicked, this, [this] {
        // The flag is flipped in the flow and refresh() applies it, so an editor made later on the
        // same flow opens with the same fold.
        m_modal.flow().showMoreFields = !m_modal.flow().showMoreFields;
        refresh();
    });

    // Validation summary.
    auto *summary = new QVBoxLayout;
    summary->setSpacing(metrics.spacing.xs);
    m_passes =
        textLabel(QStringLiteral("✓  All text passes listing checks."), TextRole::footnote, Theme::success, content);
    m_summaryButton = new HButton(QString(), HButton::Kind::Ghost, content);
    m_summaryButton->setSymbol(Icon::ExclamationmarkCircle);
    m_summaryButton->setLabelColor(Theme::warning);
    connect(m_summaryButton, &QAbstractButton::clicked, this, [this] {
        // This only ever unfolds, and only if opensMoreFields() says so for the fields with
        // issues; otherwise the click changes nothing. The row is read again because it may have
        // changed since the last refresh().
        if (const LocDraftRow *row = m_modal.store().row(m_locale); row && Rules::opensMoreFields(Rules::fieldsWithIssues(*row))) {
            m_modal.flow().showMoreFields = true;
            refresh();
        }
    });
    m_saving = textLabel({}, TextRole::footnote, Theme::muted, content);
    summary->addWidget(m_passes);
    summary->addWidget(m_summaryButton, 0, Qt::AlignLeft);
    summary->addWidget(m_saving);
    column->addLayout(summary);

    // Keyword research and checks, folded when the editor is made.
    m_research = new QWidget(content);
    auto *research = new QVBoxLayout(m_research);
    research->setContentsMargins(0, 0, 0, 0);
    m_researchToggle = foldButton(QStringLiteral("Keyword research and checks"), m_research);
    research->addWidget(m_researchToggle, 0, Qt::AlignLeft);
    m_researchBody = new QWidget(m_research);
    auto *researchBody = new QVBoxLayout(m_researchBody);
    researchBody->setContentsMargins(0, 0, 0, 0);
    m_lint = new DraftLintStrip(m_modal.state(), Clock::system(), m_researchBody);
    researchBody->addWidget(m_lint);
    m_notes = textLabel({}, TextRole::footnote, Theme::secondary, m_researchBody);
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    researchBody->addWidget(m_notes);
    research->addWidget(m_researchBody);
    setFold(m_researchToggle, m_researchBody, false);
    // isHidden() reads the body's own flag, where isVisible() would also be false whenever a
    // parent is not on screen. A closed body therefore passes true and opens, an open one passes
    // false and folds.
    connect(m_researchToggle, &QAbstractButton::clicked, this,
            [this] { setFold(m_researchToggle, m_researchBody, m_researchBody->isHidden()); });
    column->addWidget(m_research);

    m_stagedNotice = new NoticeBanner(Icon::InfoCircle, QStringLiteral("Ready to send. Approve it in the Send step."),
                                      Theme::accent, content);
    m_rejectedNotice = new NoticeBanner(
        Icon::InfoCircle, QStringLiteral("This translation is set aside. Restore it from the actions menu to keep editing."),
        Theme::secondary, content);
    column->addWidget(m_stagedNotice);
    column->addWidget(m_rejectedNotice);

    column->addWidget(rule(content));
    auto *row = new QHBoxLayout;
    row->setSpacing(metrics.spacing.m);
    row->addWidget(
        textLabel(QStringLiteral("Nothing goes live until you approve it."), TextRole::caption, Theme::muted, content));
    row->addStretch(1);
    m_copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Ghost, content);
    m_copy->setSymbol(Icon::DocOnDoc);
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (const LocDraftRow *row = m_modal.store().row(m_locale))
            m_modal.copy(*row);
    });
    m_next = new HButton(QStringLiteral("Next language"), HButton::Kind::Secondary, content);
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QString> next = Rules::nextLanguage(m_modal.languageCodes(), m_locale))
            m_modal.setSelectedLocale(*next);
    });
    m_goToSend = new HButton(QStringLiteral("Go to Send"), HButton::Kind::Primary, content);
    connect(m_goToSend, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Send); });
    // The approval is awaited, and the modal can be destroyed in the meantime. It is therefore
    // held through a QPointer, which turns null when that happens, and tested both before the
    // start and after the wait.
    QPointer<LocalizeStepModal> modalPointer(&m_modal);
    m_markReady = new AsyncButton(QStringLiteral("Mark ready to send"), [modalPointer, locale = m_locale]() -> QCoro::Task<> {
        if (!modalPointer)
            co_return;
        QCoro::Task<> approving = modalPointer->addOrApprove(QStringList{locale});
        co_await approving;
        if (!modalPointer)
            co_return;
        // The row is looked up only now, because the approval is what changes its status and a
        // pointer taken before the wait could be stale. The modal advances only if the row has
        // become "staged".
        const LocDraftRow *row = modalPointer->store().row(locale);
        if (row && row->status == QLatin1String("staged"))
            modalPointer->advance(locale);
    }, HButton::Kind::Primary, content);
    row->addWidget(m_copy);
    row->addWidget(m_next);
    row->addWidget(m_goToSend);
    row->addWidget(m_markReady);
    column->addLayout(row);
    refresh();
}

QWidget *TranslationEditor::fieldRow(Field field, QWidget *parent)
{
    const auto &metrics = Theme::metrics();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.s);
    column->addWidget(
        textLabel(LocalizationRules::label(field), TextRole::footnote, Theme::secondary, box, QFont::Medium));
    auto *row = new QHBoxLayout;
    row->setSpacing(metrics.spacing.xl);
    auto *source = textLabel({}, TextRole::footnote, Theme::foreground, box);
    source->setWordWrap(true);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Level with the text inside the cell's box.
    source->setContentsMargins(0, Theme::metrics().spacing.m, 0, 0);
    row->addWidget(source, 1, Qt::AlignTop);
    // Called for each typed change without delay, so the store's edit() has to cope with one call
    // per keystroke. The field is captured by value because the lambda outlives this call.
    auto *cell = new TranslationCell(field, [this, field](const QString &text) {
        m_modal.store().edit(m_modal.appID(), m_locale, field, text);
    }, box);
    row->addWidget(cell, 1, Qt::AlignTop);
    column->addLayout(row);
    m_sources[field] = source;
    m_cells[field] = cell;
    return box;
}

QString TranslationEditor::sourceText(Field field) const { return m_sources.at(field)->text(); }
QString TranslationEditor::columnHeader() const { return m_left->text(); }
QString TranslationEditor::summaryText() const
{
    // refresh() shows exactly one of the two: the button when there are issues, the pass line when
    // there are none. isHidden() is used here and below so that the answer does not depend on the
    // panel being on screen.
    return m_summaryButton->isHidden() ? m_passes->text() : m_summaryButton->text();
}
QString TranslationEditor::savingText() const { return m_saving->isHidden() ? QString() : m_saving->text(); }
bool TranslationEditor::moreFieldsOpen() const { return !m_moreBody->isHidden(); }
bool TranslationEditor::researchOpen() const { return !m_researchBody->isHidden(); }
bool TranslationEditor::hasResearch() const { return !m_research->isHidden(); }

QStringList TranslationEditor::notices() const
{
    QStringList out;
    if (!m_stagedNotice->isHidden())
        out.append(QStringLiteral("staged"));
    if (!m_rejectedNotice->isHidden())
        out.append(QStringLiteral("rejected"));
    return out;
}

void TranslationEditor::refresh()
{
    const LocalizationStore &store = m_modal.store();
    const LocDraftRow *found = store.row(m_locale);
    if (!found)
        return;
    // A copy, because the pointer leads into the store and could go stale if the row were replaced
    // while the widgets below are being updated.
    const LocDraftRow row = *found;
    const bool staged = row.status == QLatin1String("staged");
    const bool rejected = row.status == QLatin1String("rejected");
    const bool unsaved = store.hasUnsavedEdits();
    m_title->setText(store.name(m_locale));
    // A row with live text is headed Current with its own language's name. Without it the heading
    // names the language translated from: the row's source locale, or the store's primary one if
    // the row has none.
    m_left->setText(row.live ? QStringLiteral("Current · ") + store.name(m_locale)
                             : QStringLiteral("Original · ") + store.name(row.sourceLocale.value_or(store.primaryLocale())));

    const LocalizationAPI::Fields original = store.original(row);
    // Read-only while a run drafts or while this draft is being staged: what is typed then
    // would be saved after the proposal was made, and be missing from it.
    const bool disabled = row.status != QLatin1String("draft") || store.running() || store.approving();
    // Besides a run or an approval, any status but "draft" locks the cells, so a rejected
    // translation stays read-only until it is restored. fieldRow() fills m_sources and m_cells
    // with the same keys, which the at() below relies on.
    for (const auto &[field, cell] : m_cells) {
        const auto source = original.find(field);
        const QString sourceValue = source == original.end() ? QString() : source->second;
        ThemedLabel *left = m_sources.at(field);
        left->setText(sourceValue.isEmpty() ? QStringLiteral("Not available") : sourceValue);
        left->setColor(sourceValue.isEmpty() ? Theme::muted : Theme::foreground);
        TranslationCell::Content content;
        content.field = field;
        content.value = row.value(field);
        if (row.live)
            content.live = row.live->at(field);
        content.showLive = false;
        content.isNew = !row.live.has_value();
        content.issues = row.issues(field);
        // Name and subtitle go to each cell because the rule check takes them together with the
        // cell's own text. They are the stored ones, so a new name counts in the other cells from
        // the next refresh() on.
        content.name = row.value(Field::Name);
        content.subtitle = row.value(Field::Subtitle);
        content.disabled = disabled;
        cell->setContent(content);
    }
    setFold(m_moreToggle, m_moreBody, m_modal.flow().showMoreFields);

    // Judged from the stored row, not from the text in the cells: a cell shows a new problem at
    // the keystroke, the summary and the ready button only once the store has it and refresh() has
    // run.
    const std::vector<Field> problems = Rules::fieldsWithIssues(row);
    m_passes->setVisible(problems.empty());
    m_summaryButton->setVisible(!problems.empty());
    if (!problems.empty())
        m_summaryButton->setText(Rules::checkText(problems));
    // A save in progress outranks an earlier failure: with one of each, the line reads "Saving
    // edits…". With neither, the old text stays in the label but the label is hidden, and
    // savingText() returns an empty string.
    if (!store.savingEdits().isEmpty()) {
        m_saving->setText(QStringLiteral("Saving edits…"));
        m_saving->setColor(Theme::muted);
    } else if (!store.failedEdits().isEmpty()) {
        m_saving->setText(QStringLiteral("Edits not saved. Use Retry above."));
        m_saving->setColor(Theme::warning);
    }
    m_saving->setVisible(!store.savingEdits().isEmpty() || !store.failedEdits().isEmpty());

    m_research->setVisible(!row.notes.isEmpty() || !row.keywords.empty());
    // The setVisible() just above decides this, so the lint strip is fed only while the section
    // has something to show. It gets the fields of allFields() under their rawValue() keys,
    // whether or not their rows are folded away.
    if (!m_research->isHidden()) {
        std::map<QString, QString> fields;
        for (Field field : LocalizationRules::allFields())
            fields[LocalizationRules::rawValue(field)] = row.value(field);
        m_lint->setDraft(m_locale, fields, std::nullopt);
        m_notes->setText(row.notes.join(QStringLiteral("\n\n")));
        m_notes->setVisible(!row.notes.isEmpty());
    }
    m_stagedNotice->setVisible(staged);
    m_rejectedNotice->setVisible(rejected);

    // Unsaved edits hold back creating again, changing the status, copying and marking ready, as
    // these work on the store's draft and not on the text in the cells.
    m_recreate->setEnabled(!store.running() && m_modal.aiReady() && !unsaved);
    m_status->setText(rejected ? QStringLiteral("Restore translation") : QStringLiteral("Set aside"));
    m_status->setEnabled(!staged && !store.running() && !unsaved);
    m_copy->setEnabled(row.canCopy() && !unsaved);
    m_next->setVisible(m_modal.languageCodes().size() >= 2);
    m_goToSend->setVisible(staged);
    // Through `staged`, this button and Go to Send are never shown together, and a row that is not
    // staged shows neither while ascConnected() is false. A rejected row can show the button, but
    // it stays disabled because the status has to be "draft".
    m_markReady->setVisible(!staged && store.ascConnected());
    // Not held back by another language's approval: that one runs on beside it.
    m_markReady->setEnabled(problems.empty() && row.status == QLatin1String("draft") && !unsaved && !store.running());
}

} // namespace Orvane
