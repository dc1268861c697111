#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;

namespace Orvane {

class AppState;
class HButton;
class ThemedLabel;

// The Keywords page header's controls while the Tracking tab is open: "Last checked …" and the
// "Track keywords" button, in one row when it fits, else the button above the label, both at
// the right.
class TrackingHeaderActions final : public QWidget {
    Q_OBJECT

public:
    TrackingHeaderActions(AppState &state, std::function<void()> onTrack, QWidget *parent = nullptr);

    // "Last checked " and the relative time against `now`; none without a check.
    static std::optional<QString> checkedText(const std::optional<QDateTime> &lastChecked, const QDateTime &now);

    void setLastChecked(std::optional<QDateTime> lastChecked);
    // Re-reads the selected app (the button's enabled state).
    void refresh();

    HButton *trackButton() const { return m_button; }
    // Hidden without a last check.
    QWidget *checkedLabel() const { return m_checked; }
    ThemedLabel *checkedText() const { return m_text; }
    bool isStacked() const { return m_stacked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool stacked);

    AppState &m_state;
    std::optional<QDateTime> m_lastChecked;
    QWidget *m_checked;
    ThemedLabel *m_text;
    HButton *m_button;
    QGridLayout *m_grid;
    bool m_stacked = false;
};

} // namespace Orvane
