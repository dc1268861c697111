#pragma once

#include "EngineAPI/CompetitorsAPI.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

namespace Orvane {

class AppState;

// The "What your app does" card: the engine's product profile of the selected app and
// storefront, read again on request and saved from the editor. A read that ends after the app
// or storefront changed is dropped, so a profile is never shown under another key.
class ProductProfileStore final : public QObject {
    Q_OBJECT

public:
    // The editor's fields.
    struct Draft {
        QString summary;
        QString mechanic;
        QString terms;
        QString notCompetitors;
        QString notes;
        bool operator==(const Draft &) const = default;
    };

    // `onChange` runs after a successful save and after a successful re-read of the listing.
    ProductProfileStore(AppState &state, std::function<void()> onChange, QObject *parent = nullptr);

    // "<app id or 0>|<storefront>".
    QString key() const;
    using Profile = CompetitorsAPI::ProductProfile;

    // The profile applied for the current key, if any.
    std::optional<Profile> current() const;
    bool confirmed() const { return m_confirmed; }
    // The engine's word on the last read, when reading the listing again changed nothing.
    std::optional<QString> note() const { return m_note; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }

    // Reads for the current key, and again whenever it changes; with no app selected there is
    // nothing to read and a read under way is dropped.
    void start();
    // Ends once the read has ended, whichever way.
    Completion<> load(bool refresh);
    // The app the card is for now: the editor takes it when it opens and saves for that app,
    // whatever is selected by the time the user presses "Save".
    std::optional<std::int64_t> appID() const;
    // Saves the draft for `appID`; ends with the engine's failure (the editor shows it), or a
    // refusal when there is no app to save for.
    Completion<> save(Draft draft, std::optional<std::int64_t> appID);

    Draft draft() const;
    // Non-empty lines, trimmed, cut to `length` code points at a character's end, at most `max`
    // of them.
    static QStringList lines(const QString &text, int max = std::numeric_limits<int>::max(),
                             int length = std::numeric_limits<int>::max());
    // What a save sends; the call keeps it within the engine's limits.
    static CompetitorsAPI::UpdateProductProfileRequest saveRequest(std::int64_t appID, const QString &storefront,
                                                                   const Draft &draft);

signals:
    void changed();

private:
    struct LoadKey {
        std::int64_t appID = 0;
        QString storefront;
        bool refresh = false;
        bool operator==(const LoadKey &) const = default;
    };

    void apply(const CompetitorsAPI::ProductProfileAnswer &answer, const QString &key);
    void notify() { m_notifier.notify(); }
    void follow();
    static QCoro::Task<> runSave(QPointer<ProductProfileStore> self, Draft draft, std::int64_t appID);

    QPointer<AppState> m_state;
    // The profile's reads end with the store.
    EngineRequests::Sender m_engine;
    std::function<void()> m_onChange;
    ChangeNotifier m_notifier;
    ScreenLoader<LoadKey> m_loader{this, m_notifier};
    std::optional<Profile> m_profile;
    bool m_confirmed = false;
    std::optional<QString> m_note;
    QString m_loadedKey;
    QString m_watchedKey;
    bool m_started = false;
};

} // namespace Orvane
