#pragma once

#include "Rules/ListingLint.h"

#include <QWidget>

#include <functional>

namespace Orvane {

class HButton;

// One finding: level badge, message and, unless compact, the fix and the suggested value, its
// field and points, and "Fix with AI" when the host hands the finding on.
class LintFindingRow final : public QWidget {
    Q_OBJECT

public:
    using FixWithAI = std::function<void(const ListingLint::Finding &)>;

    // "Keywords · −4 points".
    static QString caption(const ListingLint::Finding &finding);

    LintFindingRow(ListingLint::Finding finding, bool compact, FixWithAI fixWithAI = {},
                   QWidget *parent = nullptr);
    const ListingLint::Finding &finding() const { return m_finding; }
    HButton *fixButton() const { return m_fix; }

private:
    ListingLint::Finding m_finding;
    HButton *m_fix = nullptr;
};

} // namespace Orvane
