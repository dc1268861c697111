#pragma once

#include "Chat/ChatSuggestions.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// The empty chat's starter cards: the fixed ones for the selected app at once, then the ones
// made from its data, made again when the app, the storefront or the last sync changes. A build
// that answers after a newer one began, or after reset(), lands nowhere. `changed` is emitted at
// once whenever the starters change. Main thread only.
class ChatStartersStore final : public QObject {
    Q_OBJECT

public:
    explicit ChatStartersStore(AppState *state, QObject *parent = nullptr);

    const std::vector<ChatSuggestion> &starters() const { return m_starters; }
    // Starts over when the app, storefront or last sync differs from the one followed.
    void follow();
    // Forgets what was followed and drops a build under way: the next follow() starts over.
    void reset();

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        qint64 synced = 0;
        bool operator==(const Key &) const = default;
    };

    void show(std::vector<ChatSuggestion> starters);

    QPointer<AppState> m_state;
    // The tailored starters' reads end with the store.
    std::optional<EngineRequests::Sender> m_engine;
    std::optional<Key> m_followed;
    std::vector<ChatSuggestion> m_starters;
    // Its loading shows nowhere: the fixed starters stand in while it runs.
    ScreenLoader<Key> m_builds{this, [] {}};
};

} // namespace Orvane
