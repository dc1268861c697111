#pragma once

#include <QWidget>

class QBoxLayout;

namespace Orvane {

// A leading part and a trailing part side by side, the trailing one at the end; when the row
// is too narrow for the leading part's least width (`leadingLeast`, or its minimum size when
// larger) next to the trailing part's preferred width, the trailing part goes under the
// leading one, at the start.
class StackingRow final : public QWidget {
    Q_OBJECT

public:
    StackingRow(QWidget *leading, QWidget *trailing, int leadingLeast, int spacing, QWidget *parent = nullptr);

    bool isStacked() const { return m_stacked; }
    // Where the trailing part sits in the row: beside the leading part (the end, centred or at
    // the bottom) and under it (always at the start).
    void setTrailingAlignment(Qt::Alignment beside);
    // As narrow as the wider part: a row given less stacks rather than cut.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_layout;
    QWidget *m_leading;
    QWidget *m_trailing;
    int m_leadingLeast;
    Qt::Alignment m_beside = Qt::AlignRight | Qt::AlignVCenter;
    bool m_stacked = false;
};

} // namespace Orvane
