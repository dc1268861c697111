/*
 * Shows the store's AI review as a list of suggested changes with a checkbox each, and lets the
 * user keep the current text or add the chosen changes to the draft. The choices live in the
 * store: a toggle is written there, and render() reads it back into the checkboxes. render()
 * rebuilds the list only when the review differs from the copy it last showed, while checkboxes
 * and buttons are brought up to date on each call with a review. The host has to call it after the
 * store changes, since the handlers here do not.
 */
#include "Listing/FixesPanel.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Panel.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingViews.h"
#include "Rules/BulkEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPainter>

namespace Orvane {

namespace {

const ThemeMetrics &metrics() { return Theme::metrics(); }

// A rounded box in the theme's colour of the moment, so it follows the appearance.
class FixBox final : public QWidget {
public:
    FixBox(bool suggested, QWidget *parent) : QWidget(parent), m_suggested(suggested) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(m_suggested ? Theme::accentSubtle : Theme::surfaceSecondary));
        painter.drawRoundedRect(rect(), Theme::metrics().radius.control, Theme::metrics().radius.control);
    }

private:
    bool m_suggested;
};

// One labelled text of a change: "Current" on the plain surface, "Suggested" on the accent.
QWidget *fixText(const QString &title, const QString &text, bool suggested, QWidget *parent)
{
    auto *box = new FixBox(suggested, parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(metrics().spacing.xl, metrics().spacing.xl, metrics().spacing.xl,
                               metrics().spacing.xl);
    column->setSpacing(metrics().spacing.m);
    column->addWidget(textLabel(title, TextRole::caption, Theme::muted, box, QFont::Medium, TextFlow::Wrap));
    ThemedLabel *body =
        textLabel(text.isEmpty() ? QStringLiteral("Empty") : text, TextRole::footnote,
                  text.isEmpty() ? Theme::muted : Theme::foreground, box, QFont::Normal, TextFlow::Wrap);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    // The two boxes of a change stand side by side at the same height, so the shorter text is held
    // at the top.
    column->addStretch(1);
    return box;
}

} // namespace

// The store is held by reference and must outlive the panel. The list starts empty and is filled
// by the render() at the end, which also hides the panel while there is no review.
FixesPanel::FixesPanel(ListingEditorStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("fixesPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics().spacing.xl);
    m_summary = textLabel({}, TextRole::body, Theme::foreground, body, QFont::Normal, TextFlow::Wrap);
    column->addWidget(m_summary);
    m_blocks = new QWidget(body);
    m_blockColumn = new QVBoxLayout(m_blocks);
    m_blockColumn->setContentsMargins(0, 0, 0, 0);
    m_blockColumn->setSpacing(metrics().spacing.xl);
    column->addWidget(m_blocks);

    m_actions = new QWidget(body);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_keep = new HButton(QStringLiteral("Keep current text"), HButton::Kind::Secondary, m_actions);
    connect(m_keep, &HButton::clicked, this, [this] { m_store.keepCurrentText(); });
    actions->addWidget(m_keep);
    actions->addStretch(1);
    // The lambda is not a coroutine itself; it passes on the store's task, which the button runs.
    m_save = new AsyncButton(
        QStringLiteral("Add selected to draft"), [this]() -> QCoro::Task<> { return m_store.saveFixes(); },
        AsyncButton::Kind::Primary, m_actions);
    m_save->setObjectName(QStringLiteral("saveFixes"));
    actions->addWidget(m_save);
    column->addWidget(m_actions);
    outer->addWidget(new Panel(QStringLiteral("AI review"), nullptr, false, body, this));
    render();
}

void FixesPanel::render()
{
    const std::optional<ListingOptimization::Review> &review = m_store.aiReview();
    setVisible(review.has_value());
    // m_shown is left as it is, so if an equal review comes back, the blocks already built are
    // used again.
    if (!review)
        return;
    // Rebuilding only for a different review keeps the checkboxes alive while the user toggles
    // them, and keeps any text selected in the boxes.
    if (m_shown != review) {
        m_shown = review;
        m_summary->setText(review->summary);
        // The blocks deleted below own these checkboxes, so the pointers are dropped first. The
        // list is then refilled in the order of the changes, which the index loop at the end
        // relies on.
        m_checks.clear();
        while (QLayoutItem *item = m_blockColumn->takeAt(0)) {
            // Deleting a layout item leaves its widget alive, so the widget is deleted as well.
            delete item->widget();
            delete item;
        }
        if (review->changes.empty()) {
            m_blockColumn->addWidget(textLabel(QStringLiteral("No changes suggested"), TextRole::body, Theme::success,
                                               m_blocks, QFont::Normal, TextFlow::Wrap));
        }
        bool first = true;
        for (const ListingOptimization::Change &change : review->changes) {
            // Dividers go between blocks only: three changes get two dividers.
            if (!first)
                m_blockColumn->addWidget(ListingViews::divider(m_blocks));
            first = false;
            auto *block = new QWidget(m_blocks);
            auto *blockColumn = new QVBoxLayout(block);
            blockColumn->setContentsMargins(0, 0, 0, 0);
            blockColumn->setSpacing(metrics().spacing.l);
            auto *check = new QCheckBox(ListingViews::fieldLabel(change.field), block);
            check->setFont(Fonts::system(metrics().font.body, QFont::DemiBold));
            // The handler keeps its own copy of the key, because the loop's reference must not be
            // used after the review is replaced.
            const QString field = change.field;
            connect(check, &QCheckBox::toggled, this, [this, field](bool on) { m_store.setFixAccepted(field, on); });
            m_checks.push_back(check);
            blockColumn->addWidget(check);
            blockColumn->addWidget(
                textLabel(change.reason, TextRole::footnote, Theme::secondary, block, QFont::Normal, TextFlow::Wrap));
            auto *texts = new QHBoxLayout;
            texts->setSpacing(metrics().spacing.xl);
            // The equal stretch of 1 gives both texts half the width, whatever their lengths.
            texts->addWidget(fixText(QStringLiteral("Current"), change.before, false, block), 1);
            texts->addWidget(fixText(QStringLiteral("Suggested"), change.after, true, block), 1);
            blockColumn->addLayout(texts);
            m_blockColumn->addWidget(block);
        }
        // Points the review left open follow the changes as bullets without a checkbox, so they
        // cannot be chosen for the draft.
        for (const QString &note : review->unresolved)
            m_blockColumn->addWidget(textLabel(QStringLiteral("\u2022 ") + note, TextRole::footnote, Theme::secondary,
                                               m_blocks, QFont::Normal, TextFlow::Wrap));
    }
    // Runs on each render, so a choice changed elsewhere in the store shows up here too. The index
    // pairs each checkbox with its change.
    for (std::size_t i = 0; i < m_checks.size() && i < review->changes.size(); ++i) {
        // Without the blocker, setChecked() would emit toggled and write the store's own state
        // back to it in the middle of a render.
        const QSignalBlocker blocker(m_checks[i]);
        m_checks[i]->setChecked(m_store.acceptedFixes().contains(review->changes[i].field));
    }
    // A review without changes offers nothing to decide, so both buttons go away.
    m_actions->setVisible(!review->changes.empty());
    // Saving needs at least one accepted change and a store that is neither running nor
    // generating.
    m_save->setEnabled(!m_store.acceptedFixes().empty() && !m_store.running() && !m_store.generating());
}

} // namespace Orvane
