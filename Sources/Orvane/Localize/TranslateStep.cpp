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

TranslateStep::TranslateStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(Theme::metrics().spacing.xl);
    // The top is drawn afresh; the review area keeps its editor while the language stays.
    m_layout = new QVBoxLayout;
    m_layout->setSpacing(Theme::metrics().spacing.xl);
    outer->addLayout(m_layout);
    m_reviewBox = new QWidget(this);
    m_review = new QVBoxLayout(m_reviewBox);
    m_review->setContentsMargins(0, 0, 0, 0);
    m_review->setSpacing(0);
    outer->addWidget(m_reviewBox);
}

QAbstractButton *TranslateStep::chip(const QString &code) const
{
    const auto found = m_chipButtons.find(code);
    return found == m_chipButtons.end() ? nullptr : found->second;
}

QString TranslateStep::statusText() const { return m_statusText; }
QStringList TranslateStep::panelTexts() const { return m_panelTexts; }

void TranslateStep::dropEditor()
{
    // Later: the press that asked for another language may come from inside the editor.
    if (!m_editor)
        return;
    m_review->removeWidget(m_editor);
    m_editor->hide();
    m_editor->deleteLater();
    m_editor = nullptr;
}

void TranslateStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    const QStringList codes = m_modal.languageCodes();
    ViewParts::clearLater(m_layout);
    if (m_panel) {
        m_review->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_chipButtons.clear();
    m_create = m_stop = m_tryAgain = m_settings = nullptr;
    m_competitorNote = nullptr;
    m_statusText.clear();
    m_panelTexts.clear();

    if (codes.isEmpty() && !store.loading()) {
        dropEditor();
        m_reviewBox->hide();
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.l);
        column->addWidget(new InlineEmpty(Icon::TextBubble, QStringLiteral("No languages picked yet"),
                                          QStringLiteral("Pick the markets you want first."), Theme::accent, content));
        auto *find = new HButton(QStringLiteral("Find markets"), HButton::Kind::Primary, content);
        connect(find, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
        column->addWidget(find, 0, Qt::AlignLeft);
        m_panelTexts = {QStringLiteral("No languages picked yet")};
        m_layout->addWidget(new Panel(std::nullopt, nullptr, false, content, this));
        return;
    }
    m_reviewBox->show();
    buildChips();
    buildStatus();
    buildReview();
}

void TranslateStep::buildChips()
{
    const LocalizationStore &store = m_modal.store();
    const auto &metrics = Theme::metrics();
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    auto *chips = new QWidget(panel);
    auto *flow = new FlowLayout(8, false, chips);
    if (store.loading() && store.locales().empty()) {
        for (int i = 0; i < 3; ++i)
            flow->addWidget(new SkeletonBlock(110, 34, 10, chips));
        chips->setAccessibleName(QStringLiteral("Loading listing languages"));
    } else {
        const QString selected = m_modal.selectedLocale();
        for (const QString &code : m_modal.languageCodes()) {
            const LocDraftRow *row = store.row(code);
            const bool isSelected = selected == code;
            auto *chip = new PlainRowButton(PlainRowButton::Look::Chip, chips);
            chip->setChecked(isSelected);
            connect(chip, &QAbstractButton::clicked, this, [this, code] { m_modal.setSelectedLocale(code); });
            const QString name = store.name(code);
            chip->row()->addWidget(text(name, 13, Theme::foreground, chip, isSelected ? QFont::DemiBold : QFont::Normal));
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
            m_chipButtons[code] = chip;
            flow->addWidget(chip);
        }
        auto *change = new HButton(QStringLiteral("Change languages"), HButton::Kind::Ghost, chips);
        change->setSymbol(Icon::Plus);
        change->setEnabled(!store.running());
        connect(change, &QAbstractButton::clicked, this, [this] { m_modal.setSection(LocalizeSection::Markets); });
        flow->addWidget(change);
    }
    column->addWidget(chips);
    if (!m_modal.flow().competitorLanguages.empty()) {
        auto *note = new QWidget(panel);
        auto *noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(0, 0, 0, 0);
        noteRow->setSpacing(Theme::metrics().spacing.s);
        noteRow->addWidget(new SymbolView(Icon::Person2, 11, Theme::muted, note));
        noteRow->addWidget(text(QStringLiteral("Small icons: watched competitors that support that language."), 11,
                                Theme::muted, note));
        noteRow->addStretch(1);
        note->setToolTip(QStringLiteral("From each app's public supported-language list. A supported app language does not "
                                        "always mean a localized App Store listing."));
        m_competitorNote = note;
        column->addWidget(note);
    }
    m_status = new QWidget(panel);
    column->addWidget(m_status);
    m_layout->addWidget(panel);
}

