/*
 * Builds the language picker of this step and redraws it from the modal's flow and store. Controls
 * and group boxes are made once in the constructor; after that a click or a keystroke changes the
 * flow and calls refresh(), which works out what to show, hands each group to showGroup() and ends
 * in one visibility pass. Rows are pooled by language code and moved between groups, so typing in
 * the search does not rebuild them. The flow holds the picks and the buttons only mirror them.
 */
#include "Localize/MarketsStep.h"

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
#include "Localize/MarketTag.h"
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

#include <algorithm>
#include <set>

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;
using namespace LocalizeStepParts;

// The constructor does not call refresh(): until the first call the groups, the show-more button
// and the no-match notice are hidden and the summary is blank.
MarketsStep::MarketsStep(LocalizeStepModal &modal, QWidget *parent) : LocalizeStep(modal, parent)
{
    const auto &metrics = Theme::metrics();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing.xl);
    m_controls = new QWidget(this);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(metrics.spacing.m);
    m_search = new HField(HFieldStyle{Icon::Magnifyingglass, true}, m_controls);
    m_search->setPlaceholderText(QStringLiteral("Search languages"));
    // Set before textChanged is connected below: restoring the last query must not start
    // refresh(), which needs the labels and group boxes still to be made.
    m_search->setText(modal.flow().marketQuery);
    m_pickAll = new HButton(QStringLiteral("Pick all suggested"), HButton::Kind::Secondary, m_controls);
    m_clear = new HButton(QStringLiteral("Clear"), HButton::Kind::Ghost, m_controls);
    controls->addWidget(m_search, 1);
    controls->addWidget(m_pickAll);
    controls->addWidget(m_clear);
    layout->addWidget(m_controls);
    m_summary = text({}, TextRole::footnote, Theme::muted, this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QVBoxLayout;
    m_list->setSpacing(metrics.spacing.xl);
    layout->addLayout(m_list);
    // Made once, in the order they show; each refresh picks which are visible.
    m_noMatch = new InlineEmpty(Icon::Magnifyingglass, QStringLiteral("No matching languages"),
                                QStringLiteral("Try a name like Spanish."), Theme::muted, this);
    m_noMatch->hide();
    m_list->addWidget(m_noMatch);
    for (GroupKind kind : {GroupKind::Results, GroupKind::Suggested, GroupKind::Live, GroupKind::More}) {
        // The button goes in just ahead of the More box, so the languages it opens appear where it
        // stood. The two are not shown together.
        if (kind == GroupKind::More) {
            m_showMore = new HButton(QString(), HButton::Kind::Ghost, this);
            m_showMore->hide();
            connect(m_showMore, &QAbstractButton::clicked, this, [this] {
                m_modal.flow().showAllLanguages = true;
                refresh();
            });
            m_list->addWidget(m_showMore, 0, Qt::AlignLeft);
        }
        // The kind's number is the index into the array of four boxes. A new kind needs a larger
        // array and a place in this loop, since refresh() uses each box without a null check.
        Group &group = m_groupBoxes[std::size_t(kind)];
        group.box = new QWidget(this);
        auto *column = new QVBoxLayout(group.box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.tight);
        group.title = text(QString(), TextRole::body, Theme::foreground, group.box, QFont::DemiBold);
        column->addWidget(group.title);
        group.note = text(QString(), TextRole::caption, Theme::muted, group.box);
        column->addWidget(group.note);
        column->addSpacing(Theme::metrics().spacing.l - 3);
        group.rows = new QVBoxLayout;
        group.rows->setContentsMargins(0, 0, 0, 0);
        group.rows->setSpacing(Theme::metrics().spacing.tight);
        column->addLayout(group.rows);
        group.box->hide();
        m_list->addWidget(group.box);
    }

    connect(m_search, &HField::textChanged, this, [this](const QString &query) {
        m_modal.flow().marketQuery = query;
        refresh();
    });
    // Adds to the picks and drops none; the set ignores codes it already has. Calling
    // picksChanged() after the loop means one save however many are suggested. The suggestions
    // come from the store, not from the rows on screen, so languages hidden by a search are picked
    // too.
    connect(m_pickAll, &QAbstractButton::clicked, this, [this] {
        for (const LocaleInfo &info : Rules::suggested(m_modal.store()))
            m_modal.flow().picked.insert(info.code);
        picksChanged();
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_modal.flow().picked.clear();
        picksChanged();
    });
}

