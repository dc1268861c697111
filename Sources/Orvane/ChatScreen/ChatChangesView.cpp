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

// MARK: ChatChangesStore

ChatChangesStore::ChatChangesStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent), m_state(&state), m_engine(std::move(engine)), m_notifier(this, [this] { emit changed(); }),
      m_loader(this, m_notifier)
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (!(what & AppState::Change::Apps) || !m_started || !m_state)
            return;
        if (m_state->selectedAppID() != m_watchedApp)
            Async::detach(load());
    });
}

ChangesAPI::ListChangesRequest ChatChangesStore::request(std::optional<std::int64_t> appID)
{
    ChangesAPI::ListChangesRequest request;
    request.appID = appID;
    request.limit = limit;
    return request;
}

bool ChatChangesStore::showsEmptyNote() const
{
    return !loading() && !error() && m_proposals.empty();
}

void ChatChangesStore::start()
{
    if (m_started)
        return;
    m_started = true;
    Async::detach(load());
}

QCoro::Task<> ChatChangesStore::load()
{
    Completion<> ended;
    if (!m_state) {
        ended.resolve();
        return [](Completion<> done) -> QCoro::Task<> { co_await done; }(ended);
    }
    m_watchedApp = m_state->selectedAppID();
    ended = m_loader.run(
        Key{m_watchedApp},
        [engine = m_engine ? m_engine : m_state->requests().engineCaller()](Key key, CancellationToken token)
            -> QCoro::Task<std::vector<StagedChange>> {
            const ChangesAPI::ListChangesRequest listing = request(key.appID);
            QCoro::Task<std::vector<StagedChange>> reading = ChangesAPI::listChanges(engine, listing, token);
            co_return co_await std::move(reading);
        },
        [this](std::vector<StagedChange> proposals) {
            m_proposals = std::move(proposals);
            m_notifier.notify();
            emit loaded(m_proposals);
        });
    return [](Completion<> done) -> QCoro::Task<> { co_await done; }(ended);
}

// MARK: ChatChangesView

ChatChangesView::ChatChangesView(AppState &state, QWidget *parent, EngineCaller engine)
    : QWidget(parent), m_state(&state), m_changes(std::make_unique<ChangeStore>()),
      m_store(new ChatChangesStore(state, engine, this))
{
    setObjectName(QStringLiteral("chatChanges"));
    // The cards act on the same engine the list was read from.
    if (engine)
        m_changes->setEngine(engine);
    else
        m_changes->setGateway(&state);
    const ThemeMetrics &m = Theme::metrics();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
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
    render();
    m_store->start();
}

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
        m_cardsColumn->insertWidget(i, m_cards[size_t(i)].second);
        m_cards[size_t(i)].second->show();
    }
}

} // namespace Orvane
