#pragma once

#include "EngineAPI/EngineCall.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace Orvane {

// The run a history sheet shows in place: read in full from the engine when picked. A failed
// or unknown pick keeps the run shown before it and says why. Emits `changed()` once per turn.
// Main thread only.
class RunDetailStore final : public QObject {
    Q_OBJECT

public:
    // Its reads go through the page's sender, `engine`, and end with that page at the latest.
    explicit RunDetailStore(EngineRequests::SenderRef engine, QObject *parent = nullptr);

    const std::optional<JSONValue> &run() const { return m_run; }
    // The run being read, while it is.
    std::optional<QString> loadingID() const;
    std::optional<QString> error() const { return errorText(m_loader.error()); }

    // Reads `runID`, ending the read before it; ends once it has ended, whichever way.
    Completion<> open(QString runID);
    // Back to no run: a read under way is dropped, the failure forgotten.
    void close();

signals:
    void changed();

private:
    struct Key {
        QString runID;
        bool operator==(const Key &) const = default;
    };

    EngineRequests::SenderRef m_engine;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader;
    std::optional<JSONValue> m_run;
};

} // namespace Orvane
