/*
 * Shows the listing history together with a card for the one staged change that needs attention.
 * The history store decides which change that is, and showCard rebuilds the card when its id
 * changes. Status news flows the other way: the change store's signal passes the card's status
 * back to the history store. Two static builders put this widget in a scrolling dialog, one
 * without a draft sink and one with it.
 */
#include "Changes/ListingHistoryHost.h"
#include "Listing/ListingToolSheet.h"

#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Theme.h"
#include "Kit/ToastHost.h"
#include "Listing/ListingHistoryStore.h"
#include "Listing/ListingHistoryView.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QDialog>

namespace Orvane {

ListingHistoryHost::ListingHistoryHost(AppState *state, std::int64_t appID,
                                       std::optional<ListingDraftSink> draftSink, ErrorToastCenter &toasts,
                                       QWidget *parent)
    : QWidget(parent), m_state(state)
{
    // Both stores must exist before the view and showCard use them, and as children of this widget
    // they are destroyed with it.
    m_store = new ListingHistoryStore(state, appID, std::move(draftSink), this);
    m_changes = new ChangeStore(state, toasts, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ListingHistoryView(m_store, toasts, this);
    layout->addWidget(m_view);
    connect(m_store, &ListingHistoryStore::changed, this, &ListingHistoryHost::showCard);
    connect(m_changes, &ChangeStore::changed, this, [this] {
        // The signal does not say which change moved, so the card's own id is looked up each time.
        if (const std::optional<StagedChange> change = m_changes->change(m_cardID))
            m_store->noteStagedStatus(change->id, change->status);
    });
    // The signals only report later changes, so a change already staged needs this first call.
    showCard();
}

void ListingHistoryHost::showCard()
{
    // The undiscarded change comes first: it is pending in the engine without the user knowing.
    const std::optional<StagedChange> &wanted = m_store->undiscarded() ? m_store->undiscarded() : m_store->staged();
    const QString id = wanted ? wanted->id : QString();
    // The history store signals for other reasons too. Keeping the card while the id is the same
    // avoids rebuilding it under the user.
    if (id == m_cardID)
        return;
    m_card = nullptr;
    m_cardID = id;
    if (!wanted) {
        m_view->setCard(nullptr, {});
        return;
    }
    // Seeding before the card is built means the change store already holds a copy when the card
    // reads from it.
    m_changes->seed(*wanted);
    m_card = new ChangeCard(*wanted, {}, m_state, m_changes, m_view);
    // The restore notes belong to the staged change. If undiscarded "a" is shown while "b" is
    // staged, the card gets an empty list.
    m_view->setCard(m_card, m_store->staged() && m_store->staged()->id == id ? m_store->restoreNotes() : QStringList());
}

QDialog *ListingHistoryHost::sheet(AppState &state, std::int64_t appID, QWidget *parent)
{
    auto *sheet = new QDialog(parent);
    sheet->setWindowTitle(QStringLiteral("Listing History"));
    sheet->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself when closed, so a caller must not keep a plain pointer to it
    // beyond that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->resize(820, 720);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScroll(Theme::metrics().spacing.xl, PageScroll::Backdrop::Own, sheet);
    auto *host = new ListingHistoryHost(&state, appID, std::nullopt, ErrorToastCenter::shared(), scroll->body());
    host->setObjectName(QStringLiteral("listingHistory"));
    scroll->column()->addWidget(host);
    layout->addWidget(scroll, 1);
    auto *close = new HButton(QStringLiteral("Close"), HButton::Kind::Secondary, sheet);
    QObject::connect(close, &QAbstractButton::clicked, sheet, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.m, Theme::metrics().spacing.xl,
                            Theme::metrics().spacing.xl);
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    toastHost(sheet);
    return sheet;
}

QDialog *ListingHistoryHost::editorSheet(AppState &state, std::optional<std::int64_t> appID,
                                         ListingDraftSink draftSink, QWidget *parent)
{
    auto *scroll = new PageScroll(Theme::metrics().spacing.xl, PageScroll::Backdrop::Own);
    // With no app id the host is built with 0. The draft sink moves into the host, which hands it
    // to its history store.
    auto *host = new ListingHistoryHost(&state, appID.value_or(0), std::move(draftSink), ErrorToastCenter::shared(),
                                        scroll->body());
    host->setObjectName(QStringLiteral("listingHistory"));
    scroll->column()->addWidget(host);
    auto *sheet = new ListingToolSheet(QStringLiteral("Listing history"), scroll, QSize(800, 560), QSize(900, 640),
                                       parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

} // namespace Orvane
