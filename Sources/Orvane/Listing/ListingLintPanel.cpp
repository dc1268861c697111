#include "Listing/ListingLintPanel.h"

#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/HChip.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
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
    column->setSpacing(10);
    m_checkAgain = new AsyncButton(
        Icon::ArrowClockwise, [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (store) {
                QCoro::Task<> reloading = store->reload();
                co_await std::move(reloading);
            }
        },
        HButton::Kind::Icon, this);
    m_checkAgain->setControlSize(ControlSize::Small);
    m_checkAgain->setToolTip(QStringLiteral("Check again"));
    m_checkAgain->setAccessibleName(QStringLiteral("Check again"));
    m_panel = new Panel(QStringLiteral("Listing check"), m_checkAgain, false, m_body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    connect(m_store, &ListingCheckStore::changed, this, &ListingLintPanel::render);
    render();
}

void ListingLintPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->refresh();
}

void ListingLintPanel::tapLevel(std::optional<ListingLint::Level> level)
{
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

void ListingLintPanel::render()
{
    ListingViews::clear(m_body);
    m_chips.clear();
    m_rows.clear();
    m_fields = nullptr;
    m_skippedToggle = nullptr;
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());

    if (m_store->error()) {
        m_banner.post(m_store->error()->text, m_store->error()->occurrence, [store = QPointer(m_store)] {
            if (store)
                Async::detach(store->reload());
        });
        return;
    }
    if (!m_store->result()) {
        column->addWidget(new SkeletonText(6, 10, m_body));
        return;
    }
    const ListingLint &result = *m_store->result();

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new LintScoreRing(result.score, 56, m_body));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(ListingLint::grade(result.score) + QStringLiteral(" · ") +
                                         QString::number(result.findings.size()) +
                                         QStringLiteral(" findings"),
                                     Fonts::system(14, QFont::DemiBold), Theme::foreground, m_body));
    auto *note = new ThemedLabel(result.scoreNote, Fonts::system(11), Theme::muted, m_body);
    note->setWordWrap(true);
    texts->addWidget(note);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    auto *all = new HChip(QStringLiteral("All ") + QString::number(result.findings.size()), {}, m_body);
    all->setSelected(!m_level);
    connect(all, &HChip::clicked, this, [this] { tapLevel(std::nullopt); });
    m_chips.append(all);
    filters->addWidget(all);
    for (ListingLint::Level level : ListingLint::allLevels()) {
        auto *chip = new HChip(levelTitle(level) + u' ' + QString::number(result.count(level)), {}, m_body);
        chip->setSelected(m_level == level);
        connect(chip, &HChip::clicked, this, [this, level] { tapLevel(level); });
        m_chips.append(chip);
        filters->addWidget(chip);
    }
    filters->addStretch(1);
    QList<HOption> options{{QStringLiteral("all"), QStringLiteral("All fields"), std::nullopt}};
    for (const QString &field : result.fields())
        options.append({field, ListingLint::fieldLabel(field), std::nullopt});
    m_fields = new HDropdown(QStringLiteral("Field"), options, QStringLiteral("Choose"),
                             std::nullopt, std::nullopt, false, m_body);
    m_fields->setControlSize(ControlSize::Small);
    m_fields->setSelection(m_field);
    connect(m_fields, &HDropdown::activated, this,
            [this](const QVariant &value) { setFieldFilter(value.toString()); });
    filters->addWidget(m_fields);
    column->addLayout(filters);

    const std::vector<ListingLint::Finding> shown = shownFindings(result, m_level, m_field);
    if (shown.empty()) {
        const bool filtered = !result.findings.empty();
        column->addWidget(new InlineEmpty(
            Icon::CheckmarkSeal,
            filtered ? QStringLiteral("Nothing matches these filters") : QStringLiteral("No issues found"),
            filtered ? QStringLiteral("Clear a filter to see the other findings.")
                     : QStringLiteral("Every rule Orvane checks passes."),
            Theme::success, m_body));
    } else {
        auto *list = new QVBoxLayout;
        list->setSpacing(4);
        for (size_t i = 0; i < shown.size(); ++i) {
            auto *row = new LintFindingRow(
                shown[i], false,
                [this](const ListingLint::Finding &finding) {
                    if (AppState *state = m_store->state(); state && m_store->result())
                        ListingLintLoader::fixWithAI(*state, m_store->app(), *m_store->result(), finding);
                },
                m_body);
            m_rows.append(row);
            list->addWidget(row);
            if (i + 1 < shown.size())
                list->addWidget(ListingViews::divider(m_body));
        }
        column->addLayout(list);
    }

    if (!result.skipped.empty()) {
        auto *toggle = new HButton(QStringLiteral("Not checked (") + QString::number(result.skipped.size()) +
                                       u')',
                                   HButton::Kind::Ghost, m_body);
        toggle->setControlSize(ControlSize::Small);
        toggle->setSymbol(m_showSkipped ? Icon::ChevronDown : Icon::ChevronRight);
        connect(toggle, &HButton::clicked, this, [this] { setShowSkipped(!m_showSkipped); });
        m_skippedToggle = toggle;
        column->addWidget(toggle, 0, Qt::AlignLeft);
        if (m_showSkipped) {
            for (const ListingLint::Skipped &skipped : result.skipped) {
                auto *line = new ThemedLabel(QStringLiteral("• ") + skipped.reason, Fonts::system(11),
                                             Theme::secondary, m_body);
                line->setWordWrap(true);
                column->addWidget(line);
            }
        }
    }
}

} // namespace Orvane
