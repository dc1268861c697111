#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/OpportunitiesAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The niche explorer: seeds grown into niches, kept per storefront.
class NicheStore final : public QObject {
    Q_OBJECT

public:
    struct Memory {
        int depth = 12;
        MemoryByKey<QString, QList<OpportunitiesAPI::Niche>> niches;
        KeptRuns<QStringList> runs;
    };

    NicheStore(AppState &state, QObject *parent = nullptr);

    QString seeds() const;
    void setSeeds(const QString &seeds);
    // Split at commas, each trimmed of spaces and tabs, empty ones dropped.
    QStringList parsed() const;
    int depth() const { return m_memory->depth; }
    void setDepth(int depth);
    QList<OpportunitiesAPI::Niche> niches() const;
    bool loading() const;
    std::optional<ScreenError> error() const;
    bool isSaved(const QString &keyword) const;
    void save(const OpportunitiesAPI::Niche &niche);
    static QString summary(const OpportunitiesAPI::Niche &niche);
    void openDetails(std::int64_t id);

    Completion<> run();

signals:
    void changed();

private:
    QString storefront() const;
    QPointer<AppState> m_state;
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
