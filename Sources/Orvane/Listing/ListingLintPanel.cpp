/*
 * Shows the result of a listing check as a score, filter chips, a field dropdown, the matching
 * findings and a foldable list of skipped rules. The constructor builds the fixed frame once;
 * after that, store changes and filter setters lead to render(), which derives the whole display
 * from the store's error and result plus the level, field and fold state kept here. Row stacks
 * turn values into widgets through the factories given to them. The head's factory also records
 * the chips and dropdown that render() then marks as selected.
 */
#include "Listing/ListingLintPanel.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HChip.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "Listing/ListingLintLoader.h"
#include "Listing/ListingViews.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QFrame>

namespace Orvane {

namespace {

// Tip leaves the switch for the final return, so the function returns a title on every path while
// the switch still names each case.
QString levelTitle(ListingLint::Level level)
{
    switch (level) {
    case ListingLint::Level::Error:
        return QStringLiteral("Errors");
    case ListingLint::Level::Warning:
        return QStringLiteral("Warnings");
    case ListingLint::Level::Tip:
        break;
    }
    return QStringLiteral("Tips");
}

} // namespace

// A finding must pass both filters, and the result's order is kept. No level lets every level
// through, and the field "all" lets every field through. With Error/title, Error/keywords and
// Tip/title, choosing Error and "title" leaves one finding, while Error and "all" leaves two.
std::vector<ListingLint::Finding>
ListingLintPanel::shownFindings(const ListingLint &result, std::optional<ListingLint::Level> level,
                                const QString &field)
{
    std::vector<ListingLint::Finding> shown;
    for (const ListingLint::Finding &finding : result.findings) {
        if ((!level || *level == finding.level) &&
            (field == QLatin1String("all") || field == finding.field))
            shown.push_back(finding);
    }
    return shown;
}

ListingLintPanel::ListingLintPanel(AppState *state, SavedApp app, std::optional<ListingLint> preset,
                                   ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_store(new ListingCheckStore(state, std::move(app), ListingCheckStore::Reload::OnRevision,
                                    std::move(preset), this)),
      m_banner(toasts)
{
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.ml);
    // The action holds the store weakly and returns an already finished completion if the store is
    // gone.
    m_checkAgain = new AsyncButton(
        Icon::ArrowClockwise, [store = QPointer(m_store)] { return store ? store->reload() : Completion<>::done(); },
        HButton::Kind::Icon, this);
    m_checkAgain->setControlSize(ControlSize::Small);
    m_checkAgain->setToolTip(QStringLiteral("Check again"));
    m_checkAgain->setAccessibleName(QStringLiteral("Check again"));
    // Each holder is added to the column as it is made, so the order of these calls is the order
    // on screen. A holder can be hidden as a whole, whatever its stack contains.
    const auto holder = [this, column](int spacing) {
        auto *widget = new QWidget(m_body);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        column->addWidget(widget);
        return widget;
    };
    m_skeleton = new SkeletonText(6, 10, m_body);
    column->addWidget(m_skeleton);
    m_headHolder = holder(0);
    m_head = std::make_unique<RowStack<Head>>(
        static_cast<QVBoxLayout *>(m_headHolder->layout()),
        [this](const Head &head, QWidget *parent) { return makeHead(head, parent); });
    m_nothingHolder = holder(0);
    // The bool says why no finding is shown: true when the filters hide existing findings, false
    // when the result has none.
    m_nothing = std::make_unique<RowStack<bool>>(
        static_cast<QVBoxLayout *>(m_nothingHolder->layout()), [](const bool &filtered, QWidget *parent) -> QWidget * {
            return new InlineEmpty(
                Icon::CheckmarkSeal,
                filtered ? QStringLiteral("Nothing matches these filters") : QStringLiteral("No issues found"),
                filtered ? QStringLiteral("Clear a filter to see the other findings.")
                         : QStringLiteral("Every rule Orvane checks passes."),
                Theme::success, parent);
        });
    m_list = holder(4);
    m_findings = std::make_unique<RowStack<ListingLint::Finding>>(
        static_cast<QVBoxLayout *>(m_list->layout()),
        [this](const ListingLint::Finding &finding, QWidget *parent) -> QWidget * {
            return new LintFindingRow(
                finding, false,
                [this](const ListingLint::Finding &chosen) {
                    // State, app and result are read from the store at the click, not when the row
                    // was made. With no state or no result the click does nothing.
                    if (AppState *state = m_store->state(); state && m_store->result())
                        ListingLintLoader::fixWithAI(*state, m_store->app(), *m_store->result(), chosen);
                },
                parent);
        },
        [](QWidget *parent) -> QWidget * { return ListingViews::divider(parent); },
        RowStack<ListingLint::Finding>::Separators::Between);
    m_skippedButton = new HButton(QString(), HButton::Kind::Ghost, m_body);
    m_skippedButton->setControlSize(ControlSize::Small);
    connect(m_skippedButton, &HButton::clicked, this, [this] { setShowSkipped(!m_showSkipped); });
    column->addWidget(m_skippedButton, 0, Qt::AlignLeft);
    m_skippedHolder = holder(column->spacing());
    m_skipped = std::make_unique<RowStack<ListingLint::Skipped>>(
        static_cast<QVBoxLayout *>(m_skippedHolder->layout()),
        [](const ListingLint::Skipped &skipped, QWidget *parent) -> QWidget * {
            auto *line = new ThemedLabel(QStringLiteral("• ") + skipped.reason,
                                         Fonts::system(Theme::metrics().font.caption),
                                         Theme::secondary, parent);
            line->setWordWrap(true);
            return line;
        });

    m_panel = new Panel(QStringLiteral("Listing check"), m_checkAgain, false, m_body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    connect(m_store, &ListingCheckStore::changed, this, &ListingLintPanel::render);
    // The first render needs every widget and stack above to exist. It also shows a preset result
    // without waiting for a change signal.
    render();
}

void ListingLintPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->refresh();
}

void ListingLintPanel::tapLevel(std::optional<ListingLint::Level> level)
{
    // Tapping the selected level again clears it: Errors, then Errors, ends with no level filter.
    // The "All" chip passes no level, which clears the filter too.
    m_level = level && m_level == level ? std::nullopt : level;
    render();
}

void ListingLintPanel::setFieldFilter(const QString &field)
{
    if (field == m_field)
        return;
    m_field = field;
    render();
}

void ListingLintPanel::setShowSkipped(bool show)
{
    if (show == m_showSkipped)
        return;
    m_showSkipped = show;
    render();
}

// Tests isHidden(), the list's own flag, rather than isVisible(), which would also be false while
// the panel itself isn't on screen. The cast relies on the m_findings factory making
// LintFindingRow widgets, so changing that factory means changing this too.
QList<LintFindingRow *> ListingLintPanel::findingRows() const
{
    QList<LintFindingRow *> rows;
    if (m_list->isHidden())
        return rows;
    for (QWidget *widget : m_findings->widgets())
        rows.append(static_cast<LintFindingRow *>(widget));
    return rows;
}

// Null when render() has hidden the button; as in findingRows(), a panel not yet on screen doesn't
// count as hidden.
QWidget *ListingLintPanel::skippedToggle() const
{
    return m_skippedButton->isHidden() ? nullptr : m_skippedButton;
}

// Besides returning the block, this points m_chips and m_fields at the controls inside it. They
// are left without a selection here, because render() applies the current filters right after it
// sets the head.
QWidget *ListingLintPanel::makeHead(const Head &head, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<QVBoxLayout *>(m_body->layout())->spacing());

    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::metrics().spacing.l);
    top->addWidget(new LintScoreRing(head.score, 56, block));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xxs);
    texts->addWidget(new ThemedLabel(head.title,
                                     Fonts::system(Theme::metrics().font.callout, QFont::DemiBold),
                                     Theme::foreground, block));
    auto *note = new ThemedLabel(head.scoreNote, Fonts::system(Theme::metrics().font.caption),
                                 Theme::muted, block);
    note->setWordWrap(true);
    texts->addWidget(note);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(Theme::metrics().spacing.s);
    // The earlier entries belong to a previous head block, so they must go before the new chips
    // are added.
    m_chips.clear();
    const auto &levels = ListingLint::allLevels();
    for (int i = 0; i < head.chipTitles.size(); ++i) {
        auto *chip = new HChip(head.chipTitles[i], {}, block);
        // Chip 0 is "All" and has no level; chip i stands for levels[i - 1], so chip 2 maps to
        // levels[1]. The titles must therefore come in the order of allLevels(), with "All" in
        // front, as render() builds them.
        const std::optional<ListingLint::Level> level =
            i == 0 ? std::nullopt : std::optional(levels[std::size_t(i - 1)]);
        connect(chip, &HChip::clicked, this, [this, level] { tapLevel(level); });
        m_chips.append(chip);
        filters->addWidget(chip);
    }
    filters->addStretch(1);
    // The value "all" must match the one shownFindings() tests for, or the first option would
    // filter by a field of that name.
    QList<HOption> options{{QStringLiteral("all"), QStringLiteral("All fields"), std::nullopt}};
    for (const QString &field : head.fields)
        options.append({field, ListingLint::fieldLabel(field), std::nullopt});
    m_fields = new HDropdown(QStringLiteral("Field"), options, QStringLiteral("Choose"),
                             std::nullopt, std::nullopt, false, block);
    m_fields->setControlSize(ControlSize::Small);
    connect(m_fields, &HDropdown::activated, this,
            [this](const QVariant &value) { setFieldFilter(value.toString()); });
    filters->addWidget(m_fields);
    column->addLayout(filters);
    return block;
}

