#pragma once

#include "Kit/HButton.h"

#include <functional>

namespace Orvane {

// The small button standing in a related-search row for a keyword already tracked: "Tracked"
// at rest, "Untrack" under the pointer while it can be clicked, "Removing…" while its keyword
// is being untracked. A disabled toggle never offers "Untrack".
class TrackedToggle final : public HButton {
    Q_OBJECT

public:
    struct Look {
        QString title;
        std::optional<Icon> symbol;
        ColorPair color;
        bool operator==(const Look &) const = default;
    };

    static Look look(bool busy, bool hover, bool enabled);

    TrackedToggle(bool busy, std::function<void()> action, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isPointerOver() const { return m_pointerOver; }
    Look currentLook() const { return look(m_busy, m_pointerOver, isEnabled()); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void apply();

    bool m_busy;
    bool m_pointerOver = false;
    std::function<void()> m_action;
};

} // namespace Orvane
