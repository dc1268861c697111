#pragma once

#include "EngineAPI/AppRow.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"
#include "Kit/RowStack.h"

#include <QPointer>

#include <memory>

class QLabel;

namespace Orvane {

class AppRowsTable;
class AppState;
class AsyncButton;
class Clock;
class CompetitorWatchStore;
class HField;
class LoadFailed;
class Panel;
class ProductProfileCard;

// The watch list tab: the search that adds a competitor, the tracked competitors' table and the
// suggestions, drawn from its store.
class CompetitorsView final : public PageScroll {
    Q_OBJECT

public:
    explicit CompetitorsView(AppState &state, QWidget *parent = nullptr,
                             std::shared_ptr<Clock> clock = nullptr);

    CompetitorWatchStore *store() const { return m_store; }
    HField *field() const { return m_field; }
    AsyncButton *addButton() const { return m_add; }
    // Present while there are rows.
    // While there are rows to show.
    AppRowsTable *table() const;
    QWidget *matchList() const { return m_matchList; }
    QWidget *competitorsArea() const { return m_area; }
    QWidget *suggestionsArea() const { return m_suggestions; }
    ProductProfileCard *profileCard() const { return m_profile; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderMatches();
    void renderArea();
    void renderSuggestions();
    void showMenu(std::int64_t id, const QPoint &position);
    void buildMatches();
    void buildArea();
    void buildSuggestions();

    // A match as its row shows it.
    struct Match {
        AppRow row;
        bool tracking = false;
        bool operator==(const Match &) const = default;
    };
    // A suggestion as its row shows it.
    struct Suggestion {
        AppRow row;
        QString reason;
        bool operator==(const Suggestion &) const = default;
    };
    QWidget *makeMatch(const Match &match, QWidget *parent);
    QWidget *makeSuggestion(const Suggestion &suggestion, QWidget *parent);

    QPointer<AppState> m_state;
    CompetitorWatchStore *m_store;
    HField *m_field = nullptr;
    AsyncButton *m_add;
    QWidget *m_matchList;
    ProductProfileCard *m_profile = nullptr;
    QWidget *m_area;
    QWidget *m_suggestions;
    AppRowsTable *m_table = nullptr;

    QLabel *m_searchProblem = nullptr;
    QWidget *m_matchCard = nullptr;
    std::unique_ptr<RowStack<Match>> m_matches;
    QWidget *m_searching = nullptr;

    QWidget *m_areaLoading = nullptr;
    QWidget *m_areaEmpty = nullptr;
    QLabel *m_footer = nullptr;

    Orvane::Panel *m_suggestionPanel = nullptr;
    // The related apps' failed load, in their place, until a load answers.
    LoadFailed *m_suggestionsFailure = nullptr;
    std::optional<QString> m_suggestionsFailureText;
    QLabel *m_explanation = nullptr;
    std::unique_ptr<RowStack<Suggestion>> m_suggestionRows;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
