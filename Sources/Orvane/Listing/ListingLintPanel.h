#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/RowStack.h"
#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Orvane {

class HButton;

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
    QList<LintFindingRow *> findingRows() const;
    // While the result has unchecked fields.
    QWidget *skippedToggle() const;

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
    // The score line and the filter row, made again only when the result's figures change.
    struct Head {
        std::int64_t score = 0;
        QString title;
        QString scoreNote;
        QList<QString> chipTitles;
        QStringList fields;
        bool operator==(const Head &) const = default;
    };
    QWidget *makeHead(const Head &head, QWidget *parent);
    void render();

    ListingCheckStore *m_store;
    ErrorBanner m_banner;
    Panel *m_panel;
    QWidget *m_body;
    AsyncButton *m_checkAgain;
    QList<HChip *> m_chips;
    HDropdown *m_fields = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_headHolder = nullptr;
    std::unique_ptr<RowStack<Head>> m_head;
    QWidget *m_nothingHolder = nullptr;
    // Whether "nothing matches" is for filters (or for a clean listing).
    std::unique_ptr<RowStack<bool>> m_nothing;
    QWidget *m_list = nullptr;
    std::unique_ptr<RowStack<ListingLint::Finding>> m_findings;
    HButton *m_skippedButton = nullptr;
    QWidget *m_skippedHolder = nullptr;
    std::unique_ptr<RowStack<ListingLint::Skipped>> m_skipped;
    std::optional<ListingLint::Level> m_level;
    QString m_field = QStringLiteral("all");
    bool m_showSkipped = false;
};

} // namespace Orvane
