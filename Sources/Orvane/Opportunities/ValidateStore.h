#pragma once

#include "AppWidgets/KeptRuns.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/OpportunitiesAPI.h"
#include "Rules/OpportunityInput.h"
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

    ValidateStore(AppState &state, QObject *parent = nullptr);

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
    // Research runs are never cancelled: kept with the tab's memory past the page, they go
    // through the state's own sender.
    EngineRequests::SenderRef m_engine;
    std::shared_ptr<Memory> m_memory;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
