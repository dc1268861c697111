#pragma once

#include "State/ScreenLoader.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace Orvane {

// Tells the stores of a screen that its kept memory changed (a run ended after the screen
// that began it was rebuilt, say). Each store coalesces what it hears.
class KeptSignal final : public QObject {
    Q_OBJECT

signals:
    void changed();
};

// One loader per scope (a storefront), kept with a screen's memory so a run finishes into the
// storefront it began in even after the screen is gone. Within a scope a newer run drops the
// answer of the one before it; runs of different scopes go on side by side.
template <typename Key>
class KeptRuns final {
public:
    KeptRuns() = default;
    KeptRuns(const KeptRuns &) = delete;
    KeptRuns &operator=(const KeptRuns &) = delete;

    ScreenLoader<Key> &of(const QString &scope)
    {
        std::unique_ptr<ScreenLoader<Key>> &found = m_loaders[scope];
        if (!found)
            found = std::make_unique<ScreenLoader<Key>>(&signal, [this] { emit signal.changed(); });
        return *found;
    }
    bool loading(const QString &scope) const
    {
        const auto found = m_loaders.find(scope);
        return found != m_loaders.end() && found->second->loading();
    }
    std::optional<ScreenError> error(const QString &scope) const
    {
        const auto found = m_loaders.find(scope);
        return found == m_loaders.end() ? std::nullopt : found->second->error();
    }

    // Declared first: the loaders are bound to it and go before it.
    KeptSignal signal;

private:
    std::map<QString, std::unique_ptr<ScreenLoader<Key>>> m_loaders;
};

} // namespace Orvane
