#pragma once

#include "Competitors/NewCompetitorsStore.h"
#include "Kit/LoadFailed.h"
#include "Kit/RowStack.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class ErrorBanner;
class InlineEmpty;
class Panel;
class SkeletonRows;
class SourceTag;

// The home overview's card of newly found possible competitors: who each is, its threat score
// against the alert threshold, why it was flagged and since when, with "Dismiss", "View App"
// and "Track". It loads while shown; in preview it shows the given data and never calls the
// engine.
class NewCompetitorsCard final : public QWidget {
    Q_OBJECT

public:
    NewCompetitorsCard(AppState &state, std::optional<NewCompetitorsStore::Preview> preview = std::nullopt,
                       QWidget *parent = nullptr);
    // Over a store of the caller's (tests hand it one with a stand-in engine).
    NewCompetitorsCard(NewCompetitorsStore *store, QWidget *parent = nullptr);
    ~NewCompetitorsCard() override;

    NewCompetitorsStore *store() const { return m_store; }
    Panel *panel() const { return m_panel; }
    SourceTag *thresholdTag() const { return m_tag; }
    QWidget *body() const { return m_body; }
    // The candidate rows shown, in order.
    QList<QWidget *> rows() const;
    // A row's button by its title ("Dismiss", "View App", "Track").
    static QAbstractButton *button(QWidget *row, const QString &title);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A candidate's row stays while its identity is listed.
    struct Shown {
        NewCompetitorsStore::Candidate candidate;
        bool operator==(const Shown &other) const { return candidate.identity == other.candidate.identity; }
    };

    void build();
    void render();
    QWidget *makeRow(const NewCompetitorsStore::Candidate &candidate);

    NewCompetitorsStore *m_store;
    Panel *m_panel = nullptr;
    QHBoxLayout *m_tagSlot = nullptr;
    SourceTag *m_tag = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    std::optional<std::int64_t> m_shownThreshold;
    // Made once and shown by the store's body; the failure is made anew only when its text
    // changes.
    SkeletonRows *m_placeholder = nullptr;
    LoadFailed *m_failure = nullptr;
    LoadFailed::Text m_failureText;
    InlineEmpty *m_empty = nullptr;
    std::unique_ptr<RowStack<Shown>> m_rows;
    QHash<QWidget *, AsyncButton *> m_tracks;
    std::unique_ptr<ErrorBanner> m_banner;
};

} // namespace Orvane
