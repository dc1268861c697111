#pragma once

#include "Kit/Clock.h"
#include "Rules/ListingLint.h"
#include "State/AppState.h"
#include "State/Models/SavedApp.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The state of a full listing check on the health card or the checks panel: the last result,
// the last error, and the keyed reload (app, storefront and the last sync or the App Store
// Connect revision). A reload keeps the old result on screen until the new one arrives.
class ListingCheckStore final : public QObject {
    Q_OBJECT

public:
    // What besides app and storefront makes the check run again.
    enum class Reload { OnSync, OnRevision };

    ListingCheckStore(AppState *state, SavedApp app, Reload reload,
                      std::optional<ListingLint> preset = std::nullopt, QObject *parent = nullptr);

    const SavedApp &app() const { return m_app; }
    AppState *state() const { return m_state; }
    const std::optional<ListingLint> &result() const { return m_result; }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    bool loading() const { return m_loader.loading(); }
    // The reload key now: "<app>|<storefront>|<last sync or revision>".
    QString key() const;

    // Starts the keyed check when the key differs from the last one begun (the view calls it
    // when shown; the state's changes call it too).
    void refresh();
    // Checks once more for the same key ("Check again", "Try again"); ends with the check.
    Completion<> reload();

signals:
    void changed();

private:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        // The last sync or the revision, as the key text shows it.
        QString trigger;
        bool operator==(const Key &) const = default;
    };

    Key loadKey() const;
    Completion<> beginLoad();

    QPointer<AppState> m_state;
    // The check's calls end with the store.
    std::optional<EngineRequests::Sender> m_engine;
    SavedApp m_app;
    Reload m_reload;
    std::optional<ListingLint> m_preset;
    std::optional<ListingLint> m_result;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    ScreenLoader<Key> m_loader{this, m_notifier};
};

// The live check under a draft: the draft is sent to the engine's draft check only once it stayed the same
// for 400 ms; a failed or unreadable answer keeps the last result.
class DraftLintCheck final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{400};

    explicit DraftLintCheck(AppState *state, std::shared_ptr<Clock> clock = Clock::system(),
                            QObject *parent = nullptr);

    // A new key restarts the wait; the app id alone changes nothing.
    void setDraft(QString locale, std::map<QString, QString> fields, std::optional<QString> appID);
    // Shown as if checked, without the engine; it starts expanded.
    void setPreset(std::optional<ListingLint> preset);

    const std::optional<ListingLint> &result() const { return m_result; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    std::shared_ptr<Clock> m_clock;
    QString m_locale;
    std::map<QString, QString> m_fields;
    std::optional<QString> m_appID;
    std::optional<ListingLint> m_preset;
    std::optional<ListingLint> m_result;
    bool m_expanded = false;
    // What a check is for: the app id alone changes nothing.
    struct DraftKey {
        QString locale;
        std::map<QString, QString> fields;
        bool operator==(const DraftKey &) const = default;
    };
    // Shows neither loading nor failures: the strip keeps its last result until a newer one.
    ScreenLoader<DraftKey> m_checks{this, [] {}};
};

} // namespace Orvane
