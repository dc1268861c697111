#pragma once

#include "EngineAPI/KeywordsAPI.h"
#include "Kit/RowStack.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppNavigation;

// The apps the store returns for an analysed keyword, in the engine's order: position, app,
// how the keyword meets the title, rating and rating count. A double-click on a row opens the
// app's detail sheet.
class RankingAppsView final : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString position;
        QString name;
        std::optional<QString> developer;
        std::optional<QString> icon;
        QString titleMatch;
        QString rating;
        QString ratingCount;
        std::optional<std::int64_t> appID;
        bool operator==(const Row &) const = default;
    };

    struct Column {
        QString title;
        // None: all the width left.
        std::optional<int> width;
        Qt::Alignment alignment;
        QString tooltip;
    };

    static constexpr int rowLimit = 15;
    static constexpr int columnSpacing = 12;
    static constexpr int iconSize = 32;

    static const QList<Column> &columns();
    static Row row(const KeywordsAPI::RankedApp &app);
    // The first 15 apps of the analysis.
    static QList<Row> rows(const KeywordsAPI::KeywordAnalysis &analysis);
    static QString note();

    // A row opens its app's detail through `navigation`.
    explicit RankingAppsView(AppNavigation &navigation, QWidget *parent = nullptr);

    void setAnalysis(const KeywordsAPI::KeywordAnalysis &analysis);
    const QList<Row> &shownRows() const { return m_shown; }
    // The row widgets, in order; a double-click on one opens its app.
    QList<QWidget *> rowWidgets() const { return m_rows->widgets(); }

private:
    QWidget *makeRow(const Row &row, QWidget *parent) const;

    QPointer<AppNavigation> m_navigation;
    std::unique_ptr<RowStack<Row>> m_rows;
    QList<Row> m_shown;
};

} // namespace Orvane
