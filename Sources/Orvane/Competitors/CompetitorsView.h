#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QScrollArea>

#include <memory>

class QVBoxLayout;

namespace Orvane {

class AppRowsTable;
class AppState;
class AsyncButton;
class Clock;
class CompetitorWatchStore;
class HField;
class ProductProfileCard;

// The watch list tab: the search that adds a competitor, the tracked competitors' table and the
// suggestions, drawn from its store.
class CompetitorsView final : public QScrollArea {
    Q_OBJECT

public:
    explicit CompetitorsView(AppState &state, QWidget *parent = nullptr,
                             std::shared_ptr<Clock> clock = nullptr);

    CompetitorWatchStore *store() const { return m_store; }
    HField *field() const { return m_field; }
    AsyncButton *addButton() const { return m_add; }
    // Present while there are rows.
    AppRowsTable *table() const { return m_table; }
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

    QPointer<AppState> m_state;
    CompetitorWatchStore *m_store;
    HField *m_field;
    AsyncButton *m_add;
    QWidget *m_matchList;
    ProductProfileCard *m_profile = nullptr;
    QWidget *m_area;
    QWidget *m_suggestions;
    AppRowsTable *m_table = nullptr;
    QWidget *m_timeline = nullptr;
    ErrorBanner m_banner;
};

} // namespace Orvane
