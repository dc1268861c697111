#pragma once

#include <QWidget>

#include <optional>

class QBoxLayout;

namespace Orvane {

// A leading part and a trailing part side by side, the trailing one at the end; when the row
// is too narrow for the leading part's least width (`leadingLeast`, or its minimum size when
// larger) next to the trailing part's width, the trailing part goes under the leading one.
class StackingRow final : public QWidget {
    Q_OBJECT

public:
    StackingRow(QWidget *leading, QWidget *trailing, int leadingLeast, int spacing, QWidget *parent = nullptr);

    bool isStacked() const { return m_stacked; }
    // Where the trailing part sits beside the leading part (the end, centred or at the bottom);
    // under it, it sits at the start.
    void setTrailingAlignment(Qt::Alignment beside);
    // The trailing part shares the width with the leading part beside it, and takes the whole
    // width under it.
    void setTrailingStretch(bool stretch);
    // The width the trailing part takes beside the leading part, for a part that changes its
    // width once stacked (otherwise its preferred width is used).
    void setTrailingWidth(std::optional<int> width);
    // As narrow as the wider part: a row given less stacks rather than cut.
    QSize minimumSizeHint() const override;

signals:
    void stackedChanged(bool stacked);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);
    void place();

    QBoxLayout *m_layout;
    QWidget *m_leading;
    QWidget *m_trailing;
    int m_leadingLeast;
    Qt::Alignment m_beside = Qt::AlignRight | Qt::AlignVCenter;
    bool m_stretch = false;
    std::optional<int> m_trailingWidth;
    bool m_stacked = false;
};

} // namespace Orvane
