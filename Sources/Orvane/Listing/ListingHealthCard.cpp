/*
 * Draws a listing check as a stack of small parts and keeps that stack in step with the check
 * store. The store's changed signal runs render(), which turns shown() and the result into a flat
 * list of Part values; the row stack takes that list and calls makePart() for the widgets it
 * needs. The card keeps one pointer into its drawn parts, m_seeAll, which makePart() sets and
 * render() clears. Showing the widget asks the store to refresh.
 */
#include "Listing/ListingHealthCard.h"

#include "Errors/UserFacingError.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadFailed.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "Listing/ListingLintLoader.h"
#include "Listing/ListingViews.h"
#include "State/AppState.h"

#include <QBoxLayout>
#include <QFrame>

namespace Orvane {

using ListingViews::divider;

ListingHealthCard::ListingHealthCard(AppState *state, SavedApp app, std::optional<ListingLint> preset,
                                     ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_store(new ListingCheckStore(state, std::move(app), ListingCheckStore::Reload::OnSync,
                                    std::move(preset), this)),
      m_banner(toasts, ErrorWording::Reading)
{
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xxs);
    // The factory lambda is run through m_parts, so the column must exist before this line and
    // m_parts before the first render().
    m_parts = std::make_unique<RowStack<Part>>(
        column, [this](const Part &part, QWidget *parent) { return makePart(part, parent); });
    m_panel = new Panel(QStringLiteral("Listing health"), nullptr, false, m_body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    connect(m_store, &ListingCheckStore::changed, this, &ListingHealthCard::render);
    // The connection covers later changes, so the state at hand, such as a preset result, is drawn
    // by a direct call. It comes last because render() uses m_store, m_banner and m_parts.
    render();
}

ListingHealthCard::Shown ListingHealthCard::shown() const
{
    // An error wins over a result: a store that holds both shows the failure. Loading is what
    // remains when it has neither.
    if (m_store->error())
        return Shown::Error;
    return m_store->result() ? Shown::Result : Shown::Loading;
}

void ListingHealthCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event again after a hide, so coming back to the card asks again, not just
    // its first display.
    m_store->refresh();
}

void ListingHealthCard::seeAll()
{
    AppState *state = m_store->state();
    if (!state)
        return;
    // Stored before the route changes, so the keywords screen can find its tab already chosen when
    // it opens.
    state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(QStringLiteral("Optimize")));
    state->navigation().setRoute(Route::Keywords);
}

QList<LintFindingRow *> ListingHealthCard::findingRows() const
{
    QList<LintFindingRow *> rows;
    for (QWidget *widget : m_parts->widgets()) {
        if (auto *row = qobject_cast<LintFindingRow *>(widget))
            rows.append(row);
    }
    return rows;
}

LoadFailed *ListingHealthCard::failure() const
{
    for (QWidget *widget : m_parts->widgets()) {
        if (auto *note = qobject_cast<LoadFailed *>(widget))
            return note;
    }
    return nullptr;
}

