#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ResearchAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The store-app detail sheet of one app: its whole listing, loaded when shown and by retries.
class AppDetailStore final : public QObject {
    Q_OBJECT

public:
    struct Fact {
        QString label;
        QString value;
        bool operator==(const Fact &) const = default;
    };

    AppDetailStore(AppState &state, std::int64_t appID, QObject *parent = nullptr);

    std::int64_t appID() const { return m_appID; }
    const std::optional<ResearchAPI::Listing> &listing() const { return m_listing; }
    bool loading() const { return m_loader.loading(); }
    std::optional<ScreenError> error() const { return m_loader.error(); }
    QList<Fact> facts() const;
    // The store page link, only an https address on the App Store's own hosts.
    std::optional<QUrl> storeURL() const;
    static bool isStoreURL(const QUrl &url);

    Completion<> load();
    Completion<> trackCompetitor();
    Completion<> addMyApp();

signals:
    void changed();
    void toast(const QString &message, bool failed);

private:
    QCoro::Task<> trackingCompetitor();
    QCoro::Task<> addingMyApp();

    QPointer<AppState> m_state;
    std::int64_t m_appID;
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::optional<ResearchAPI::Listing> m_listing;
    ChangeNotifier m_notifier;
    ScreenLoader<std::int64_t> m_loader{this, m_notifier};
};

} // namespace Orvane
