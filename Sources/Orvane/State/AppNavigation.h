#pragma once

#include "AI/ChatControlFeature.h"
#include "State/Route.h"
#include "Storage/UserDefaults.h"
#include "State/ChangeNotifier.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// Where one state is: its screen, the sheets and palette over it, the storefront, the guided
// tour, the settings anchor, and the requests screens hand each other. The route, the storefront
// and the text requests are kept in the state's suite. Emits `changed()` once per event-loop
// turn, only when a value differs; `storefrontChanged()` and `requestsChanged()` likewise for
// those alone, for the screens that read nothing else of it.
//
// Main thread only. Mirroring between the root and its current child is the owning state's
// rule; it hears every write through the hook it installs.
class AppNavigation final : public QObject {
    Q_OBJECT

public:
    // What a write touched; the owning state tells its own subscribers by these.
    enum class Field { Place, Route, ChatControls, DetailAppID, Storefront, Request };

    AppNavigation(QObject *parent, std::shared_ptr<UserDefaults> defaults);

    const std::optional<Route> &route() const { return m_route; }
    void setRoute(std::optional<Route> route);
    const std::optional<ChatControlFeature> &chatControls() const { return m_chatControls; }
    void setChatControls(std::optional<ChatControlFeature> feature);
    const std::optional<std::int64_t> &detailAppID() const { return m_detailAppID; }
    void setDetailAppID(std::optional<std::int64_t> id);
    bool addingApp() const { return m_addingApp; }
    void setAddingApp(bool adding);
    bool paletteVisible() const { return m_paletteVisible; }
    void setPaletteVisible(bool visible);
    const QString &storefront() const { return m_storefront; }
    void setStorefront(QString storefront);

    bool tourRequested() const { return m_tourRequested; }
    void setTourRequested(bool requested);
    bool appTourActive() const { return m_appTourActive; }
    void setAppTourActive(bool active);
    const std::optional<QString> &tourSection() const { return m_tourSection; }
    void setTourSection(std::optional<QString> section);
    const std::optional<QString> &settingsAnchor() const { return m_settingsAnchor; }
    void setSettingsAnchor(std::optional<QString> anchor);

    // Requests a screen takes up when shown: it reads one, clears it and acts on it. The text
    // requests and reviewsAppRequest are kept in the suite until cleared.
    const std::optional<QString> &discoverRequest() const { return m_discoverRequest; }
    void setDiscoverRequest(std::optional<QString> request);
    const std::optional<QString> &keywordRequest() const { return m_keywordRequest; }
    void setKeywordRequest(std::optional<QString> request);
    const std::optional<QString> &developerRequest() const { return m_developerRequest; }
    void setDeveloperRequest(std::optional<QString> request);
    const std::optional<QString> &validateRequest() const { return m_validateRequest; }
    void setValidateRequest(std::optional<QString> request);
    const std::optional<std::int64_t> &reviewsAppRequest() const { return m_reviewsAppRequest; }
    void setReviewsAppRequest(std::optional<std::int64_t> request);
    const std::optional<ListingImpactRequest> &listingImpactRequest() const
    {
        return m_listingImpactRequest;
    }
    void setListingImpactRequest(std::optional<ListingImpactRequest> request);
    const std::optional<QString> &integrationRequest() const { return m_integrationRequest; }
    void setIntegrationRequest(std::optional<QString> request);

    // Called after every write, whether or not the value differed.
    using Written = std::function<void(Field field, bool differed)>;
    void setWritten(Written written) { m_written = std::move(written); }

signals:
    void changed();
    void storefrontChanged();
    void requestsChanged();

private:
    // The owning state reads the stored values into these at creation, before anyone listens.
    friend class AppState;

    template <typename T> bool assign(T &member, T value);
    void wrote(Field field, bool differed);

    std::shared_ptr<UserDefaults> m_defaults;
    ChangeNotifier m_notifier;
    ChangeNotifier m_storefrontNotifier{this, [this] { emit storefrontChanged(); }};
    ChangeNotifier m_requestsNotifier{this, [this] { emit requestsChanged(); }};
    Written m_written;

    std::optional<Route> m_route;
    std::optional<ChatControlFeature> m_chatControls;
    std::optional<std::int64_t> m_detailAppID;
    bool m_addingApp = false;
    bool m_paletteVisible = false;
    QString m_storefront = QStringLiteral("US");
    bool m_tourRequested = false;
    bool m_appTourActive = false;
    std::optional<QString> m_tourSection;
    std::optional<QString> m_settingsAnchor;
    std::optional<QString> m_discoverRequest;
    std::optional<QString> m_keywordRequest;
    std::optional<QString> m_developerRequest;
    std::optional<QString> m_validateRequest;
    std::optional<std::int64_t> m_reviewsAppRequest;
    std::optional<ListingImpactRequest> m_listingImpactRequest;
    std::optional<QString> m_integrationRequest;
};

} // namespace Orvane
