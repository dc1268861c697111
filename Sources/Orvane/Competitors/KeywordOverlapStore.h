#pragma once

#include "Competitors/AppTerms.h"
#include "Competitors/PriorityTerm.h"
#include "Competitors/ScreenKey.h"
#include "State/ComparisonSet.h"
#include "State/Kept.h"
#include "Support/ChangeNotifier.h"
#include "Support/KeyedTask.h"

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

    explicit KeywordOverlapStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    QList<AppTerms> apps() const { return m_apps.value(); }
    QList<PriorityTerm> priorities() const { return m_priorities.value(); }
    bool analyzing() const { return m_analyzing; }
    QString loadedKey() const { return m_loadedKey.value(); }
    std::optional<QString> analysisNote() const { return m_analysisNote.value(); }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error.value(); }
    bool needsMore() const { return m_needsMore.value(); }
    std::optional<ComparisonSet> comparison() const { return m_comparison.value(); }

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
    void stateChanged();
    void beginLoad();
    bool isCurrent(const CancellationToken &token, const ScreenKey &key) const;
    void notify() { m_notifier.notify(); }
    static QCoro::Task<> runLoad(QPointer<KeywordOverlapStore> self, ScreenKey key,
                                 CancellationToken token);

    QPointer<AppState> m_state;
    ChangeNotifier m_notifier;
    Kept<QList<AppTerms>> m_apps;
    Kept<QList<PriorityTerm>> m_priorities;
    Kept<QString> m_loadedKey;
    Kept<std::optional<QString>> m_analysisNote;
    Kept<std::optional<QString>> m_error;
    Kept<bool> m_needsMore;
    Kept<std::optional<ComparisonSet>> m_comparison;
    bool m_analyzing = false;
    bool m_loading = false;
    bool m_started = false;
    KeyedTask<ScreenKey> m_loads{this};
};

} // namespace Orvane
