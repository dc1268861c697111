#pragma once

#include "ChatScreen/ChatChangesStore.h"
#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace Orvane {

class AppState;
class AsyncButton;
class ChangeCard;
class ChangeStore;
class LoadingLine;
class ThemedLabel;

// The proposals as approval cards, with a Refresh button: everything done to one goes through
// the cards and the view's own change store, shared by all of them.
class ChatChangesView final : public QWidget {
    Q_OBJECT

public:
    explicit ChatChangesView(AppState &state, QWidget *parent = nullptr);
    ~ChatChangesView() override;

    ChatChangesStore *store() const { return m_store; }
    ChangeStore *changes() const { return m_changes.get(); }
    AsyncButton *refreshButton() const { return m_refresh; }
    bool showsProgress() const;
    bool showsEmptyNote() const;
    // The cards in list order.
    QList<ChangeCard *> cards() const;

    void render();

private:
    QPointer<AppState> m_state;
    std::unique_ptr<ChangeStore> m_changes;
    ChatChangesStore *m_store;
    AsyncButton *m_refresh = nullptr;
    LoadingLine *m_progress = nullptr;
    ThemedLabel *m_empty = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    std::vector<std::pair<QString, ChangeCard *>> m_cards;
    ErrorBanner m_banner;
};

} // namespace Orvane