QWidget *ListingHealthCard::makePart(const Part &part, QWidget *parent)
{
    switch (part.kind) {
    case Part::Kind::Failure: {
        std::function<void()> retry;
        // Where a retry can't help, the function stays empty. The QPointer turns null when the
        // store is deleted, so a late click does nothing.
        if (UserFacingError::retryCanHelp(part.error))
            retry = [store = QPointer(m_store)] {
                if (store)
                    store->reload();
            };
        return new LoadFailed(QStringLiteral("Couldn\u2019t check the listing"), part.error, std::move(retry), parent,
                              ErrorWording::Reading);
    }
    case Part::Kind::Loading: {
        auto *loading = new QWidget(parent);
        auto *row = new QHBoxLayout(loading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Theme::metrics().spacing.l);
        // The same 64 px as the score ring in the head, so the row keeps its place when the result
        // arrives.
        row->addWidget(new SkeletonBlock(64, 64, 32, loading));
        row->addWidget(new SkeletonText(3, 10, loading), 1);
        return loading;
    }
    case Part::Kind::Head: {
        auto *head = new QWidget(parent);
        auto *top = new QHBoxLayout(head);
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(Theme::metrics().spacing.l);
        top->addWidget(new LintScoreRing(part.score, 64, head));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Theme::metrics().spacing.xxs);
        texts->addWidget(
            new ThemedLabel(ListingLint::grade(part.score),
                            Fonts::system(Theme::metrics().font.subheadline, QFont::DemiBold),
                            Theme::foreground, head));
        texts->addWidget(new ThemedLabel(part.counts, Fonts::system(Theme::metrics().font.footnote),
                                         Theme::secondary, head));
        texts->addWidget(
            new ThemedLabel(part.locale, Fonts::monospace(Theme::metrics().font.caption), Theme::muted, head));
        top->addLayout(texts, 1);
        // The button belongs to the head widget, so this pointer is good for as long as that part
        // lives; render() drops it when the list has no head.
        m_seeAll = new HButton(QStringLiteral("See All"), HButton::Kind::Ghost, head);
        m_seeAll->setControlSize(ControlSize::Small);
        connect(m_seeAll, &HButton::clicked, this, &ListingHealthCard::seeAll);
        top->addWidget(m_seeAll, 0, Qt::AlignTop);
        return head;
    }
    case Part::Kind::NoIssues:
        return new InlineEmpty(Icon::CheckmarkSeal, QStringLiteral("No issues found"),
                               QStringLiteral("Every rule Orvane checks passes for this listing."), Theme::success,
                               parent);
    case Part::Kind::Gap: {
        // With the column's spacing on both sides, 8 px between the head and the first divider.
        auto *gap = new QWidget(parent);
        gap->setFixedHeight(4);
        return gap;
    }
    case Part::Kind::Divider:
        return divider(parent);
    case Part::Kind::Finding:
        return new LintFindingRow(
            part.finding, true,
            [this](const ListingLint::Finding &finding) {
                // The row hands back its finding, while state and result are read from the store
                // at click time; if either is gone, nothing happens.
                if (AppState *state = m_store->state(); state && m_store->result())
                    ListingLintLoader::fixWithAI(*state, m_store->app(), *m_store->result(), finding);
            },
            parent);
    case Part::Kind::PrivateKeywords: {
        auto *note = new ThemedLabel(
            QStringLiteral("Keyword field not checked: paste it on Keywords & ASO → Listing → "
                           "Optimize, or connect App Store Connect."),
            Fonts::system(Theme::metrics().font.caption), Theme::muted, parent);
        note->setWordWrap(true);
        return note;
    }
    }
    return new QWidget(parent);
}

void ListingHealthCard::render()
{
    QList<Part> parts;
    switch (shown()) {
    case Shown::Loading:
        parts.append({Part::Kind::Loading});
        break;
    case Shown::Error:
        // Once as a toast, and in the card for as long as the check stays failed.
        m_banner.post(m_store->error()->text, m_store->error()->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
        // The empty braces fill locale, counts and finding to reach the error field. Parts compare
        // by value, so the same failure text gives an equal part.
        parts.append({Part::Kind::Failure, 0, {}, {}, {}, m_store->error()->text});
        break;
    case Shown::Result: {
        const ListingLint &result = *m_store->result();
        parts.append({Part::Kind::Head, result.score, result.locale, ListingLint::countsLine(result)});
        if (result.findings.empty()) {
            parts.append({Part::Kind::NoIssues});
        } else {
            parts.append({Part::Kind::Gap});
            parts.append({Part::Kind::Divider});
            // With five findings this gives 3, and the list runs gap, divider, finding, divider,
            // finding, divider, finding. No divider follows the last one.
            const size_t count = std::min<size_t>(shownFindings, result.findings.size());
            for (size_t i = 0; i < count; ++i) {
                parts.append({Part::Kind::Finding, 0, {}, {}, result.findings[i]});
                if (i + 1 < count)
                    parts.append({Part::Kind::Divider});
            }
        }
        if (result.keywordSource == QLatin1String("private"))
            parts.append({Part::Kind::PrivateKeywords});
        break;
    }
    }
    m_parts->set(parts);
    // The head is looked for after set(), and the pointer is not cleared up front: an unchanged
    // head is not made again, so makePart() would not set m_seeAll back.
    bool head = false;
    for (const Part &part : parts)
        head = head || part.kind == Part::Kind::Head;
    if (!head)
        m_seeAll = nullptr;
}

} // namespace Orvane
