#include "Listing/ListingHealthCard.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/InlineEmpty.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "Listing/ListingLintLoader.h"
#include "Listing/ListingViews.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QFrame>

namespace Orvane {

using ListingViews::clear;
using ListingViews::divider;

ListingHealthCard::ListingHealthCard(AppState *state, SavedApp app, std::optional<ListingLint> preset,
                                     ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_store(new ListingCheckStore(state, std::move(app), ListingCheckStore::Reload::OnSync,
                                    std::move(preset), this)),
      m_banner(toasts)
{
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_panel = new Panel(QStringLiteral("Listing health"), nullptr, false, m_body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    connect(m_store, &ListingCheckStore::changed, this, &ListingHealthCard::render);
    render();
}

ListingHealthCard::Shown ListingHealthCard::shown() const
{
    if (m_store->error())
        return Shown::Error;
    return m_store->result() ? Shown::Result : Shown::Loading;
}

void ListingHealthCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->refresh();
}

void ListingHealthCard::seeAll()
{
    AppState *state = m_store->state();
    if (!state)
        return;
    state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Optimize")));
    state->setRoute(Route::Keywords);
}

void ListingHealthCard::render()
{
    clear(m_body);
    m_rows.clear();
    m_seeAll = nullptr;
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());

    switch (shown()) {
    case Shown::Loading: {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new SkeletonBlock(64, 64, 32, m_body));
        row->addWidget(new SkeletonText(3, 10, m_body), 1);
        column->addLayout(row);
        return;
    }
    case Shown::Error:
        // The banner draws nothing here: the error goes out once as a toast that can retry.
        m_banner.post(m_store->error()->text, m_store->error()->occurrence, [store = QPointer(m_store)] {
            if (store)
                Async::detach(store->reload());
        });
        return;
    case Shown::Result:
        break;
    }

    const ListingLint &result = *m_store->result();
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new LintScoreRing(result.score, 64, m_body));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(ListingLint::grade(result.score), Fonts::system(15, QFont::DemiBold),
                                     Theme::foreground, m_body));
    texts->addWidget(new ThemedLabel(ListingLint::countsLine(result), Fonts::system(12),
                                     Theme::secondary, m_body));
    QFont mono = Fonts::system(11);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    texts->addWidget(new ThemedLabel(result.locale, mono, Theme::muted, m_body));
    top->addLayout(texts, 1);
    m_seeAll = new HButton(QStringLiteral("See All"), HButton::Kind::Ghost, m_body);
    m_seeAll->setControlSize(ControlSize::Small);
    connect(m_seeAll, &HButton::clicked, this, &ListingHealthCard::seeAll);
    top->addWidget(m_seeAll, 0, Qt::AlignTop);
    column->addLayout(top);

    if (result.findings.empty()) {
        column->addWidget(new InlineEmpty(Icon::CheckmarkSeal, QStringLiteral("No issues found"),
                                          QStringLiteral("Every rule Orvane checks passes for this listing."),
                                          Theme::success, m_body));
    } else {
        column->addSpacing(6);
        column->addWidget(divider(m_body));
        const size_t count = std::min<size_t>(shownFindings, result.findings.size());
        for (size_t i = 0; i < count; ++i) {
            auto *row = new LintFindingRow(
                result.findings[i], true,
                [this](const ListingLint::Finding &finding) {
                    if (AppState *state = m_store->state(); state && m_store->result())
                        ListingLintLoader::fixWithAI(*state, m_store->app(), *m_store->result(), finding);
                },
                m_body);
            m_rows.append(row);
            column->addWidget(row);
            if (i + 1 < count)
                column->addWidget(divider(m_body));
        }
    }
    if (result.keywordSource == QLatin1String("private")) {
        auto *note = new ThemedLabel(
            QStringLiteral("Keyword field not checked: paste it on Keywords & ASO → Listing → "
                           "Optimize, or connect App Store Connect."),
            Fonts::system(11), Theme::muted, m_body);
        note->setWordWrap(true);
        column->addWidget(note);
    }
}

} // namespace Orvane
