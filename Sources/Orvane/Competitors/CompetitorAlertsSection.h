#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

namespace Orvane {

class AppState;
class CompetitorAlertsStore;
class HButton;
class SettingRow;
class SettingsSection;

// The settings screen's "Alerts" section: the threat score from which a newly found app raises
// a new-competitor alert, stepped by 5 between 5 and 100 and written to the engine at once.
class CompetitorAlertsSection final : public QWidget {
    Q_OBJECT

public:
    static QString hintText(std::int64_t threshold);
    static QString valueText(std::int64_t threshold);

    // `preview` shows a fixed value without the engine (screen captures).
    CompetitorAlertsSection(AppState &state, std::optional<std::int64_t> preview = std::nullopt,
                            QWidget *parent = nullptr);
    // Over a store of the caller's (tests hand it one with a stand-in engine).
    explicit CompetitorAlertsSection(CompetitorAlertsStore *store, QWidget *parent = nullptr);

    CompetitorAlertsStore *store() const { return m_store; }
    SettingsSection *section() const { return m_section; }
    SettingRow *row() const { return m_row; }
    HButton *minusButton() const { return m_minus; }
    HButton *plusButton() const { return m_plus; }
    QLabel *valueLabel() const { return m_value; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    CompetitorAlertsStore *m_store;
    SettingsSection *m_section;
    SettingRow *m_row;
    HButton *m_minus;
    HButton *m_plus;
    QLabel *m_value;
};

} // namespace Orvane
