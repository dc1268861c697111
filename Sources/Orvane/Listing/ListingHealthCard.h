#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/RowStack.h"
#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Orvane {

class HButton;
class LintFindingRow;
class LoadFailed;
class Panel;

// The compact listing check of the home overview: score ring, verdict, counts, the first three
// findings with "Fix with AI", and "See All" for the full panel.
class ListingHealthCard final : public QWidget {
    Q_OBJECT

public:
    enum class Shown { Loading, Error, Result };
    static constexpr int shownFindings = 3;

    ListingHealthCard(AppState *state, SavedApp app, std::optional<ListingLint> preset = std::nullopt,
                      ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);

    ListingCheckStore &store() { return *m_store; }
    Shown shown() const;
    HButton *seeAllButton() const { return m_seeAll; }
    QList<LintFindingRow *> findingRows() const;
    // The inline note of a failed check, while it shows.
    LoadFailed *failure() const;
    // "See All": the keywords screen, on its Optimize tab.
    void seeAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One part of the card as drawn from the check's result; a part is made again only when
    // its value changes.
    struct Part {
        enum class Kind { Loading, Failure, Head, NoIssues, Gap, Divider, Finding, PrivateKeywords } kind;
        std::int64_t score = 0;
        QString locale;
        QString counts;
        ListingLint::Finding finding;
        // The failure's own text, for a failure.
        QString error;
        bool operator==(const Part &) const = default;
    };
    QWidget *makePart(const Part &part, QWidget *parent);
    void render();

    ListingCheckStore *m_store;
    ErrorBanner m_banner;
    Panel *m_panel;
    QWidget *m_body;
    HButton *m_seeAll = nullptr;
    std::unique_ptr<RowStack<Part>> m_parts;
};

} // namespace Orvane
