#pragma once

#include "Kit/HOption.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace Orvane {

class HDropdown;

// The App Store storefront choice: a searchable dropdown of every storefront with its flag.
// The caller owns the choice: `activated` reports the code picked (already shown) and
// setSelection() shows a code; a code the table lacks (a lower-case one, say) shows "Choose".
class StorefrontPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 190;

    // One per storefront in the table's order: its code, its name and its flag.
    static QList<HOption> options();

    explicit StorefrontPicker(const QString &selection, QWidget *parent = nullptr);

    QString selection() const;
    void setSelection(const QString &code);
    HDropdown *dropdown() const { return m_dropdown; }

signals:
    void activated(const QString &code);

private:
    HDropdown *m_dropdown;
};

} // namespace Orvane
