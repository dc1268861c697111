#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ResearchAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The rankings tab: one own app's saved chart positions by country, with tracked rivals.
class CountryRankingsStore final : public QObject {
    Q_OBJECT

public:
    enum class Status { Ranked, NotInChart, NotMeasured };
    struct Chart {
        QString key;
        QString title;
    };
    struct Memory {
        std::optional<std::int64_t> appID;
        QList<std::int64_t> competitorIDs;
        std::map<std::int64_t, QString> competitorNames;
        QSet<std::int64_t> selectedCompetitors;
        QString chart = QStringLiteral("top_free");
        QList<ResearchAPI::CountryRank> rows;
        KeptRuns<QString> runs;
    };

    static const QList<Chart> &charts();
    // Latitude and longitude of the countries that get a marker, by upper-case code.
    static const std::map<QString, QPointF> &coordinates();
    static Status status(const ResearchAPI::CountryRank &row);
    // "#3", "not in chart", "not measured".
    static QString statusWord(const ResearchAPI::CountryRank &row);
    static bool listsBefore(const ResearchAPI::CountryRank &a, const ResearchAPI::CountryRank &b);

    CountryRankingsStore(AppState &state, QObject *parent = nullptr);

    std::optional<std::int64_t> appID() const { return m_memory->appID; }
    void setAppID(std::optional<std::int64_t> id);
    QString chart() const { return m_memory->chart; }
    QString chartTitle() const;
    Completion<> setChart(const QString &key);
    const QList<std::int64_t> &competitorIDs() const { return m_memory->competitorIDs; }
    bool isSelected(std::int64_t id) const { return m_memory->selectedCompetitors.contains(id); }
    int selectedCount() const { return int(m_memory->selectedCompetitors.size()); }
    void toggleCompetitor(std::int64_t id);
    QString appName(std::int64_t id) const;
    const QList<ResearchAPI::CountryRank> &rows() const { return m_memory->rows; }
    QList<ResearchAPI::CountryRank> orderedRows() const;
    QList<ResearchAPI::CountryRank> pinnedRows() const;
    int measured() const;
    QString summary() const;
    bool loading() const;
    std::optional<ScreenError> error() const;

    Completion<> load();
    Completion<> loadCompetitors();

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
