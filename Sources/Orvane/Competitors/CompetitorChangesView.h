#pragma once

#include "Competitors/RatingGrowthStore.h"
#include "EngineAPI/SyncSummary.h"
#include "Kit/RowStack.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;

namespace Orvane {

class AppState;
class AsyncButton;
class CompetitorTimeline;
class RatingGrowthStore;

// The "History & growth" section about one App Store app, which the store-app detail sheet
// shows: when the data was last synced (with "Sync Now"), the app's listing change timeline and
// its rating-growth signal, rating growth standing in for the downloads the store never shows.
class CompetitorChangesView final : public QWidget {
    Q_OBJECT

public:
    // "Not synced yet", or "Last sync 2 hr. ago · 3 apps, 12 keywords checked".
    static QString syncLine(const std::optional<SyncSummary> &sync, const QDateTime &now);

    CompetitorChangesView(AppState &state, std::int64_t appID, QWidget *parent = nullptr);
    // Over a store of the caller's (tests hand it one with a stand-in engine).
    CompetitorChangesView(AppState &state, RatingGrowthStore *store, QWidget *parent = nullptr);

    RatingGrowthStore *store() const { return m_store; }
    CompetitorTimeline *timeline() const { return m_timeline; }
    QLabel *syncLabel() const { return m_syncLine; }
    AsyncButton *syncButton() const { return m_sync; }
    // The rating-growth panel's content: placeholder, note or rows.
    QWidget *growthBody() const { return m_growth; }
    // The texts of each signal row, left to right.
    QList<QStringList> rowTexts() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void renderSync();
    void renderGrowth();

    QPointer<AppState> m_state;
    RatingGrowthStore *m_store;
    CompetitorTimeline *m_timeline;
    QLabel *m_syncLine;
    AsyncButton *m_sync;
    QWidget *m_growth;
    QWidget *m_growthLoading;
    QWidget *m_growthEmpty;
    QWidget *m_growthHint;
    std::unique_ptr<RowStack<RatingGrowthStore::Signal>> m_signalRows;
};

} // namespace Orvane
