#pragma once

#include "Kit/Exporter.h"
#include "Reviews/ReviewExplorer.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTableView;
class QVBoxLayout;

namespace Orvane {

class EmptyState;
class HButton;
class HField;
class HSegmented;
class MetricCard;
class Panel;
class ReplyDraftEditor;
class ReviewFilterProxy;
class ReviewTableModel;
class ReviewsStore;
class StatRow;
class ThemedLabel;

// The first tab of the Reviews page: four headline figures, the star breakdown and the common
// themes, the filter bar, the table of the reviews that pass, and the selected review with its
// reply draft. Everything follows the store; nothing here calls the engine.
class ReviewExplorerView final : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    ReviewExplorerView(ReviewsStore &store, Now now = {}, QWidget *parent = nullptr);
    ~ReviewExplorerView() override;

    void render();
    // Writes the rows that pass, in the table's order; the panels are the tests'.
    bool exportCSV(const Exporter::Panels &panels = Exporter::Panels::standard());

    const std::vector<MetricCard *> &metrics() const { return m_metrics; }
    const std::vector<StatRow *> &starRows() const { return m_starRows; }
    const std::vector<StatRow *> &themeRows() const { return m_themeRows; }
    QLabel *noThemes() const;
    QWidget *idStrip() const { return m_idStrip; }
    QLabel *idStripText() const;
    HSegmented *ratingControl() const { return m_rating; }
    HField *searchField() const { return m_search; }
    QTableView *table() const { return m_table; }
    ReviewFilterProxy *proxy() const { return m_proxy; }
    EmptyState *noMatch() const { return m_noMatch; }
    Panel *selectedPanel() const { return m_selected; }
    ReplyDraftEditor *draftEditor() const { return m_draft; }

private:
    void build();
    void renderStats();
    void renderSelected();
    void selectRow(const std::optional<QString> &id);

    QPointer<ReviewsStore> m_store;
    Now m_now;
    QVBoxLayout *m_column = nullptr;
    std::vector<MetricCard *> m_metrics;
    QWidget *m_starBody = nullptr;
    QWidget *m_themeBody = nullptr;
    QLabel *m_starTrailing = nullptr;
    QLabel *m_themeTrailing = nullptr;
    std::vector<StatRow *> m_starRows;
    std::vector<StatRow *> m_themeRows;
    ThemedLabel *m_noThemes = nullptr;
    QWidget *m_idStrip = nullptr;
    ThemedLabel *m_idText = nullptr;
    HSegmented *m_rating = nullptr;
    HField *m_search = nullptr;
    HButton *m_export = nullptr;
    ReviewTableModel *m_model = nullptr;
    ReviewFilterProxy *m_proxy = nullptr;
    QTableView *m_table = nullptr;
    EmptyState *m_noMatch = nullptr;
    QWidget *m_selectedHolder = nullptr;
    Panel *m_selected = nullptr;
    ReplyDraftEditor *m_draft = nullptr;
    QString m_selectedIdentity;
    QString m_statsIdentity;
    bool m_rendering = false;
};

} // namespace Orvane
