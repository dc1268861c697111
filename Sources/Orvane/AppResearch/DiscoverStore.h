#pragma once

#include "AppWidgets/KeptRuns.h"
#include "Competitors/CompetitorSort.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The App Store search and the top charts: one store type in two modes, each with its own kept
// rows per storefront. A run writes into the storefront it began in; a newer run of the same
// mode and storefront drops the older one's answer.
class DiscoverStore final : public QObject {
    Q_OBJECT

public:
    enum class Mode { Search, Charts };
    enum class Content { Loading, NoApps, Nothing, SearchPrompt, Table };

    struct Chart {
        QString key;
        QString title;
    };
    static const QList<Chart> &charts();

    struct Screen {
        QList<AppRow> rows;
        std::optional<std::int64_t> selection;
        std::optional<QString> lastQuery;
    };
    struct Part {
        MemoryByKey<QString, Screen> screens;
        KeptRuns<QString> runs;
        CompetitorSort sortOrder{CompetitorSort::Column::Position, true};
        QString chart = QStringLiteral("top_free");
        // Adding an app as the user's own: each press runs, kept like the runs so it ends
        // (and reports a failure) even after the screen that began it is gone.
        ActionRunner adding{&runs.signal, ActionRunner::SecondPress::Alongside, [this] { emit runs.signal.changed(); }};
    };
    struct Memory {
        Part search;
        Part charts;
    };

    DiscoverStore(AppState &state, Mode mode, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString storefront() const;
    // "lastDiscoverQuery", shared by both modes.
    QString query() const;
    void setQuery(const QString &query);
    QString chart() const { return part().chart; }
    // Loads the chart chosen.
    void setChart(const QString &key);

    QList<AppRow> rows() const { return screen().rows; }
    QList<AppRow> sortedRows() const { return sortOrder().sorted(rows()); }
    CompetitorSort sortOrder() const { return part().sortOrder; }
    void setSortOrder(CompetitorSort order);
    std::optional<std::int64_t> selection() const { return screen().selection; }
    void setSelection(std::optional<std::int64_t> id);
    std::optional<QString> lastQuery() const { return screen().lastQuery; }
    bool loading() const;
    std::optional<ScreenError> error() const;
    Content content() const;
    // Search: the query is not blank and nothing runs.
    bool canSearch() const;
    QString footer() const;

    // One load of the current mode; resolves when it has ended. A query that is an app id or
    // store link opens its detail sheet instead.
    Completion<> run();
    // When the screen comes on: a pending search request, then the first load.
    void appear();
    void consumeRequest();
    void runIfEmpty();

    void openDetails(std::int64_t id);
    void trackCompetitor(std::int64_t id);
    Completion<> addMyApp(std::int64_t id);
    void seeDeveloperApps(std::int64_t id);

    // The table as CSV, in the order shown, and its suggested file name.
    QString csv() const;
    QString exportName() const;

signals:
    void changed();

private:
    Part &part() const;
    Screen screen() const;
    void stateChanged();

    QPointer<AppState> m_state;
    Mode m_mode;
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