// Picks one of three displays: an error goes to the banner and leaves the body empty, no result
// yet shows the skeleton, and a result fills the stacks. It can run repeatedly for the same data,
// since filter taps and store changes both end here.
void ListingLintPanel::render()
{
    const bool failed = m_store->error().has_value();
    if (failed) {
        m_banner.post(m_store->error()->text, m_store->error()->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
    }
    const std::optional<ListingLint> &held = m_store->result();
    // An error takes precedence over a result the store still holds. The pointer looks into the
    // store's own value, so it is used within this call and not kept.
    const ListingLint *result = !failed && held ? &*held : nullptr;
    m_skeleton->setVisible(!failed && !held);

    // Holds one entry or none; setting the empty list leaves no head.
    QList<Head> head;
    if (result) {
        Head figures;
        figures.score = result->score;
        figures.title = ListingLint::grade(result->score) + QStringLiteral(" · ") +
                        QString::number(result->findings.size()) + QStringLiteral(" findings");
        figures.scoreNote = result->scoreNote;
        // Counts come from the whole result, not the filtered rows, so with 5 findings this chip
        // reads "All 5" even while a level is selected.
        figures.chipTitles.append(QStringLiteral("All ") + QString::number(result->findings.size()));
        for (ListingLint::Level level : ListingLint::allLevels())
            figures.chipTitles.append(levelTitle(level) + u' ' + QString::number(result->count(level)));
        figures.fields = result->fields();
        head.append(figures);
    }
    m_head->set(head);
    m_headHolder->setVisible(result != nullptr);
    if (!result) {
        // The chips and dropdown belonged to the head that was just taken away, so these pointers
        // must not outlive it.
        m_chips.clear();
        m_fields = nullptr;
    } else {
        const auto &levels = ListingLint::allLevels();
        // Uses the same index mapping as makeHead(): chip 0 is selected when no level is set, chip
        // i when the level is levels[i - 1].
        for (int i = 0; i < m_chips.size(); ++i)
            m_chips[i]->setSelected(i == 0 ? !m_level : m_level == levels[std::size_t(i - 1)]);
        m_fields->setSelection(m_field);
    }

    std::vector<ListingLint::Finding> shown;
    if (result)
        shown = shownFindings(*result, m_level, m_field);
    // Stays empty while findings are shown. With 4 findings and a filter that matches none, it
    // holds true and the text speaks of filters; with 0 findings, it holds false and the text says
    // no issues were found.
    QList<bool> nothing;
    if (result && shown.empty())
        nothing.append(!result->findings.empty());
    m_nothing->set(nothing);
    m_nothingHolder->setVisible(!nothing.isEmpty());
    m_findings->set(QList<ListingLint::Finding>(shown.begin(), shown.end()));
    m_list->setVisible(!shown.empty());

    // False without a result as well, which hides the button and empties the list below it.
    // m_showSkipped is left alone, so the fold state carries over to the next result with skipped
    // rules.
    const bool skipped = result && !result->skipped.empty();
    m_skippedButton->setVisible(skipped);
    if (skipped) {
        m_skippedButton->setText(QStringLiteral("Not checked (") + QString::number(result->skipped.size()) + u')');
        m_skippedButton->setSymbol(m_showSkipped ? Icon::ChevronDown : Icon::ChevronRight);
    }
    // Filled only when the list is unfolded; folding therefore empties the stack as well as hiding
    // its holder.
    QList<ListingLint::Skipped> lines;
    if (skipped && m_showSkipped)
        lines = QList<ListingLint::Skipped>(result->skipped.begin(), result->skipped.end());
    m_skipped->set(lines);
    m_skippedHolder->setVisible(!lines.isEmpty());
}

} // namespace Orvane
