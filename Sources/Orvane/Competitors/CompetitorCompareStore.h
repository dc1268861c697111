#pragma once

#include "Competitors/CompetitorSort.h"
#include "Competitors/HeadToHead.h"
#include "Competitors/ScreenKey.h"
#include "State/Kept.h"
#include "EngineAPI/AppRow.h"
#include "Support/ChangeNotifier.h"
#include "Support/KeyedTask.h"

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

    explicit CompetitorCompareStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    QList<AppRow> rows() const { return m_rows.value(); }
    QList<AppRow> sortedRows() const { return sortOrder().sorted(rows()); }
    CompetitorSort sortOrder() const { return m_sortOrder.value(); }
    void setSortOrder(CompetitorSort order);
    std::int64_t rivalID() const { return m_rivalID.value(); }
    void setRivalID(std::int64_t id);
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error.value(); }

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
    bool isCurrent(const CancellationToken &token, const ScreenKey &key) const;
    void notify() { m_notifier.notify(); }
    static QCoro::Task<> runLoad(QPointer<CompetitorCompareStore> self, ScreenKey key,
                                 CancellationToken token);

    QPointer<AppState> m_state;
    ChangeNotifier m_notifier;
    Kept<QList<AppRow>> m_rows;
    Kept<CompetitorSort> m_sortOrder;
    Kept<std::int64_t> m_rivalID;
    Kept<std::optional<QString>> m_error;
    bool m_loading = false;
    bool m_started = false;
    KeyedTask<ScreenKey> m_loads{this};
};

} // namespace Orvane