// Looks in the rows of the latest refresh, not in the pool: a language that is filtered out or
// folded away gives null even if its button still exists.
QAbstractButton *MarketsStep::row(const QString &code) const
{
    const auto found = m_rows.find(code);
    return found == m_rows.end() ? nullptr : found->second;
}

QString MarketsStep::summaryText() const { return m_summary->text(); }

// isHidden() tells whether the button itself was hidden, so the answer does not depend on the
// window being on screen, as isVisible() would.
HButton *MarketsStep::showMoreButton() const { return m_showMore->isHidden() ? nullptr : m_showMore; }

// Flips the code in the flow's set. Qt has already flipped the button's own checked state when
// clicked arrives; the refresh then sets it again from the set, which keeps the two in step.
void MarketsStep::toggle(const QString &code)
{
    QSet<QString> &picked = m_modal.flow().picked;
    if (picked.contains(code))
        picked.remove(code);
    else
        picked.insert(code);
    picksChanged();
}

// Ticking, picking all and clearing all end here. Saving comes first because the summary that
// refresh() writes already says "saved".
void MarketsStep::picksChanged()
{
    m_modal.saveShortlist();
    refresh();
}

// Works in a fixed order: forget what the last run recorded, fill the groups to show, then call
// finish() once before returning. A new early return needs that call too, or widgets from the last
// run stay on screen.
void MarketsStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    LocalizeFlow &flow = m_modal.flow();
    m_rows.clear();
    m_groups.clear();
    for (Group &group : m_groupBoxes)
        group.used = false;
    std::set<QString> shownCodes;

    const std::vector<LocaleInfo> candidates = Rules::candidates(store);
    // The skeleton is for a load that has no locales yet; once the store has some, a reload does
    // not bring it back.
    const bool skeleton = store.loading() && store.locales().empty();
    m_controls->setVisible(!skeleton && !candidates.empty());
    m_summary->setVisible(!skeleton && !candidates.empty());
    // Leaves at most one of the four stand-alone widgets visible: `only`, or none when it is null.
    // The skeleton and the empty notice are made on first need, hence the null check. It must run
    // after showGroup(), which sets `used` and fills shownCodes; run earlier, it would hide the
    // very groups and rows being shown.
    const auto finish = [&](QWidget *only) {
        for (QWidget *one : {m_skeleton, m_nothing, m_noMatch, static_cast<QWidget *>(m_showMore)})
            if (one)
                one->setVisible(one == only);
        for (Group &group : m_groupBoxes)
            group.box->setVisible(group.used);
        // Rows not shown now stay for when they are again.
        for (auto &[code, row] : m_pool)
            if (!shownCodes.contains(code))
                row.button->hide();
    };
    if (skeleton) {
        if (!m_skeleton) {
            m_skeleton = new Panel(std::nullopt, nullptr, false,
                                   new SkeletonRows({6, false, 2, QStringLiteral("Loading languages")}), this);
            m_list->insertWidget(0, m_skeleton);
        }
        finish(m_skeleton);
        return;
    }
    if (candidates.empty()) {
        if (!m_nothing) {
            m_nothing = new QWidget(this);
            auto *column = new QVBoxLayout(m_nothing);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(Theme::metrics().spacing.l);
            column->addWidget(new InlineEmpty(Icon::Globe, QStringLiteral("No languages found"),
                                              QStringLiteral("Refresh to try again."), Theme::accent, m_nothing));
            // The press can come long after this block is built, so the ID is held by value and
            // the store by a pointer that turns null when the store is destroyed, in which case
            // the press does nothing.
            const std::int64_t appID = m_modal.appID();
            QPointer<LocalizationStore> target(&m_modal.store());
            auto *refreshButton = new AsyncButton(QStringLiteral("Refresh"), [target, appID]() -> QCoro::Task<> {
                if (!target)
                    co_return;
                const Completion<> loading = target->load(appID);
                co_await loading;
            }, HButton::Kind::Secondary, m_nothing);
            column->addWidget(refreshButton, 0, Qt::AlignLeft);
            // Goes below the skeleton if that was made, otherwise to the top; either way it stays
            // above the groups.
            m_list->insertWidget(m_skeleton ? 1 : 0, m_nothing);
        }
        finish(m_nothing);
        return;
    }

    const std::vector<LocaleInfo> suggested = Rules::suggested(store);
    m_pickAll->setEnabled(!suggested.empty());
    m_clear->setEnabled(!flow.picked.isEmpty());
    if (flow.picked.isEmpty()) {
        m_summary->setText(QStringLiteral("ⓘ  Tick the languages you want. Changes save automatically."));
        m_summary->setColor(Theme::muted);
    } else {
        m_summary->setText(QStringLiteral("✓  ") + QString::number(flow.picked.size()) + QStringLiteral(" picked: ") +
                           LocalizeSummary::names(store, Rules::sortedPicks(store, flow.picked)) +
                           QStringLiteral(" · saved"));
        m_summary->setColor(Theme::success);
    }

    // Any text, even a single space, counts as a query and replaces the usual groups with one
    // Results group.
    if (!flow.marketQuery.isEmpty()) {
        const std::vector<LocaleInfo> results = Rules::searchResults(store, flow.marketQuery);
        if (results.empty()) {
            finish(m_noMatch);
            return;
        }
        showGroup(GroupKind::Results, QStringLiteral("Results"), std::nullopt, results, shownCodes);
        finish(nullptr);
        return;
    }
    if (!suggested.empty())
        showGroup(GroupKind::Suggested, QStringLiteral("Suggested for ") + m_modal.appName(),
                  QStringLiteral("Big App Store markets you don't have yet."), suggested, shownCodes);
    const std::vector<LocaleInfo> live = Rules::alreadyLive(store);
    if (!live.empty())
        showGroup(GroupKind::Live, QStringLiteral("Already on your App Store page"),
                  QStringLiteral("Pick these to improve their local keywords."), live, shownCodes);
    const std::vector<LocaleInfo> others = Rules::otherLanguages(store);
    const bool otherPicked = std::any_of(others.begin(), others.end(), [&](const LocaleInfo &info) { return flow.picked.contains(info.code); });
    // The other languages stay folded only while nobody asked for them, there are suggestions to
    // show instead and none of them is picked. With 12 others and one of them ticked, all 12 show,
    // as folding would hide a tick; with no suggestions they show at once.
    if (!flow.showAllLanguages && !suggested.empty() && !otherPicked) {
        // Without this the button would offer "Show 0 more languages".
        if (others.empty()) {
            finish(nullptr);
            return;
        }
        m_showMore->setText(QStringLiteral("Show %1 more languages").arg(others.size()));
        finish(m_showMore);
        return;
    }
    if (!others.empty())
        showGroup(GroupKind::More, QStringLiteral("More languages"), std::nullopt, others, shownCodes);
    finish(nullptr);
}

