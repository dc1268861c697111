#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Changes/ChangeCard.h"
#include "Listing/ListingDraftSink.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QDialog;

namespace Orvane {

class AppState;
class ChangeCard;
class ChangeStore;
class ListingHistoryStore;
class ListingHistoryView;

// The listing history with its change cards: the staged change of a restore, and a change whose
// values the editor took but whose discard failed (still pending in the engine, so the user can
// discard it here). It owns the history's store, its view and the change store of the cards,
// and tells the history each status a card's change takes.
class ListingHistoryHost final : public QWidget {
    Q_OBJECT

public:
    ListingHistoryHost(AppState *state, std::int64_t appID, std::optional<ListingDraftSink> draftSink = std::nullopt,
                       ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);

    ListingHistoryStore *store() const { return m_store; }
    ListingHistoryView *view() const { return m_view; }
    ChangeStore *changes() const { return m_changes; }
    // The card shown now, if any.
    ChangeCard *card() const { return m_card; }

    // The history of the app as a window-modal sheet over `parent`, with a Close button.
    static QDialog *sheet(AppState &state, std::int64_t appID, QWidget *parent);
    // "Listing history" over the listing editor: a restored version goes to the editor's draft
    // through `draftSink`. Without an app the history gets no app id and says so itself.
    static QDialog *editorSheet(AppState &state, std::optional<std::int64_t> appID, ListingDraftSink draftSink,
                                QWidget *parent);

private:
    void showCard();

    QPointer<AppState> m_state;
    ListingHistoryStore *m_store = nullptr;
    ChangeStore *m_changes = nullptr;
    ListingHistoryView *m_view = nullptr;
    QPointer<ChangeCard> m_card;
    QString m_cardID;
};

} // namespace Orvane
