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

namespace Orvane {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;
namespace Rules = LocalizeFlowRules;
using namespace LocalizeStepParts;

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
    m_search->setText(modal.flow().marketQuery);
    m_pickAll = new HButton(QStringLiteral("Pick all suggested"), HButton::Kind::Secondary, m_controls);
    m_clear = new HButton(QStringLiteral("Clear"), HButton::Kind::Ghost, m_controls);
    controls->addWidget(m_search, 1);
    controls->addWidget(m_pickAll);
    controls->addWidget(m_clear);
    layout->addWidget(m_controls);
    m_summary = text({}, 12, Theme::muted, this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QVBoxLayout;
    m_list->setSpacing(metrics.spacing.xl);
    layout->addLayout(m_list);

    connect(m_search, &HField::textChanged, this, [this](const QString &query) {
        m_modal.flow().marketQuery = query;
        refresh();
    });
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

QAbstractButton *MarketsStep::row(const QString &code) const
{
    const auto found = m_rows.find(code);
    return found == m_rows.end() ? nullptr : found->second;
}

QString MarketsStep::summaryText() const { return m_summary->text(); }

void MarketsStep::toggle(const QString &code)
{
    QSet<QString> &picked = m_modal.flow().picked;
    if (picked.contains(code))
        picked.remove(code);
    else
        picked.insert(code);
    picksChanged();
}

void MarketsStep::picksChanged()
{
    m_modal.saveShortlist();
    refresh();
}

void MarketsStep::refresh()
{
    const LocalizationStore &store = m_modal.store();
    LocalizeFlow &flow = m_modal.flow();
    clear(m_list);
    m_rows.clear();
    m_groups.clear();
    m_showMore = nullptr;

    const std::vector<LocaleInfo> candidates = Rules::candidates(store);
    const bool skeleton = store.loading() && store.locales().empty();
    m_controls->setVisible(!skeleton && !candidates.empty());
    m_summary->setVisible(!skeleton && !candidates.empty());
    if (skeleton) {
        auto *panel = new Panel(std::nullopt, nullptr, false,
                                new SkeletonRows({6, false, 2, QStringLiteral("Loading languages")}), this);
        m_list->addWidget(panel);
        return;
    }
    if (candidates.empty()) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Theme::metrics().spacing.l);
        column->addWidget(new InlineEmpty(Icon::Globe, QStringLiteral("No languages found"),
                                          QStringLiteral("Refresh to try again."), Theme::accent, box));
        const std::int64_t appID = m_modal.appID();
        QPointer<LocalizationStore> target(&m_modal.store());
        auto *refreshButton = new AsyncButton(QStringLiteral("Refresh"), [target, appID]() -> QCoro::Task<> {
            if (!target)
                co_return;
            QCoro::Task<> loading = target->load(appID);
            co_await loading;
        }, HButton::Kind::Secondary, box);
        column->addWidget(refreshButton, 0, Qt::AlignLeft);
        m_list->addWidget(box);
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

    if (!flow.marketQuery.isEmpty()) {
        const std::vector<LocaleInfo> results = Rules::searchResults(store, flow.marketQuery);
        if (results.empty())
            m_list->addWidget(new InlineEmpty(Icon::Magnifyingglass, QStringLiteral("No matching languages"),
                                              QStringLiteral("Try a name like Spanish."), Theme::muted, this));
        else
            addGroup(QStringLiteral("Results"), std::nullopt, results);
        return;
    }
    if (!suggested.empty())
        addGroup(QStringLiteral("Suggested for ") + m_modal.appName(), QStringLiteral("Big App Store markets you don't have yet."),
                 suggested);
    const std::vector<LocaleInfo> live = Rules::alreadyLive(store);
    if (!live.empty())
        addGroup(QStringLiteral("Already on your App Store page"), QStringLiteral("Pick these to improve their local keywords."),
                 live);
    const std::vector<LocaleInfo> others = Rules::otherLanguages(store);
    const bool otherPicked = std::any_of(others.begin(), others.end(), [&](const LocaleInfo &info) { return flow.picked.contains(info.code); });
    if (!flow.showAllLanguages && !suggested.empty() && !otherPicked) {
        if (others.empty())
            return;
        m_showMore = new HButton(QStringLiteral("Show %1 more languages").arg(others.size()), HButton::Kind::Ghost, this);
        connect(m_showMore, &QAbstractButton::clicked, this, [this] {
            m_modal.flow().showAllLanguages = true;
            refresh();
        });
        m_list->addWidget(m_showMore, 0, Qt::AlignLeft);
    } else if (!others.empty()) {
        addGroup(QStringLiteral("More languages"), std::nullopt, others);
    }
}

void MarketsStep::addGroup(const QString &title, const std::optional<QString> &note, const std::vector<LocaleInfo> &rows)
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(text(title, 13, Theme::foreground, group, QFont::DemiBold));
    if (note)
        column->addWidget(text(*note, 11, Theme::muted, group));
    column->addSpacing(Theme::metrics().spacing.l - 3);
    QStringList codes;
    for (const LocaleInfo &info : rows) {
        column->addWidget(marketRow(info, group));
        codes.append(info.code);
    }
    m_groups.emplace_back(title, codes);
    m_list->addWidget(group);
}

QWidget *MarketsStep::marketRow(const LocaleInfo &info, QWidget *parent)
{
    const LocalizeFlow &flow = m_modal.flow();
    const bool picked = flow.picked.contains(info.code);
    auto *button = new PlainRowButton(PlainRowButton::Look::MarketRow, parent);
    button->setChecked(picked);
    const QString code = info.code;
    connect(button, &QAbstractButton::clicked, this, [this, code] { toggle(code); });
    QHBoxLayout *row = button->row();
    row->addWidget(new SymbolView(picked ? Icon::CheckmarkCircleFill : Icon::Circle, 16, picked ? Theme::accent : Theme::muted,
                                  button),
                   0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(text(info.name, 13, Theme::foreground, button, QFont::DemiBold));
    if (Rules::isBigMarket(info)) {
        title->addWidget(new MarketTag(button));
    }
    title->addStretch(1);
    column->addLayout(title);
    auto *reach = text(LocalizeText::reachText(info), 11, Theme::secondary, button);
    reach->setMaximumLines(1);
    column->addWidget(reach);
    if (!info.flags.isEmpty())
        column->addWidget(flagStrip(info, button));
    row->addLayout(column, 1);
    row->addSpacing(Theme::metrics().spacing.m);
    std::vector<CompetitorLanguage> competitors = Rules::supporters(flow.competitorLanguages, info.code);
    if (competitors.size() > 3)
        competitors.resize(3);
    if (!competitors.empty()) {
        QStringList names;
        for (const CompetitorLanguage &one : competitors)
            names.append(one.name);
        QWidget *icons = competitorIcons(competitors, button);
        icons->setToolTip(QStringLiteral("Competitors in this language: ") + names.join(QStringLiteral(", ")));
        row->addWidget(icons);
    }
    auto *status = text(LocalizeText::statusLabel(info), 11, Rules::isLive(info) ? Theme::success : Theme::muted, button,
                        QFont::Medium);
    status->setFixedWidth(110);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(status);
    button->setAccessibleName(info.name + QStringLiteral(", ") + LocalizeText::statusLabel(info));
    m_rows[info.code] = button;
    return button;
}

// MARK: Translate

} // namespace Orvane
