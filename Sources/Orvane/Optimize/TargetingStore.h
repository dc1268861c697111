#pragma once

#include "State/AppState.h"
#include "Changes/ChangeStore.h"
#include "Listing/ListingDraftSink.h"
#include "StagedChanges/StagedChange.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class ErrorToastCenter;

// The keyword targeting drafts of one research run: the findings with their candidate
// wordings, the candidate under review with its edited text, its check and staging. What the
// user decided is kept on the state under the run's scope; the error, the work in progress and
// the change store live with this object. Main thread only.
class TargetingStore final : public QObject {
    Q_OBJECT

public:
    struct Kept {
        QSet<QString> rejected;
        std::optional<JSONValue> selected;
        QString text;
        std::optional<StagedChange> staged;
    };

    // `scope`: the app, storefront and research run the drafts belong to.
    TargetingStore(AppState *state, std::int64_t appID, QString scope, JSONValue::Array rows, JSONValue context,
                   std::optional<ListingDraftSink> sink = std::nullopt, QObject *parent = nullptr);

    std::int64_t appID() const { return m_appID; }
    AppState *state() const { return m_state; }
    const JSONValue::Array &rows() const { return m_rows; }
    const JSONValue &context() const { return m_context; }
    const Kept &kept() const { return *m_kept; }
    std::optional<QString> error() const { return errorText(m_staging.error()); }
    bool working() const { return m_staging.busy(); }
    bool hasSink() const { return m_sink.has_value(); }
    ChangeStore &changes() { return m_changes; }

    // Derived values.
    static QString ideaID(const JSONValue &candidate);
    static QSet<QString> tokens(const QString &text);
    static QString list(const std::optional<JSONValue> &value);
    static QString volumeLine(const JSONValue &termVolume);
    QString locale() const;
    // The field under review by its own name ("title" for the app name).
    QString selectedField() const;
    // The same towards the listing ("name" for the app name).
    QString listingField() const;
    std::map<QString, QString> contextFields() const;
    std::map<QString, QString> fields() const;
    std::map<QString, QString> expectedContext() const;
    QString editDelta() const;
    QList<JSONValue> visibleCandidates(const JSONValue &finding) const;
    bool canStage() const;

    // The user's actions.
    void reject(const JSONValue &candidate);
    void review(const JSONValue &candidate);
    void setText(const QString &text);
    void copyDraft(ErrorToastCenter &toasts);
    void rejectDraft();
    Completion<> stage();

signals:
    void changed();

private:
    struct Memory {
        std::map<QString, std::shared_ptr<Kept>> scopes;
    };
    // How a staging ended: held back by the check (its messages), handed to the editor, or
    // proposed (none when the proposal could not be read back).
    struct Staging {
        std::optional<QString> blocked;
        bool handed = false;
        std::optional<StagedChange> change;
    };

    EngineRequests::SenderRef engine() const;
    // Drops the staged proposal from this view and the engine: nothing staged stays unseen.
    void letGoOfStaged();
    void watchStaged();

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    std::optional<EngineRequests::Sender> m_engine;
    std::int64_t m_appID;
    JSONValue::Array m_rows;
    JSONValue m_context;
    std::optional<ListingDraftSink> m_sink;
    std::shared_ptr<Kept> m_kept;
    ChangeStore m_changes;
    QString m_settledID;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    ActionRunner m_staging{this, m_notifier};
};

} // namespace Orvane
