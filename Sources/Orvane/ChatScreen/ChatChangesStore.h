#pragma once

#include "EngineAPI/ChangesAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "StagedChanges/StagedChange.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// The proposals the engine holds for the selected app (listing changes and review replies, the
// chat's among them), read on start, on request and whenever another app is selected. A failed
// read keeps the proposals of the last good one.
class ChatChangesStore final : public QObject {
    Q_OBJECT

public:
    static constexpr int limit = 100;

    explicit ChatChangesStore(AppState &state, QObject *parent = nullptr);

    static ChangesAPI::ListChangesRequest request(std::optional<std::int64_t> appID);

    const std::vector<StagedChange> &proposals() const { return m_proposals; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    // The list is known and holds nothing: the view says so.
    bool showsEmptyNote() const;

    // Reads now, and again whenever the selected app changes.
    void start();
    // Ends once the read has ended, whichever way.
    Completion<> load();

signals:
    void changed();
    // After each successful read, with what it found.
    void loaded(const std::vector<StagedChange> &proposals);

private:
    struct Key {
        std::optional<std::int64_t> appID;
        bool operator==(const Key &) const = default;
    };

    QPointer<AppState> m_state;
    // The changes' reads end with the store.
    EngineRequests::Sender m_engine;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader;
    std::vector<StagedChange> m_proposals;
    bool m_started = false;
    std::optional<std::int64_t> m_watchedApp;
};

} // namespace Orvane
