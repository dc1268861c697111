#pragma once

#include "Competitors/CompetitorSort.h"
#include "Competitors/HeadToHead.h"
#include "Competitors/ScreenKey.h"
#include "State/AppState.h"
#include "EngineAPI/AppRow.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The "Compare" tab: the selected app and its tracked competitors of the storefront in one
// table, and the head-to-head against one of them or the median. Rows and error are kept per
// storefront, the sort and the rival choice for all of them. A load writes only while its
// storefront and app are still the state's.
class CompetitorCompareStore final : public QObject {
    Q_OBJECT

public:
    enum class Content { Loading, Empty, Table };

    // Kept by the state while the tab is away.
    struct Memory {
        MemoryByKey<QString, QList<AppRow>> rows;
        CompetitorSort sortOrder;
        std::int64_t rivalID = 0;
    };

    explicit CompetitorCompareStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    QList<AppRow> rows() const
    {
        return m_state ? m_memory->rows.value(m_state->navigation().storefront()) : QList<AppRow>();
    }
    QList<AppRow> sortedRows() const { return sortOrder().sorted(rows()); }
    CompetitorSort sortOrder() const { return m_memory->sortOrder; }
    void setSortOrder(CompetitorSort order);
    std::int64_t rivalID() const { return m_memory->rivalID; }
    void setRivalID(std::int64_t id);
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }

    Content content() const;
    // Present when an app is selected and its row loaded.
    std::optional<HeadToHead> headToHead() const;
    bool isSelectedApp(std::int64_t id) const;

    // Loads for the current storefront and app, and again whenever they change.
    void start();
    void reload();
    // The empty state's action: the page shows the watch list.
    void goToTracking();

signals:
    void changed();

private:
    void stateChanged();
    void beginLoad();
    void notify() { m_notifier.notify(); }
    static QCoro::Task<QList<AppRow>> loadRows(QPointer<AppState> state, ScreenKey key);

    QPointer<AppState> m_state;
    ChangeNotifier m_notifier;
    std::shared_ptr<Memory> m_memory;
    ScreenLoader<ScreenKey> m_loader{this, m_notifier};
    bool m_started = false;
};

} // namespace Orvane
