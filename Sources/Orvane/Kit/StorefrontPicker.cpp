/*
 * Wraps a dropdown filled from the storefront table and translates between its variant values and
 * plain code strings. The picker keeps no copy of the choice: selection() and setSelection() go
 * straight to the dropdown.
 */
#include "Kit/StorefrontPicker.h"

#include "Kit/HDropdown.h"
#include "Support/Storefronts.h"

#include <QBoxLayout>

namespace Orvane {

QList<HOption> StorefrontPicker::options()
{
    QList<HOption> options;
    // The storefront's id is the option's value, so it is what selection() returns and activated()
    // carries.
    for (const Storefront &storefront : Storefronts::all())
        options.append({storefront.id, storefront.name, HOption::Icon::fromText(Storefronts::flag(storefront.id))});
    return options;
}

StorefrontPicker::StorefrontPicker(const QString &selection, QWidget *parent) : QWidget(parent)
{
    m_dropdown = new HDropdown(QString(), options(), QStringLiteral("Choose"), width, std::nullopt, false);
    m_dropdown->setControlSize(ControlSize::Small);
    m_dropdown->setToolTip(QStringLiteral("App Store storefront"));
    m_dropdown->setSelection(selection);
    connect(m_dropdown, &HDropdown::activated, this,
            [this](const QVariant &value) { emit activated(value.toString()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dropdown);
    // Fixed both ways, so a surrounding layout keeps the picker at the size its dropdown asks for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString StorefrontPicker::selection() const
{
    return m_dropdown->selection().toString();
}

void StorefrontPicker::setSelection(const QString &code)
{
    m_dropdown->setSelection(code);
}

} // namespace Orvane
