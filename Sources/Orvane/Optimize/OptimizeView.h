#pragma once

#include "Optimize/MetadataSuggestionsPanel.h"
#include "Optimize/PortfolioAuditPanel.h"
#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

namespace Orvane {

class AppState;
class MetadataSuggestionsPanel;
class PortfolioAuditPanel;

// The optimisation screen of the selected own app: the portfolio audit, the search-metadata
// budget, the listing check, the suggestions research and the release panel in one scrolling
// column; without a selected app, the way to add one.
class OptimizeView final : public QWidget {
    Q_OBJECT

public:
    OptimizeView(AppState &state, ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);
    ~OptimizeView() override;

    PortfolioAuditPanel *audit() const { return m_audit; }
    MetadataSuggestionsPanel *suggestions() const { return m_suggestions; }

private:
    void rebuild();

    QPointer<AppState> m_state;
    ErrorToastCenter &m_toasts;
    QWidget *m_body = nullptr;
    std::optional<std::int64_t> m_builtFor;
    bool m_built = false;
    QPointer<PortfolioAuditPanel> m_audit;
    QPointer<MetadataSuggestionsPanel> m_suggestions;
};

} // namespace Orvane