// Refills one box and records its title and codes for groups(). Emptying the layout deletes only
// the layout items; the buttons live on in the pool. A language has a single button, so a code
// passed to two groups in one refresh would end up only in the later one.
void MarketsStep::showGroup(GroupKind kind, const QString &title, const std::optional<QString> &note,
                            const std::vector<LocaleInfo> &rows, std::set<QString> &shownCodes)
{
    Group &group = m_groupBoxes[std::size_t(kind)];
    group.used = true;
    group.title->setText(title);
    group.note->setText(note.value_or(QString()));
    group.note->setVisible(note.has_value());
    // The rows of the group in order: the kept row of each language, moved here if it was elsewhere.
    while (group.rows->count() > 0)
        delete group.rows->takeAt(0);
    QStringList codes;
    for (const LocaleInfo &info : rows) {
        QAbstractButton *button = marketRow(info);
        // Qt takes the button out of the layout it was in and makes it a child of this box, so a
        // language going from Suggested to Results keeps its button.
        group.rows->addWidget(button);
        // Needed for new and kept rows alike: makeRow() returns them hidden, and finish() hides
        // those left out of a refresh.
        button->show();
        shownCodes.insert(info.code);
        codes.append(info.code);
    }
    m_groups.emplace_back(title, codes);
}

