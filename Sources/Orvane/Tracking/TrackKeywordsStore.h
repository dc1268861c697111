#pragma once

#include "Errors/UserFacingError.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The add-keywords sheet's save: the keywords of one app tracked with their current search
// position, one save at a time (a second press while one runs sends nothing). `tracked` follows
// a success, `failed` a failure with its text; `changed` announces busy and error after the turn.
// Main thread only.
class TrackKeywordsStore final : public QObject {
    Q_OBJECT

public:
    TrackKeywordsStore(AppState &state, std::int64_t appID, QObject *parent = nullptr);

    bool busy() const { return m_tracking.busy(); }
    std::optional<QString> error() const { return errorText(m_tracking.error()); }
    // The last failure, numbered: a failure with the same text is a new one.
    const std::optional<ScreenError> &failure() const { return m_tracking.error(); }

    // Tracks `keywords`; nothing with none or while a save runs. The completion resolves once
    // the save has ended, whichever way.
    Completion<> track(QStringList keywords);

signals:
    void changed();
    void tracked();
    void failed(const QString &text);

private:
    QPointer<AppState> m_state;
    std::int64_t m_appID;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    // The engine's refusal of a keyword is written for the user (the limit it broke): shown as
    // it stands.
    ActionRunner m_tracking{this, m_notifier, &UserFacingError::ownWords};
};

} // namespace Orvane
