#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/OpportunitiesAPI.h"
#include "EngineAPI/ResearchAPI.h"
#include "Rules/OpportunityInput.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenMemory.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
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

    NicheStore(AppState &state, EngineCaller engine = {}, QObject *parent = nullptr);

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
    EngineRequests::Door m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

// The idea validation: a description or search terms scored out of 100, kept per storefront.
class ValidateStore final : public QObject {
    Q_OBJECT

public:
    struct Screen {
        QList<OpportunitiesAPI::IdeaResult> results;
        QStringList failed;
        QStringList searchTerms;
        std::optional<QString> clarification;
        // A refused input: shown like a failure, but nothing was sent.
        std::optional<QString> refused;
    };
    struct Memory {
        MemoryByKey<QString, Screen> screens;
        KeptRuns<QString> runs;
    };

    ValidateStore(AppState &state, EngineCaller engine = {}, QObject *parent = nullptr);

    QString seeds() const;
    void setSeeds(const QString &seeds);
    QString description() const;
    void setDescription(const QString &description);
    OpportunityInput::Kind inputKind() const;
    void setInputKind(OpportunityInput::Kind kind);
    QString inputText() const;
    bool canValidate() const;
    Screen screen() const;
    bool loading() const;
    std::optional<ScreenError> error() const;
    bool isSaved(const QString &keyword) const;
    void save(const OpportunitiesAPI::IdeaResult &result);
    static QString summary(const OpportunitiesAPI::IdeaResult &result);
    void openDetails(std::int64_t id);
    void editTerms();
    // A keyword handed over by another screen: taken once, then validated.
    void consume();
    // When the screen comes on: a long text typed as terms is offered again as a description.
    void appear();

    Completion<> run();

signals:
    void changed();
    // Terms the engine could not score.
    void couldNotScore(const QString &message);

private:
    QString storefront() const;
    void clearScreen();
    QPointer<AppState> m_state;
    EngineRequests::Door m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

// The store-app detail sheet of one app: its whole listing, loaded when shown and by retries.
class AppDetailStore final : public QObject {
    Q_OBJECT

public:
    struct Fact {
        QString label;
        QString value;
        bool operator==(const Fact &) const = default;
    };

    AppDetailStore(AppState &state, std::int64_t appID, EngineCaller engine = {}, QObject *parent = nullptr);

    std::int64_t appID() const { return m_appID; }
    const std::optional<ResearchAPI::Listing> &listing() const { return m_listing; }
    bool loading() const { return m_loader.loading(); }
    std::optional<ScreenError> error() const { return m_loader.error(); }
    QList<Fact> facts() const;
    // The store page link, only an https address on the App Store's own hosts.
    std::optional<QUrl> storeURL() const;
    static bool isStoreURL(const QUrl &url);

    Completion<> load();
    QCoro::Task<> trackCompetitor();
    QCoro::Task<> addMyApp();

signals:
    void changed();
    void toast(const QString &message, bool failed);

private:
    QPointer<AppState> m_state;
    std::int64_t m_appID;
    EngineRequests::Door m_engine;
    std::optional<ResearchAPI::Listing> m_listing;
    ChangeNotifier m_notifier;
    ScreenLoader<std::int64_t> m_loader{this, m_notifier};
};

} // namespace Orvane