void TranslateStep::buildStatus()
{
    const LocalizationStore &store = m_modal.store();
    const auto &metrics = Theme::metrics();
    auto *row = new QHBoxLayout(m_status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics.spacing.l);
    const std::optional<QString> failure = Rules::languageFailure(store, m_modal.selectedLocale());
    const QStringList pending = Rules::pendingLanguages(store);
    if (store.loading() && store.rows().empty()) {
        m_status->hide();
        return;
    }
    if (store.running()) {
        auto *column = new QVBoxLayout;
        column->setSpacing(metrics.spacing.m);
        auto *top = new QHBoxLayout;
        const int finished = Rules::finishedCount(store);
        const int total = int(store.run().size());
        m_statusText = QStringLiteral("Creating translations · %1 of %2 finished").arg(finished).arg(total);
        top->addWidget(text(m_statusText, 13, Theme::foreground, m_status, QFont::Medium));
        top->addStretch(1);
        m_stop = new HButton(QStringLiteral("Stop"), HButton::Kind::Secondary, m_status);
        connect(m_stop, &QAbstractButton::clicked, this, [this] { m_modal.store().cancel(); });
        top->addWidget(m_stop);
        column->addLayout(top);
        auto *bar = new QProgressBar(m_status);
        bar->setRange(0, std::max(1, total));
        bar->setValue(finished);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(Theme::shared().color(Theme::track).name(), Theme::shared().color(Theme::accent).name()));
        column->addWidget(bar);
        column->addWidget(text(QStringLiteral("Researching local keywords and drafting your text. Completed translations stay saved."),
                               11, Theme::secondary, m_status));
        row->addLayout(column, 1);
        return;
    }
    if (m_modal.aiReady()) {
        if (pending.isEmpty() || (failure && needsConnection(*failure))) {
            m_statusText = Rules::readyText(LocalizeSummary::of(store).readyCount);
            if (!m_statusText.isEmpty())
                row->addWidget(text(m_statusText, 13, Theme::secondary, m_status));
            row->addStretch(1);
            return;
        }
        m_statusText = Rules::createLabel(int(pending.size()));
        m_create = new HButton(m_statusText, Rules::hasTranslations(store) ? HButton::Kind::Secondary : HButton::Kind::Primary,
                               m_status);
        m_create->setEnabled(m_modal.hasEngine() && !store.hasUnsavedEdits());
        connect(m_create, &QAbstractButton::clicked, this, [this] {
            m_modal.store().start(m_modal.appID(), Rules::pendingLanguages(m_modal.store()));
        });
        row->addWidget(m_create);
        auto *note = text(QStringLiteral("Local keywords and listing text, ready for you to review."), 13, Theme::secondary, m_status);
        note->setWordWrap(true);
        row->addWidget(note, 1);
        return;
    }
    m_statusText = QStringLiteral("Connect AI to create translations. Your saved drafts are still available.");
    auto *note = text(m_statusText, 13, Theme::secondary, m_status);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    auto *open = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, m_status);
    connect(open, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
    row->addWidget(open);
}