// Finds or makes the language's button, then sets its tick. With the tick left out of the key,
// ticking changes only the mark and the checked state.
QAbstractButton *MarketsStep::marketRow(const LocaleInfo &info)
{
    const LocalizeFlow &flow = m_modal.flow();
    const bool picked = flow.picked.contains(info.code);
    std::vector<CompetitorLanguage> competitors = Rules::supporters(flow.competitorLanguages, info.code);
    // Trims only longer lists, since resizing a list of two to three would add a blank competitor.
    if (competitors.size() > 3)
        competitors.resize(3);
    // What the row shows but the tick: a row is made again only when one of these changed.
    QStringList look{info.name, LocalizeText::reachText(info), info.flags.join(u','), LocalizeText::statusLabel(info),
                     QString::number(Rules::isBigMarket(info)), QString::number(Rules::isLive(info))};
    for (const CompetitorLanguage &one : competitors)
        look.append(QString::number(one.id) + u':' + one.name + u':' + one.icon.value_or(QString()));
    // The separator keeps neighbouring parts apart: "ab", "c" and "a", "bc" would otherwise join
    // to the same key and keep an outdated row. Whatever makeRow() draws from its arguments has to
    // be in this key.
    const QString key = look.join(QChar(0x1f));

    auto found = m_pool.find(info.code);
    if (found != m_pool.end() && found->second.look != key) {
        found->second.button->hide();
        // Deleted later, not now: this can run inside the old button's own clicked signal, by way
        // of toggle() and refresh().
        found->second.button->deleteLater();
        m_pool.erase(found);
        found = m_pool.end();
    }
    if (found == m_pool.end())
        found = m_pool.emplace(info.code, makeRow(info, competitors, key)).first;
    PooledRow &row = found->second;
    // setChecked() does not emit clicked, so setting the tick here cannot call toggle() again.
    row.button->setChecked(picked);
    row.mark->setIcon(picked ? Icon::CheckmarkCircleFill : Icon::Circle);
    row.mark->setColor(picked ? Theme::accent : Theme::muted);
    m_rows[info.code] = row.button;
    return row.button;
}

// Lays out a row from left to right: mark, text column, competitor icons, status. The mark starts
// unticked and marketRow() sets the real state right after.
MarketsStep::PooledRow MarketsStep::makeRow(const LocaleInfo &info, const std::vector<CompetitorLanguage> &competitors,
                                            const QString &key)
{
    auto *button = new PlainRowButton(PlainRowButton::Look::MarketRow, this);
    // Copied for the click handler, because the row outlives the list that `info` refers to.
    const QString code = info.code;
    connect(button, &QAbstractButton::clicked, this, [this, code] { toggle(code); });
    QHBoxLayout *row = button->row();
    auto *mark = new SymbolView(Icon::Circle, 16, Theme::muted, button);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(Theme::metrics().spacing.tight);
    auto *title = new QHBoxLayout;
    title->setSpacing(Theme::metrics().spacing.s);
    title->addWidget(text(info.name, TextRole::body, Theme::foreground, button, QFont::DemiBold));
    if (Rules::isBigMarket(info)) {
        title->addWidget(new MarketTag(button));
    }
    title->addStretch(1);
    column->addLayout(title);
    auto *reach = text(LocalizeText::reachText(info), TextRole::caption, Theme::secondary, button);
    reach->setMaximumLines(1);
    column->addWidget(reach);
    if (!info.flags.isEmpty())
        column->addWidget(flagStrip(info, button));
    row->addLayout(column, 1);
    row->addSpacing(Theme::metrics().spacing.m);
    if (!competitors.empty()) {
        QStringList names;
        for (const CompetitorLanguage &one : competitors)
            names.append(one.name);
        QWidget *icons = competitorIcons(competitors, button);
        icons->setToolTip(QStringLiteral("Competitors in this language: ") + names.join(QStringLiteral(", ")));
        row->addWidget(icons);
    }
    auto *status = text(LocalizeText::statusLabel(info), TextRole::caption,
                        Rules::isLive(info) ? Theme::success : Theme::muted, button, QFont::Medium);
    // A fixed width lines the statuses up from row to row, whatever their text.
    status->setFixedWidth(110);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(status);
    button->setAccessibleName(info.name + QStringLiteral(", ") + LocalizeText::statusLabel(info));
    button->hide();
    return PooledRow{button, mark, key};
}

} // namespace Orvane
