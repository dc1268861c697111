#pragma once

#include "KeywordOverlap/PriorityTerm.h"

#include <QWidget>

namespace Orvane {

// One word of the overlap's priority list: rank, word chip, status, estimates and advice.
class PriorityRow final : public QWidget {
    Q_OBJECT

public:
    PriorityRow(int rank, PriorityTerm term, QWidget *parent = nullptr);

    const PriorityTerm &term() const { return m_term; }

private:
    PriorityTerm m_term;
};

} // namespace Orvane
