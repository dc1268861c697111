#pragma once

#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/ComparisonSet.h"
#include "State/Models/SavedApp.h"
#include "EngineAPI/EngineCall.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The "Improve my ASO" research of one own app: the listing researched against its comparison
// set, per storefront, with progress and cancellation. A run pins the app, storefront and
// listing locale at its start, files what it learns under that storefront, and only the newest
// run of a storefront decides whether it is still loading. What a run found is kept on the
// state; the runs themselves (loading, error) belong to this object, one loader per storefront,
// so a store made anew never inherits a run nobody will finish. Main thread only.
class SuggestionsStore final : public QObject {
    Q_OBJECT

public:
    struct GapTerm {
        QString term;
        std::int64_t count = 0;
        bool operator==(const GapTerm &) const = default;
    };

    // What one storefront's research holds.
    struct Kept {
        ComparisonSet comparison;
        JSONValue::Array targeting;
        std::optional<JSONValue> targetingContext;
        QList<GapTerm> gaps;
        bool cancelled = false;
        QString progress = QStringLiteral("Reading listing and competitor evidence…");
        QString listingLocale;
        std::optional<QString> dataAsOf;
        std::optional<QString> researchedAt;
        std::optional<JSONValue> guidance;
        QString researchKey;
    };

    SuggestionsStore(AppState *state, SavedApp app, QObject *parent = nullptr);

    const SavedApp &app() const { return m_app; }
    AppState *state() const { return m_state; }
    QString storefront() const;
    const Kept &kept() const;
    const Kept &kept(const QString &storefront) const;
    // The research of the current storefront, or of `storefront`, is running.
    bool loading() const { return loading(storefront()); }
    bool loading(const QString &storefront) const;
    // Its newest run's failure, each one a new occurrence.
    std::optional<ScreenError> error() const { return error(storefront()); }
    std::optional<ScreenError> error(const QString &storefront) const;

    // The panel is shown, or its app, storefront or listing revision changed: researches unless
    // this revision's research is running or done.
    void autoStart();
    void setListingLocale(QString locale);
    void startResearch();
    void cancelResearch();

    // The guidance's links that may be opened: https only.
    static QList<QUrl> sourceLinks(const JSONValue &guidance);
    // The sentence on what the research compared with.
    static QString basisLine(const ComparisonSet &comparison);
    // Reads an answer into `kept`.
    static void store(Kept &kept, const JSONValue &answer);

signals:
    void changed();

private:
    struct Memory {
        std::map<std::pair<std::int64_t, QString>, Kept> research;
    };
    Kept &keptAt(const QString &storefront);
    ScreenLoader<QString> &researchAt(const QString &storefront);
    EngineRequests::SenderRef engine() const;
    // One run: the comparison set (handed to `gathered` as soon as it is known), the keyword
    // field, then the research itself.
    static QCoro::Task<JSONValue> research(QPointer<AppState> state, EngineRequests::SenderRef caller, std::int64_t appID,
                                           QString storefront, QString locale, QString keywordField,
                                           CancellationToken token, std::function<void(ComparisonSet)> gathered,
                                           EngineCall::Progress progress);

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    std::optional<EngineRequests::Sender> m_engine;
    SavedApp m_app;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    // Runs go on side by side in different storefronts.
    std::map<QString, std::unique_ptr<ScreenLoader<QString>>> m_research;
};

} // namespace Orvane
