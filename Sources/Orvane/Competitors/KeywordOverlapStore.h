#pragma once

#include "KeywordOverlap/AppTerms.h"
#include "KeywordOverlap/PriorityTerm.h"
#include "Competitors/ScreenKey.h"
#include "State/ComparisonSet.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace Orvane {

class AppState;

// The "Keyword Overlap" tab: the words the compared apps use in their titles and subtitles, and
// the words worth testing, ordered by the demand check. Everything but the two busy flags is
// kept per storefront, and a load is skipped while the tracked ids and the last sync are those of
// the last complete load. A load cancelled or superseded (storefront or app changed) writes
// nothing.
class KeywordOverlapStore final : public QObject {
    Q_OBJECT

public:
    enum class Content { Placeholder, NeedsMore, Results, Nothing };

    // What one storefront's tab shows.
    struct Screen {
        QList<AppTerms> apps;
        QList<PriorityTerm> priorities;
        // The tracked ids and sync of the last complete load.
        QString loadedKey;
        std::optional<QString> analysisNote;
        bool needsMore = false;
        std::optional<ComparisonSet> comparison;
    };
    // Kept by the state while the tab is away.
    struct Memory {
        MemoryByKey<QString, Screen> storefronts;
    };

    explicit KeywordOverlapStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    QList<AppTerms> apps() const { return screen().apps; }
    QList<PriorityTerm> priorities() const { return screen().priorities; }
    bool analyzing() const { return m_analysis.loading(); }
    QString loadedKey() const { return screen().loadedKey; }
    std::optional<QString> analysisNote() const { return screen().analysisNote; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    bool needsMore() const { return screen().needsMore; }
    std::optional<ComparisonSet> comparison() const { return screen().comparison; }

    Content content() const;
    // "9 apps Apple lists as similar", "3 tracked competitors in Health & Fitness".
    std::optional<QString> comparisonHeadline() const;
    // "+ n more words below." past the twelfth.
    std::optional<QString> moreLine() const;
    bool isSelectedApp(std::int64_t id) const;

    void start();
    // The banner's retry.
    void reload();
    // "See Title Ideas": the Keywords page on its Optimize tab.
    void seeTitleIdeas();

    static QString missingHelp();
    static QString inListingHelp();

signals:
    void changed();

private:
    // What the first step of a load found: the apps and their words, before the demand check.
    struct Overlap {
        bool skipped = false;
        QString key;
        bool needsMore = false;
        std::optional<ComparisonSet> comparison;
        QList<AppTerms> apps;
        QList<PriorityTerm> candidates;
    };

    void stateChanged();
    void beginLoad();
    void applyOverlap(const ScreenKey &key, Overlap overlap);
    Screen screen() const;
    Screen &screen(const QString &storefront) { return m_memory->storefronts[storefront]; }
    void notify() { m_notifier.notify(); }
    static QCoro::Task<Overlap> findOverlap(QPointer<AppState> state, ScreenKey key, bool hasApps,
                                            QString loadedKey, CancellationToken token);

    QPointer<AppState> m_state;
    // The analysis of the words ends with the store.
    EngineRequests::Sender m_engine;
    ChangeNotifier m_notifier;
    std::shared_ptr<Memory> m_memory;
    ScreenLoader<ScreenKey> m_loader{this, m_notifier};
    // The demand check that follows a load.
    ScreenLoader<ScreenKey> m_analysis{this, m_notifier};
    bool m_started = false;
};

} // namespace Orvane
