#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Overview/StarterSetupStore.h"
#include "State/Models/SavedApp.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class ThemedLabel;

// Turns a freshly added app into a tracked one: similar apps and keyword ideas as ticks, some
// ticked in advance, and one button that puts the ticked ones on the watch list. What it shows
// and does is its store's.
class StarterSetupPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownApps = 6;
    static constexpr int shownKeywords = 10;

    // `done` runs once tracking has started.
    StarterSetupPanel(AppState &state, SavedApp app, std::function<void()> done, QWidget *parent = nullptr);

    StarterSetupStore &store() const { return *m_store; }
    const QList<AppRow> &competitors() const { return m_store->competitors(); }
    const QStringList &keywords() const { return m_store->keywords(); }
    const QSet<std::int64_t> &pickedApps() const { return m_store->pickedApps(); }
    const QSet<QString> &pickedKeywords() const { return m_store->pickedKeywords(); }
    bool loading() const { return m_store->loading(); }
    bool saving() const { return m_store->saving(); }
    std::optional<QString> error() const { return m_store->error(); }
    // Why the similar apps, or the keyword ideas, could not be read; none when they were.
    const std::optional<QString> &competitorsProblem() const { return m_store->competitorsProblem(); }
    const std::optional<QString> &keywordsProblem() const { return m_store->keywordsProblem(); }

    // Ticks and unticks, drawn at once.
    void setPicked(std::int64_t appID, bool picked);
    void setPicked(const QString &keyword, bool picked);

    AsyncButton *startButton() const { return m_start; }
    QList<QCheckBox *> appBoxes() const { return m_appBoxes; }
    QList<QCheckBox *> keywordBoxes() const { return m_keywordBoxes; }

    static QList<AppRow> recommendedRows(const StoreDataAPI::SimilarApps &answer)
    {
        return StarterSetupStore::recommendedRows(answer);
    }
    static QString buttonTitle(qsizetype picked) { return QStringLiteral("Start Tracking %1 Items").arg(picked); }

    // Ends once the suggestions are in, whatever the engine answered.
    Completion<> load() { return m_store->load(); }
    // Throws nothing: a failure is shown in the panel, with the picks kept for another try.
    Completion<> save() { return m_store->save(); }

private:
    void render();

    StarterSetupStore *m_store;
    std::function<void()> m_done;

    QWidget *m_skeleton;
    QWidget *m_columns;
    QVBoxLayout *m_appColumn;
    QVBoxLayout *m_keywordColumn;
    ThemedLabel *m_errorLabel;
    AsyncButton *m_start;
    QList<QCheckBox *> m_appBoxes;
    QList<QCheckBox *> m_keywordBoxes;
};

} // namespace Orvane
