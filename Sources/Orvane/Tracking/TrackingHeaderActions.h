#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;

namespace Orvane {

class AppState;
class ErrorToastCenter;
class HButton;
class ThemedLabel;
class TrackKeywordsSheet;

// The Keywords page header's controls while the Tracking tab is open: "Last checked …" and the
// "Track keywords" button, in one row when it fits, else the button above the label, both at
// the right. The button opens the add-keywords sheet for the selected app; the tab follows the
// change of the watch list the sheet makes.
class TrackingHeaderActions final : public QWidget {
    Q_OBJECT

public:
    // The sheet's failures are toasts of `toasts`.
    TrackingHeaderActions(AppState &state, ErrorToastCenter &toasts, QWidget *parent = nullptr);
    ~TrackingHeaderActions() override;

    // "Last checked " and the relative time against `now`; none without a check.
    static std::optional<QString> checkedText(const std::optional<QDateTime> &lastChecked, const QDateTime &now);

    void setLastChecked(std::optional<QDateTime> lastChecked);
    // Re-reads the selected app (the button's enabled state).
    void refresh();
    // Opens the add-keywords sheet for the selected app; none without one.
    TrackKeywordsSheet *openSheet();
    // The sheet open now, if any.
    TrackKeywordsSheet *sheet() const;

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
    ErrorToastCenter &m_toasts;
    QPointer<TrackKeywordsSheet> m_sheet;
    std::optional<QDateTime> m_lastChecked;
    QWidget *m_checked;
    ThemedLabel *m_text;
    HButton *m_button;
    QGridLayout *m_grid;
    bool m_stacked = false;
};

} // namespace Orvane
