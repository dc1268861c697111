#pragma once

#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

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
    QAbstractButton *toggle() const { return m_toggle; }
    const QList<LintFindingRow *> &findingRows() const { return m_rows; }

private:
    void render();

    DraftLintCheck *m_check;
    QAbstractButton *m_toggle = nullptr;
    QWidget *m_body;
    QList<LintFindingRow *> m_rows;
};

} // namespace Orvane
