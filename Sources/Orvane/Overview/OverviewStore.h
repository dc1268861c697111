#pragma once

#include "State/AppState.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Overview/OverviewFigures.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The home screen's data: the selected app's tracked keywords of the storefront and the size of
// its watch list. It reloads when the app, the storefront or the last sync changes and when
// background rank checks start or finish; an answer for a key that is no longer current (an
// app switch mid-load) is dropped, and a cancelled load shows no error.
class OverviewStore final : public QObject {
    Q_OBJECT

public:
    struct Key {
        std::int64_t appID = 0;
        QString storefront;
        qint64 syncSeconds = 0;
        bool noPendingChecks = true;
        bool operator==(const Key &) const = default;
    };

    explicit OverviewStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // "<app id or 0>|<storefront>|<last sync seconds or 0>|<no pending checks>".
    Key key() const;

    const QList<TrackedKeyword> &keywords() const { return m_keywords; }
    const std::optional<std::int64_t> &competitorCount() const { return m_competitorCount; }
    bool loading() const { return m_loader.loading(); }
    bool loaded() const { return m_loaded; }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    // The starter set-up is offered once a load found neither keywords nor competitors.
    bool needsSetup() const { return m_loaded && m_keywords.isEmpty() && m_competitorCount == 0; }
    // Whether the background agent is registered, as last read (each load reads it again);
    // false until a read says otherwise, so the page never promises runs that may not happen.
    bool backgroundOn() const { return m_backgroundOn; }

    // What the panels draw from, at `now`.
    OverviewFigures::Inputs inputs(const QDateTime &now) const;

    // Loads for the current key, and again whenever it changes.
    void start();
    // Loads again (retry, after the starter set-up); ends once that load has ended.
    Completion<> reload();

signals:
    void changed();

private:
    struct Answer {
        QList<TrackedKeyword> keywords;
        std::optional<std::int64_t> competitorCount;
        // A competitor load that failed after the keywords came in.
        std::exception_ptr competitorFailure;
    };

    void follow();
    void notify() { m_notifier.notify(); }
    static QCoro::Task<> readBackground(QPointer<OverviewStore> self);

    QPointer<AppState> m_state;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader{this, m_notifier};
    QList<TrackedKeyword> m_keywords;
    std::optional<std::int64_t> m_competitorCount;
    bool m_loaded = false;
    bool m_backgroundOn = false;
    bool m_started = false;
    std::optional<Key> m_watched;
};

} // namespace Orvane
