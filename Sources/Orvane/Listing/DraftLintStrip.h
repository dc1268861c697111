#pragma once

#include "Kit/RowStack.h"
#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace Orvane {

class LintFindingRow;

// A one-line live check under text that is still a draft, which folds open into its findings.
// It shows nothing before the first result.
class DraftLintStrip final : public QWidget {
    Q_OBJECT

public:
    DraftLintStrip(AppState *state, std::shared_ptr<Clock> clock = Clock::system(),
                   QWidget *parent = nullptr);

    DraftLintCheck &check() { return *m_check; }
    void setDraft(QString locale, std::map<QString, QString> fields, std::optional<QString> appID)
    {
        m_check->setDraft(std::move(locale), std::move(fields), std::move(appID));
    }

    // The folded line's text parts, for a result: "Listing check 82", then per level present
    // its count, and the first finding's message while folded.
    // While there is a result.
    QAbstractButton *toggle() const;
    QList<LintFindingRow *> findingRows() const;

private:
    // What the folded line shows.
    struct Face {
        ListingLint result;
        bool open = false;
        bool operator==(const Face &) const = default;
    };
    void render();

    DraftLintCheck *m_check;
    QAbstractButton *m_toggle;
    QWidget *m_body;
    std::unique_ptr<RowStack<Face>> m_face;
    std::unique_ptr<RowStack<ListingLint::Finding>> m_rows;
};

} // namespace Orvane