void TranslateStep::buildReview()
{
    const LocalizationStore &store = m_modal.store();
    const QString selected = m_modal.selectedLocale();
    const LocDraftRow *row = store.row(selected);
    const auto skeleton = [&](const QString &label) {
        m_panelTexts = {label};
        m_panel = TranslationEditor::skeleton(label, m_reviewBox);
        m_review->addWidget(m_panel);
    };
    const bool opensEditor = row && (row->status == QLatin1String("draft") || row->status == QLatin1String("staged") ||
                                     row->status == QLatin1String("rejected"));
    const bool editor = opensEditor && !(store.loading() && store.rows().empty()) && !Rules::isWorking(store, selected);
    if (m_editor && (!editor || m_editor->locale() != selected))
        dropEditor();
    if (store.loading() && store.rows().empty())
        return skeleton(QStringLiteral("Loading saved translations"));
    if (Rules::isWorking(store, selected)) {
        const bool queued = store.run().at(selected).kind == LocRunState::Kind::Queued;
        return skeleton((queued ? QStringLiteral("Waiting to create ") : QStringLiteral("Creating ")) + store.name(selected) +
                        QStringLiteral(" translation"));
    }
    if (opensEditor) {
        if (!m_editor) {
            m_editor = new TranslationEditor(m_modal, selected, m_reviewBox);
            m_review->addWidget(m_editor);
        } else {
            m_editor->refresh();
        }
        return;
    }
    const auto &metrics = Theme::metrics();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics.spacing.l);
    if (!selected.isEmpty()) {
        column->addWidget(text(store.name(selected), metrics.font.headline, Theme::foreground, content, QFont::DemiBold));
        m_panelTexts.append(store.name(selected));
        const std::optional<QString> failure = Rules::languageFailure(store, selected);
        if (failure) {
            auto *heading = new QHBoxLayout;
            heading->setSpacing(metrics.spacing.s);
            heading->addWidget(new SymbolView(Icon::ExclamationmarkCircle, 14, Theme::warning, content));
            heading->addWidget(text(QStringLiteral("This translation isn't ready yet."), 13, Theme::warning, content, QFont::Medium));
            heading->addStretch(1);
            column->addLayout(heading);
            const QString message = UserFacingError::fromRaw(*failure).message();
            auto *detail = text(message, 13, Theme::secondary, content);
            detail->setWordWrap(true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(detail);
            m_panelTexts.append(QStringLiteral("This translation isn't ready yet."));
            m_panelTexts.append(message);
            auto *actions = new QHBoxLayout;
            actions->setSpacing(metrics.spacing.m);
            if (needsConnection(*failure)) {
                m_settings = new HButton(QStringLiteral("Open Settings → AI"), HButton::Kind::Primary, content);
                connect(m_settings, &QAbstractButton::clicked, this, [this] { m_modal.openAISettings(); });
                actions->addWidget(m_settings);
            }
            m_tryAgain = new HButton(QStringLiteral("Try again"), HButton::Kind::Secondary, content);
            m_tryAgain->setEnabled(m_modal.aiReady() && m_modal.hasEngine() && !store.running() && !store.loading() &&
                                   !store.hasUnsavedEdits());
            connect(m_tryAgain, &QAbstractButton::clicked, this, [this, selected] {
                m_modal.store().start(m_modal.appID(), QStringList{selected});
            });
            actions->addWidget(m_tryAgain);
            actions->addStretch(1);
            column->addLayout(actions);
        } else {
            const QString note = QStringLiteral("Not translated yet. Use Create translation above. Nothing changes on the App Store.");
            auto *label = text(note, 13, Theme::secondary, content);
            label->setWordWrap(true);
            column->addWidget(label);
            m_panelTexts.append(note);
        }
    } else if (!store.loading()) {
        column->addWidget(new InlineEmpty(Icon::TextBubble, QStringLiteral("Your app, in more languages"),
                                          QStringLiteral("Pick a language above to check its translation."), Theme::accent,
                                          content));
        m_panelTexts.append(QStringLiteral("Your app, in more languages"));
    } else {
        delete content;
        return;
    }
    m_panel = new Panel(std::nullopt, nullptr, false, content, m_reviewBox);
    m_review->addWidget(m_panel);
}

} // namespace Orvane
