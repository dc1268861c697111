#pragma once

#include <QAbstractButton>

namespace Orvane {

class GapsPhone;

// One keyword of the gaps card's list: a plain button with the keyword and its rival count,
// on an accent tint while it is the phone's selected gap. It takes the keyboard focus; a click,
// Space or Return picks the keyword. Read as its text, and as selected while it is.
class GapKeywordRow final : public QAbstractButton {
    Q_OBJECT

public:
    GapKeywordRow(GapsPhone *phone, int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool isSelected() const;
    // Follows the phone's selection: the tint, the weight and what assistive technology reads.
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    GapsPhone *m_phone;
    int m_index;
    // The focus came from the keyboard, so the row shows a ring.
    bool m_keyboardFocus = false;
};

} // namespace Orvane
