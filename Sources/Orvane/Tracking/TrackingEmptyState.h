#pragma once

#include "Tracking/TrackingSuggestion.h"

#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class EmptyState;

// What the tracking tab shows with nothing tracked: a heading, then placeholder rows while
// keyword ideas load, "No keyword ideas yet" without any, or the ideas with "Track" each and
// "Track all". Tracking runs through the dashboard's action; any run disables every button.
class TrackingEmptyState final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Tracks the keywords (the dashboard's trackSuggestions); required.
        std::function<QCoro::Task<>(QStringList)> track;
        // "Find keywords": open the Discover tab.
        std::function<void()> findKeywords;
    };

    explicit TrackingEmptyState(Actions actions, QWidget *parent = nullptr);

    void setContent(const QList<TrackingSuggestion> &suggestions, bool suggestionsLoaded,
                    const QSet<QString> &busyKeywords);

    enum class Shows { Placeholder, NoIdeas, Ideas };
    Shows shows() const { return m_shows; }
    AsyncButton *trackAllButton() const { return m_trackAll; }
    // The rows' buttons, in list order.
    QList<AsyncButton *> trackButtons() const { return m_trackButtons; }
    EmptyState *noIdeas() const { return m_noIdeas; }

private:
    Actions m_actions;
    QVBoxLayout *m_column;
    QWidget *m_lower = nullptr;
    Shows m_shows = Shows::Placeholder;
    std::optional<std::tuple<QList<TrackingSuggestion>, bool>> m_shown;
    AsyncButton *m_trackAll = nullptr;
    QList<AsyncButton *> m_trackButtons;
    EmptyState *m_noIdeas = nullptr;
};

} // namespace Orvane
