#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

namespace Orvane {

class AsyncButton;
class HChip;
class HDropdown;
class LintFindingRow;
class Panel;

// The full listing check of the Optimize tab: score, level and field filters, every matching
// finding with its fix and "Fix with AI", and the rules that were not checked. The filters
// stay as the user set them across reloads.
class ListingLintPanel final : public QWidget {
    Q_OBJECT

public:
    // The findings that pass the filters, in the engine's order.
    static std::vector<ListingLint::Finding> shownFindings(const ListingLint &result,
                                                          std::optional<ListingLint::Level> level,
                                                          const QString &field);

    ListingLintPanel(AppState *state, SavedApp app, std::optional<ListingLint> preset = std::nullopt,
                     ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);

    ListingCheckStore &store() { return *m_store; }
    AsyncButton *checkAgainButton() const { return m_checkAgain; }
    const QList<HChip *> &levelChips() const { return m_chips; }
    HDropdown *fieldDropdown() const { return m_fields; }
    const QList<LintFindingRow *> &findingRows() const { return m_rows; }
    QWidget *skippedToggle() const { return m_skippedToggle; }

    const std::optional<ListingLint::Level> &levelFilter() const { return m_level; }
    // Tapping a level chip: that level, or all levels when it is already chosen.
    void tapLevel(std::optional<ListingLint::Level> level);
    const QString &fieldFilter() const { return m_field; }
    void setFieldFilter(const QString &field);
    bool showsSkipped() const { return m_showSkipped; }
    void setShowSkipped(bool show);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ListingCheckStore *m_store;
    ErrorBanner m_banner;
    Panel *m_panel;
    QWidget *m_body;
    AsyncButton *m_checkAgain;
    QList<HChip *> m_chips;
    HDropdown *m_fields = nullptr;
    QList<LintFindingRow *> m_rows;
    QWidget *m_skippedToggle = nullptr;
    std::optional<ListingLint::Level> m_level;
    QString m_field = QStringLiteral("all");
    bool m_showSkipped = false;
};

} // namespace Orvane
