/*
 * Shows the alert threshold between a minus and a plus button and forwards their clicks to the
 * store. The buttons never touch the labels themselves: the store changes its value and emits
 * changed, and render() then copies that value to the hint, the label and the enabled states.
 * Showing the section, not building it, starts the store.
 */
#include "Competitors/CompetitorAlertsSection.h"

#include "Competitors/CompetitorAlertsStore.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingsSection.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace Orvane {

QString CompetitorAlertsSection::hintText(std::int64_t threshold)
{
    return QStringLiteral("Notify when a newly detected app scores %1 or more out of 100.").arg(threshold);
}

QString CompetitorAlertsSection::valueText(std::int64_t threshold)
{
    return QStringLiteral("Score %1+").arg(threshold);
}

CompetitorAlertsSection::CompetitorAlertsSection(AppState &state, std::optional<std::int64_t> preview,
                                                 QWidget *parent)
    : CompetitorAlertsSection(new CompetitorAlertsStore(state, preview), parent)
{
}

CompetitorAlertsSection::CompetitorAlertsSection(CompetitorAlertsStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    // The section takes ownership, also of a store passed in by the caller, so the store is
    // deleted with it.
    m_store->setParent(this);
    auto *control = new QWidget;
    auto *group = new QHBoxLayout(control);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(Theme::metrics().spacing.xs);
    m_minus = new HButton(Icon::Minus, HButton::Kind::Icon);
    m_minus->setToolTip(QStringLiteral("Alert on weaker matches too"));
    m_minus->setAccessibleName(m_minus->toolTip());
    m_value = new ThemedLabel(
        QString(), Fonts::system(Theme::metrics().font.footnote, QFont::Medium), Theme::foreground);
    m_value->setAlignment(Qt::AlignCenter);
    // Keeps the buttons from shifting as the text grows from "Score 5+" to "Score 100+".
    m_value->setMinimumWidth(70);
    m_plus = new HButton(Icon::Plus, HButton::Kind::Icon);
    m_plus->setToolTip(QStringLiteral("Alert only on stronger matches"));
    m_plus->setAccessibleName(m_plus->toolTip());
    group->addWidget(m_minus);
    group->addWidget(m_value);
    group->addWidget(m_plus);
    connect(m_minus, &QAbstractButton::clicked, m_store, &CompetitorAlertsStore::lower);
    connect(m_plus, &QAbstractButton::clicked, m_store, &CompetitorAlertsStore::raise);

    m_section = new SettingsSection(QStringLiteral("Alerts"));
    m_row = new SettingRow(QStringLiteral("New competitor alerts"), hintText(m_store->threshold()), control,
                           Theme::secondary, false);
    m_section->addRow(m_row);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);
    outer->addStretch();

    connect(m_store, &CompetitorStore::changed, this, &CompetitorAlertsSection::render);
    // The value label was created empty, so the first render fills it without waiting for a
    // signal.
    render();
}

void CompetitorAlertsSection::render()
{
    const std::int64_t threshold = m_store->threshold();
    m_row->setHint(hintText(threshold));
    m_value->setText(valueText(threshold));
    // At 5 the minus button is off and at 100 the plus button, the same limits at which the store
    // clamps its steps.
    m_minus->setEnabled(CompetitorAlertsStore::canLower(threshold));
    m_plus->setEnabled(CompetitorAlertsStore::canRaise(threshold));
}

void CompetitorAlertsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not start the store again.
    if (!event->spontaneous())
        m_store->start();
}

} // namespace Orvane
