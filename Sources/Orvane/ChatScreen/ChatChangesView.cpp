/*
 * Shows the proposals as a scrolling column of cards that follows the store. The store's changed
 * signal leads to render(), which sets the progress line, empty note and error banner and matches
 * the cards to the current list by id. Its loaded signal seeds the change store that the cards
 * share. That store has to outlive the cards, which decides the order of teardown.
 */
#include "ChatScreen/ChatChangesView.h"

#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/Fonts.h"
#include "Kit/LoadingLine.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "State/EngineGateway.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Orvane {

ChatChangesView::ChatChangesView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(&state), m_changes(std::make_unique<ChangeStore>(&state)),
      m_store(new ChatChangesStore(state, this))
{
    setObjectName(QStringLiteral("chatChanges"));
    const ThemeMetrics &m = Theme::metrics();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so the empty note wraps; with the horizontal bar off,
    // wider content could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(m.spacing.xl, m.spacing.xl, m.spacing.xl, m.spacing.xl);
    column->setSpacing(m.spacing.xl);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *title = new ThemedLabel(QStringLiteral("Listing changes and review replies"),
                                  Fonts::system(m.font.headline, QFont::DemiBold), Theme::foreground, body);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch(1);
    // Disabled by render() while a read runs. The guarded pointer makes a click do nothing once
    // the store is gone.
    m_refresh = new AsyncButton(
        QStringLiteral("Refresh"), [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (store)
                co_await store->load();
        },
        HButton::Kind::Secondary, body);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_progress = new LoadingLine(QStringLiteral("Loading proposals…"), body);
    column->addWidget(m_progress);
    m_empty = new ThemedLabel(QStringLiteral("No proposals yet. Ask Chat to improve a listing or draft a review reply."),
                              Fonts::system(m.font.body), Theme::secondary, body);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    // The cards get a layout of their own, so a card's index there equals its index in m_cards,
    // whatever stands above or below.
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(m.spacing.xl);
    column->addLayout(m_cardsColumn);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    connect(m_store, &ChatChangesStore::changed, this, &ChatChangesView::render);
    // Each read hands its proposals to the cards' store; one it already holds keeps its copy.
    connect(m_store, &ChatChangesStore::loaded, this, [this](const std::vector<StagedChange> &proposals) {
        for (const StagedChange &proposal : proposals)
            m_changes->seed(proposal);
    });
    // The widgets get their first state here. Reading starts last, when both connections exist, so
    // no signal of the first read is missed.
    render();
    m_store->start();
}

// Left to Qt, the cards would be deleted as child widgets by the base class destructor, after the
// member m_changes is already gone. Disconnecting first keeps render() from running while the
// cards are being deleted.
ChatChangesView::~ChatChangesView()
{
    // The cards hold the change store; they go first.
    disconnect(m_store, nullptr, this, nullptr);
    for (auto &[id, card] : m_cards)
        delete card;
    m_cards.clear();
}

bool ChatChangesView::showsProgress() const
{
    // isHidden() reports the line's own flag, so the answer holds even while the whole view is not
    // on screen; isVisible() would then be false.
    return !m_progress->isHidden();
}

bool ChatChangesView::showsEmptyNote() const
{
    return !m_empty->isHidden();
}

QList<ChangeCard *> ChatChangesView::cards() const
{
    QList<ChangeCard *> cards;
    for (const auto &[id, card] : m_cards)
        cards << card;
    return cards;
}

void ChatChangesView::render()
{
    const bool loading = m_store->loading();
    m_refresh->setEnabled(!loading);
    m_progress->setVisible(loading);
    m_empty->setVisible(m_store->showsEmptyNote());
    if (const std::optional<ScreenError> &error = m_store->error())
        m_banner.post(error->text, error->occurrence);

    // Cards are kept by id, so a refresh keeps each card's choices and edits.
    std::vector<std::pair<QString, ChangeCard *>> kept;
    for (const StagedChange &proposal : m_store->proposals()) {
        const auto found = std::find_if(m_cards.begin(), m_cards.end(),
                                        [&](const auto &entry) { return entry.first == proposal.id; });
        ChangeCard *card = nullptr;
        if (found != m_cards.end()) {
            card = found->second;
            // Claimed entries leave m_cards, so what remains after the loop has no proposal any
            // more and is deleted. With cards A, B and proposals B, C, B is reused, C is built, A
            // is deleted and the column reads B, C.
            m_cards.erase(found);
        } else {
            card = new ChangeCard(proposal, {}, m_state.data(), m_changes.get(), m_cardsColumn->parentWidget());
            card->setObjectName(QStringLiteral("change-") + proposal.id);
        }
        kept.emplace_back(proposal.id, card);
    }
    for (auto &[id, card] : m_cards)
        delete card;
    m_cards = std::move(kept);
    for (int i = 0; i < int(m_cards.size()); ++i) {
        // Inserting a card that is already in the layout moves it, so kept cards follow the order
        // of the new list. A new card made under a visible parent starts hidden, hence the show().
        m_cardsColumn->insertWidget(i, m_cards[size_t(i)].second);
        m_cards[size_t(i)].second->show();
    }
}

} // namespace Orvane
