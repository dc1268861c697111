#pragma once

#include "Kit/HOption.h"

#include <QAbstractButton>

namespace Orvane {

class HOptionIcon;
class MenuModel;

// One row of a pop-up menu: icon, title cut at the end, and a check mark on the chosen option.
// The pointer entering it moves the menu's highlight here; there is no hover colour of its own.
class MenuRow final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 30;
    static constexpr int padding = 10;
    static constexpr int spacing = 8;
    static constexpr int minimumGap = 8;
    static constexpr int iconSize = 16;
    static constexpr int checkExtent = 11;
    static constexpr qreal cornerRadius = 7;

    MenuRow(const HOption &option, int index, bool chosen, MenuModel *model, QWidget *parent = nullptr);

    const HOption &option() const { return m_option; }
    int index() const { return m_index; }
    bool isChosen() const { return m_chosen; }
    bool isHighlighted() const;
    HOptionIcon *iconView() const { return m_icon; }
    // Where the title is drawn, and the text it shows there after cutting.
    QRectF titleRect() const;
    QString shownTitle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    HOption m_option;
    int m_index;
    bool m_chosen;
    MenuModel *m_model;
    HOptionIcon *m_icon = nullptr;
};

} // namespace Orvane
