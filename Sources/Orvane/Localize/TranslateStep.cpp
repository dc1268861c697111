/*
 * Shows the picked languages as chips, a status line with the action that fits the moment, and
 * below them either the editor or a panel for the selected language. refresh() drives it all: with
 * no languages it shows a prompt and stops, otherwise it runs showChips(), showStatus() and
 * showReview(). Each of these turns what it would show into a key and rebuilds its widgets only
 * when the key differs from the remembered one; whatever is not in a key, such as enabled states,
 * is set again at each pass. Replaced editors, panels and chips are hidden at once and deleted
 * later, since a press inside them may have caused the refresh.
 */
#include "Localize/TranslateStep.h"

#include "AppWidgets/ViewParts.h"
#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Errors/UserFacingError.h"
#include "Kit/AppIcon.h"
#include "Kit/AsyncButton.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HField.h"
#include "Kit/InlineEmpty.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Spinner.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/LocalizeStepParts.h"
#include "Localize/LocalizeView.h"
#include "Localize/PlainRowButton.h"
#include "Localize/TranslationEditor.h"
#include "State/AppState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;
using namespace LocalizeStepParts;

// Only the fixed frame is made here. Chips, the status line's content and the review area's
// content come with the first refresh().
TranslateStep::TranslateStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    const auto &metrics = Theme::metrics();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(metrics.spacing.xl);
    // The parts are kept and updated; each is made again only when what it shows changed.
    m_layout = new QVBoxLayout;
    m_layout->setSpacing(metrics.spacing.xl);
    outer->addLayout(m_layout);

    m_top = new QWidget(this);
    auto *column = new QVBoxLayout(m_top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    m_chips = new QWidget(m_top);
    m_chipFlow = new FlowLayout(8, false, m_chips);
    // Not placed in the flow yet: showChips() adds it after the last chip each time it lays the
    // chips out.
    m_change = new HButton(QStringLiteral("Change languages"), HButton::Kind::Ghost, m_chips);
    m_change->setSymbol(Icon::Plus);
    connect(m_change, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
    column->addWidget(m_chips);
    m_competitorNote = new QWidget(m_top);
    auto *noteRow = new QHBoxLayout(m_competitorNote);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(metrics.spacing.s);
    noteRow->addWidget(new SymbolView(Icon::Person2, 11, Theme::muted, m_competitorNote));
    noteRow->addWidget(text(QStringLiteral("Small icons: watched competitors that support that language."),
                            TextRole::caption, Theme::muted, m_competitorNote));
    noteRow->addStretch(1);
    m_competitorNote->setToolTip(QStringLiteral("From each app's public supported-language list. A supported app language "
                                                "does not always mean a localized App Store listing."));
    column->addWidget(m_competitorNote);
    m_status = new QWidget(m_top);
    // showStatus() casts this widget's layout back to QHBoxLayout without a check, so the type
    // must stay the same in both places.
    auto *statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(metrics.spacing.l);
    column->addWidget(m_status);
    m_layout->addWidget(m_top);

    m_reviewBox = new QWidget(this);
    // Holds the editor or a panel, not both: showReview() drops the one before it adds the other.
    m_review = new QVBoxLayout(m_reviewBox);
    m_review->setContentsMargins(0, 0, 0, 0);
    m_review->setSpacing(0);
    outer->addWidget(m_reviewBox);
}

QAbstractButton *TranslateStep::chip(const QString &code) const
{
    // Null for a language that is not picked, and for any language while the loading skeleton
    // stands in for the chips.
    const auto found = m_chipButtons.find(code);
    return found == m_chipButtons.end() ? nullptr : found->second;
}

QString TranslateStep::statusText() const { return m_statusText; }
// Empty while the editor is open, as its content is not a panel's.
QStringList TranslateStep::panelTexts() const { return m_panelTexts; }
QWidget *TranslateStep::competitorNote() const { return m_competitorNote->isHidden() ? nullptr : m_competitorNote; }

void TranslateStep::dropEditor()
{
    // Later: the press that asked for another language may come from inside the editor.
    if (!m_editor)
        return;
    // Taken out of the layout and hidden now, so a replacement can take its place in this same
    // pass although the old editor still exists.
    m_review->removeWidget(m_editor);
    m_editor->hide();
    m_editor->deleteLater();
    // Cleared at once, so showReview() knows to make a new editor and a second call does nothing.
    m_editor = nullptr;
}

void TranslateStep::dropPanel()
{
    // Later, as the editor: its "Try again" may be the press that changed it.
    if (m_panel) {
        m_review->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // Cleared even when there was no panel, so an old key can never match and pass for a panel
    // that is gone.
    m_panelKey.clear();
    // Both buttons live inside the panel, so their pointers must not outlast it.
    m_tryAgain = m_settings = nullptr;
}

void TranslateStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    // While the store is loading, an empty list may only mean that nothing has arrived yet, so the
    // skeletons below are used instead of this prompt.
    if (m_modal.languageCodes().isEmpty() && !store.loading()) {
        dropEditor();
        dropPanel();
        m_reviewBox->hide();
        m_top->hide();
        m_chipButtons.clear();
        // The line is cleared just below, so its key must go too; otherwise showStatus() could
        // find the same key on return and leave the line blank. A real key has commas in it and is
        // never empty.
        m_statusKey.clear();
        ViewParts::clearLater(m_status->layout());
        m_create = m_stop = nullptr;
        m_statusText.clear();
        // Made on first need and then kept; later passes only show or hide it.
        if (!m_empty) {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(Theme::metrics().spacing.l);
            column->addWidget(new InlineEmpty(Icon::TextBubble, QStringLiteral("No languages picked yet"),
                                              QStringLiteral("Pick the markets you want first."), Theme::accent, content));
            auto *find = new HButton(QStringLiteral("Find markets"), HButton::Kind::Primary, content);
            connect(find, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
            column->addWidget(find, 0, Qt::AlignLeft);
            m_empty = new Panel(std::nullopt, nullptr, false, content, this);
            // Index 0 puts it above m_top, which is hidden for as long as the prompt shows.
            m_layout->insertWidget(0, m_empty);
        }
        m_empty->show();
        m_panelTexts = {QStringLiteral("No languages picked yet")};
        return;
    }
    if (m_empty)
        m_empty->hide();
    m_top->show();
    m_reviewBox->show();
    // The chips come first because the pass reads as the page does; each of the three works from
    // the store and the modal, not from the others' results.
    showChips();
    showStatus();
    showReview();
}

void TranslateStep::showChips()
{
    const LocalizationStore &store = m_modal.store();
    // Looks at locales, not rows: chips need the languages' names, while the status line and
    // review area wait for the rows.
    const bool skeleton = store.loading() && store.locales().empty();
    // Filled again from the pool below. Whatever is not put back here counts as no longer picked
    // and loses its pooled chip.
    m_chipButtons.clear();
    QStringList order;
    if (skeleton) {
        if (m_chipSkeletons.empty())
            for (int i = 0; i < 3; ++i)
                m_chipSkeletons.push_back(new SkeletonBlock(110, 34, 10, m_chips));
        // A marker that is not a language code. An empty list would equal the initial m_chipOrder,
        // and the skeleton blocks would then not be laid out.
        order = {QStringLiteral("\x1f" "skeleton")};
    } else {
        for (const QString &code : m_modal.languageCodes()) {
            // May clear m_chipOrder when it replaces a chip, so this has to run before the order
            // is compared below.
            m_chipButtons[code] = chipFor(code);
            order.append(code);
        }
        m_change->setEnabled(!store.running());
    }
    m_chips->setAccessibleName(skeleton ? QStringLiteral("Loading listing languages") : QString());
    // Chips no longer picked go; the ones still picked are laid out again only when the order changed.
    for (auto pooled = m_chipPool.begin(); pooled != m_chipPool.end();) {
        if (m_chipButtons.contains(pooled->first)) {
            ++pooled;
            continue;
        }
        m_chipFlow->removeWidget(pooled->second.button);
        pooled->second.button->hide();
        pooled->second.button->deleteLater();
        pooled = m_chipPool.erase(pooled);
    }
    if (order != m_chipOrder) {
        m_chipOrder = order;
        // Deleting a layout item leaves its widget alive, so the chips, blocks and the change
        // button can be added again in the new order.
        while (QLayoutItem *item = m_chipFlow->takeAt(0))
            delete item;
        for (QWidget *block : m_chipSkeletons) {
            block->setVisible(skeleton);
            if (skeleton)
                m_chipFlow->addWidget(block);
        }
        m_change->setVisible(!skeleton);
        if (!skeleton) {
            for (const QString &code : m_modal.languageCodes())
                m_chipFlow->addWidget(m_chipButtons[code]);
            m_chipFlow->addWidget(m_change);
        }
    }
    // makeChip() returns chips hidden; they are shown only here, once they have a place in the
    // flow.
    for (const auto &[code, button] : m_chipButtons)
        button->show();
    m_competitorNote->setVisible(!m_modal.flow().competitorLanguages.empty());
}

// Returns the pooled chip for this language, making it first if there is none or if its look has
// changed. Selection is applied on top of that, so moving it from one chip to another rebuilds
// neither.
QAbstractButton *TranslateStep::chipFor(const QString &code)
{
    const LocalizationStore &store = m_modal.store();
    const LocDraftRow *row = store.row(code);
    const auto state = store.run().find(code);
    const bool working = state != store.run().end() && state->second.kind == LocRunState::Kind::Working;
    const bool failed = state != store.run().end() && state->second.kind == LocRunState::Kind::Failed;
    // The first match wins: working, then done, then failed. A language whose last run failed but
    // whose row can still be copied reads as done. A queued language has no mark of its own and
    // falls through to what its row says. makeChip() picks its icon by the same order, and the two
    // must stay alike or the key will not notice a changed icon.
    const QString mark = working                                                              ? QStringLiteral("working")
                         : row && row->canCopy()                                              ? QStringLiteral("done")
                         : failed || (row && row->status == QLatin1String("failed")) ? QStringLiteral("failed")
                                                                                              : QString();
    // What the chip shows but the selection: a chip is made again only when one of these changed.
    QStringList look{store.name(code), mark};
    // Id, name and icon all count, so a competitor that only changes its icon still gets the chip
    // remade.
    for (const CompetitorLanguage &one : Rules::supporters(m_modal.flow().competitorLanguages, code))
        look.append(QString::number(one.id) + u':' + one.name + u':' + one.icon.value_or(QString()));
    // Joined with a control character, which is unlikely inside a name, so that neighbouring parts
    // do not run together into the same key.
    const QString key = look.join(QChar(0x1f));

    auto found = m_chipPool.find(code);
    if (found != m_chipPool.end() && found->second.look != key) {
        // Its place in the flow goes with it: the order is laid out again below.
        m_chipFlow->removeWidget(found->second.button);
        found->second.button->hide();
        found->second.button->deleteLater();
        m_chipPool.erase(found);
        found = m_chipPool.end();
        // The order of codes is the same as before, so without this showChips() would see no
        // difference and the new chip would stay outside the flow.
        m_chipOrder.clear();
    }
    if (found == m_chipPool.end())
        found = m_chipPool.emplace(code, makeChip(code, key)).first;
    const bool selected = m_modal.selectedLocale() == code;
    PooledChip &chip = found->second;
    // Set at every pass, since the key leaves selection out.
    chip.button->setChecked(selected);
    chip.name->setFont(textFont(TextRole::body, selected ? QFont::DemiBold : QFont::Normal));
    return chip.button;
}

// Builds the chip's content once from the present state and stores the look it was made for. Later
// changes reach it only by way of a new chip, except for the checked state and the name's font.
TranslateStep::PooledChip TranslateStep::makeChip(const QString &code, const QString &look)
{
    const LocalizationStore &store = m_modal.store();
    const LocDraftRow *row = store.row(code);
    auto *chip = new PlainRowButton(PlainRowButton::Look::Chip, m_chips);
    connect(chip, &QAbstractButton::clicked, this, [this, code] { m_modal.setSelectedLocale(code); });
    const QString name = store.name(code);
    ThemedLabel *label = text(name, TextRole::body, Theme::foreground, chip);
    chip->row()->addWidget(label);
    const auto state = store.run().find(code);
    const bool working = state != store.run().end() && state->second.kind == LocRunState::Kind::Working;
    const bool failed = state != store.run().end() && state->second.kind == LocRunState::Kind::Failed;
    if (working) {
        auto *spinner = new Spinner(chip);
        spinner->setExtent(12);
        chip->row()->addWidget(spinner);
    } else if (row && row->canCopy()) {
        chip->row()->addWidget(new SymbolView(Icon::Checkmark, 12, Theme::success, chip));
    } else if (failed || (row && row->status == QLatin1String("failed"))) {
        chip->row()->addWidget(new SymbolView(Icon::ExclamationmarkCircle, 12, Theme::warning, chip));
    }
    const std::vector<CompetitorLanguage> all = Rules::supporters(m_modal.flow().competitorLanguages, code);
    if (!all.empty()) {
        // At most three icons are drawn, while the tooltip counts and names them all: with five
        // supporters the chip has three icons and the tooltip starts with 5.
        std::vector<CompetitorLanguage> shown(all.begin(), all.begin() + std::min<std::size_t>(3, all.size()));
        QStringList names;
        for (const CompetitorLanguage &one : all)
            names.append(one.name);
        chip->row()->addWidget(competitorIcons(shown, chip, name));
        chip->setToolTip(QStringLiteral("%1 watched competitor%2 support ").arg(all.size()).arg(all.size() == 1 ? "" : "s") +
                         name + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    } else {
        chip->setToolTip(QStringLiteral("Show ") + name + QStringLiteral(" translation"));
    }
    chip->setAccessibleName(name);
    // Kept out of sight until showChips() has placed it.
    chip->hide();
    return PooledChip{chip, label, look};
}

void TranslateStep::showStatus()
{
    const LocalizationStore &store = m_modal.store();
    const auto &metrics = Theme::metrics();
    auto *row = static_cast<QHBoxLayout *>(m_status->layout());
    // Belongs to the selected language only, so selecting another one can change which kind of
    // line shows.
    const std::optional<QString> failure = Rules::languageFailure(store, m_modal.selectedLocale());
    const QStringList pending = Rules::pendingLanguages(store);
    // Only a first load hides the line; a reload with rows already present keeps it.
    const bool hidden = store.loading() && store.rows().empty();
    const int finished = Rules::finishedCount(store);
    const int total = int(store.run().size());
    enum class Kind { Hidden, Running, Ready, Create, Connect };
    // Tested in order. A run in progress wins over a missing AI connection, so Stop stays within
    // reach. Create needs pending languages, and gives way to Ready when the selected language
    // failed for want of a connection, as the failure panel then offers the settings button
    // instead.
    const Kind kind = hidden            ? Kind::Hidden
                      : store.running() ? Kind::Running
                      : !m_modal.aiReady()
                          ? Kind::Connect
                          : (pending.isEmpty() || (failure && needsConnection(*failure)) ? Kind::Ready : Kind::Create);
    const bool hasTranslations = Rules::hasTranslations(store);
    // Counted only where it is shown. For the other kinds it stays 0, so a change in the count
    // does not rebuild a line that does not mention it.
    const int ready = kind == Kind::Ready ? LocalizeSummary::of(store).readyCount : 0;
    // What the line shows: it is made again only when this changed. The bar takes the theme's colours when made.
    const QString key = QStringList{QString::number(int(kind)), QString::number(finished), QString::number(total),
                                    QString::number(pending.size()), QString::number(hasTranslations),
                                    QString::number(ready), Theme::shared().color(Theme::track).name(),
                                    Theme::shared().color(Theme::accent).name()}
                            .join(u',');
    if (key != m_statusKey) {
        m_statusKey = key;
        ViewParts::clearLater(row);
        // Both buttons were in the row just cleared. Only the case that applies sets one again,
        // and the code after the switch relies on null meaning that there is no create button.
        m_create = m_stop = nullptr;
        m_statusText.clear();
        m_status->setVisible(kind != Kind::Hidden);
        switch (kind) {
        case Kind::Hidden:
            break;
        case Kind::Running: {
            auto *column = new QVBoxLayout;
            column->setSpacing(metrics.spacing.m);
            auto *top = new QHBoxLayout;
            m_statusText = QStringLiteral("Creating translations · %1 of %2 finished").arg(finished).arg(total);
            top->addWidget(text(m_statusText, TextRole::body, Theme::foreground, m_status, QFont::Medium));
            top->addStretch(1);
            m_stop = new HButton(QStringLiteral("Stop"), HButton::Kind::Secondary, m_status);
            connect(m_stop, &QAbstractButton::clicked, this, [this] { m_modal.store().cancel(); });
            top->addWidget(m_stop);
            column->addLayout(top);
            auto *bar = new QProgressBar(m_status);
            // A range of 0 to 0 would make Qt draw a moving busy bar, so the top is at least 1.
            bar->setRange(0, std::max(1, total));
            bar->setValue(finished);
            bar->setTextVisible(false);
            // The 3px radius in the style below is half of this height, which makes the ends fully
            // round; change the two together.
            bar->setFixedHeight(6);
            bar->setStyleSheet(
                QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                               "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                    .arg(Theme::shared().color(Theme::track).name(), Theme::shared().color(Theme::accent).name()));
            column->addWidget(bar);
            column->addWidget(
                text(QStringLiteral("Researching local keywords and drafting your text. Completed translations stay saved."),
                     TextRole::caption, Theme::secondary, m_status));
            row->addLayout(column, 1);
            break;
        }
        case Kind::Ready:
            // Can be empty, in which case the row holds nothing but the stretch.
            m_statusText = Rules::readyText(ready);
            if (!m_statusText.isEmpty())
                row->addWidget(text(m_statusText, TextRole::body, Theme::secondary, m_status));
            row->addStretch(1);
            break;
        case Kind::Create: {
            m_statusText = Rules::createLabel(int(pending.size()));
            // Stands out as the primary button only until there are translations to look at.
            m_create = new HButton(m_statusText, hasTranslations ? HButton::Kind::Secondary : HButton::Kind::Primary, m_status);
            connect(m_create, &QAbstractButton::clicked, this, [this] {
                // The pending languages are worked out again at the click, since the line is not
                // rebuilt when one language replaces another and the count stays the same.
                m_modal.store().start(m_modal.appID(), Rules::pendingLanguages(m_modal.store()));
            });
            row->addWidget(m_create);
            auto *note = text(QStringLiteral("Local keywords and listing text, ready for you to review."), TextRole::body,
                              Theme::secondary, m_status);
            note->setWordWrap(true);
            row->addWidget(note, 1);
            break;
        }
        case Kind::Connect: {
            m_statusText = QStringLiteral("Connect AI to create translations. Your saved drafts are still available.");
            auto *note = text(m_statusText, TextRole::body, Theme::secondary, m_status);
            note->setWordWrap(true);
            row->addWidget(note, 1);
            auto *open = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, m_status);
            connect(open, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
            row->addWidget(open);
            break;
        }
        }
    }
    // Outside the key test on purpose: neither the engine nor unsaved edits are in the key, so
    // this has to be set at each pass, also when the old button was kept.
    if (m_create)
        m_create->setEnabled(m_modal.hasEngine() && !store.hasUnsavedEdits());
}

// Settles first whether the editor may stay, then what a panel would show, then drops whatever no
// longer fits, and only then builds. An editor for the same language is refreshed in place instead
// of being replaced.
void TranslateStep::showReview()
{
    const LocalizationStore &store = m_modal.store();
    const QString selected = m_modal.selectedLocale();
    const LocDraftRow *row = store.row(selected);
    // Only these statuses have text to edit. A row with another status, "failed" for one, gets a
    // panel like a language without a row.
    const bool opensEditor = row && (row->status == QLatin1String("draft") || row->status == QLatin1String("staged") ||
                                     row->status == QLatin1String("rejected"));
    // A saved draft is not enough: during a first load or while the language is being created, the
    // skeleton takes the editor's place.
    const bool editor = opensEditor && !(store.loading() && store.rows().empty()) && !Rules::isWorking(store, selected);
    if (m_editor && (!editor || m_editor->locale() != selected))
        dropEditor();

    // What the panel shows, top to bottom; the panel is made again only when this changed.
    enum class Kind { None, Skeleton, Failure, Untranslated, Welcome };
    // The branches below run from the most pressing state down. None is left for the editor, and
    // for a reload with no language selected, when nothing is shown.
    Kind kind = Kind::None;
    QStringList texts;
    std::optional<QString> failure;
    if (store.loading() && store.rows().empty()) {
        kind = Kind::Skeleton;
        texts = {QStringLiteral("Loading saved translations")};
    } else if (Rules::isWorking(store, selected)) {
        // This branch covers waiting as well as running languages. at() throws for a missing
        // entry, so it depends on isWorking() being true only for languages in run().
        const bool queued = store.run().at(selected).kind == LocRunState::Kind::Queued;
        kind = Kind::Skeleton;
        texts = {(queued ? QStringLiteral("Waiting to create ") : QStringLiteral("Creating ")) + store.name(selected) +
                 QStringLiteral(" translation")};
    } else if (opensEditor) {
        kind = Kind::None;
    } else if (!selected.isEmpty()) {
        // panelContent() reads these by position: the name first, then the message, and for a
        // failure the detail third. Keep the order the same in both.
        texts = {store.name(selected)};
        failure = Rules::languageFailure(store, selected);
        if (failure) {
            kind = Kind::Failure;
            texts << QStringLiteral("This translation isn't ready yet.") << UserFacingError::fromRaw(*failure).message();
        } else {
            kind = Kind::Untranslated;
            // Without an AI connection there is no create button above: the way there is its set-up.
            texts << (m_modal.aiReady()
                          ? QStringLiteral("Not translated yet. Use Create translation above. Nothing changes on the App Store.")
                          : QStringLiteral("Not translated yet. Connect AI in Settings → AI to create this translation. "
                                           "Nothing changes on the App Store."));
        }
    } else if (!store.loading()) {
        kind = Kind::Welcome;
        texts = {QStringLiteral("Your app, in more languages")};
    }
    // Uses the same test as the status line, so the settings button appears here in the case where
    // Create is withheld there.
    const bool offersSettings = failure && needsConnection(*failure);
    // For an untranslated German the key would start "3|de-DE|0|German". The language code is part
    // of it because "Try again" is tied to the language it was made for.
    const QString key = QString::number(int(kind)) + u'|' + selected + u'|' + QString::number(offersSettings) + u'|' +
                        texts.join(QChar(0x1f));
    // After this, m_panel is null unless the standing panel already shows exactly these texts, so
    // the code below only has to test for null.
    if (kind == Kind::None || key != m_panelKey)
        dropPanel();
    m_panelTexts = texts;

    if (opensEditor && kind == Kind::None) {
        if (!m_editor) {
            // Either there was no editor or the one for another language was dropped above, so the
            // new one is for the selected language.
            m_editor = new TranslationEditor(m_modal, selected, m_reviewBox);
            m_review->addWidget(m_editor);
        } else {
            m_editor->refresh();
        }
        return;
    }
    if (kind == Kind::None)
        return;
    if (!m_panel) {
        m_panelKey = key;
        if (kind == Kind::Skeleton) {
            m_panel = TranslationEditor::skeleton(texts.first(), m_reviewBox);
        } else {
            m_panel = new Panel(std::nullopt, nullptr, false,
                                panelContent(selected, texts, kind == Kind::Failure, offersSettings), m_reviewBox);
        }
        m_review->addWidget(m_panel);
    }
    // Set only while a failure panel stands. These conditions are not in the key, so a kept panel
    // needs them applied again at each pass.
    if (m_tryAgain)
        m_tryAgain->setEnabled(m_modal.aiReady() && m_modal.hasEngine() && !store.running() && !store.loading() &&
                               !store.hasUnsavedEdits());
}
// Expects one text when no language is selected, at least two for an untranslated language and
// three for a failure. It also sets m_settings and m_tryAgain, so dropPanel() must have cleared
// the old ones before it runs.
QWidget *TranslateStep::panelContent(const QString &selected, const QStringList &texts, bool failed, bool offersSettings)
{
    const auto &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    // No selection means the welcome panel, whose only text is its title; reading texts[1] would
    // run past the end.
    if (selected.isEmpty()) {
        column->addWidget(new InlineEmpty(Icon::TextBubble, texts.first(),
                                          QStringLiteral("Pick a language above to check its translation."), Theme::accent,
                                          content));
        return content;
    }
    column->addWidget(text(texts[0], TextRole::headline, Theme::foreground, content, QFont::DemiBold));
    if (!failed) {
        auto *label = text(texts[1], TextRole::body, Theme::secondary, content);
        label->setWordWrap(true);
        column->addWidget(label);
        return content;
    }
    auto *heading = new QHBoxLayout;
    heading->setSpacing(metrics.spacing.s);
    heading->addWidget(new SymbolView(Icon::ExclamationmarkCircle, 14, Theme::warning, content));
    heading->addWidget(text(texts[1], TextRole::body, Theme::warning, content, QFont::Medium));
    heading->addStretch(1);
    column->addLayout(heading);
    auto *detail = text(texts[2], TextRole::body, Theme::secondary, content);
    detail->setWordWrap(true);
    // Lets the user select the error's text and copy it.
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(detail);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(metrics.spacing.m);
    // When this is false m_settings stays null, as dropPanel() left it.
    if (offersSettings) {
        m_settings = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, content);
        connect(m_settings, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
        actions->addWidget(m_settings);
    }
    m_tryAgain = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary, content);
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this, selected] {
        // Starts the captured language alone, unlike the create button, which starts all the
        // pending ones.
        m_modal.store().start(m_modal.appID(), QStringList{selected});
    });
    actions->addWidget(m_tryAgain);
    actions->addStretch(1);
    column->addLayout(actions);
    return content;
}

} // namespace Orvane
