#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

class SymbolView;
class ThemedLabel;

// A notice strip inside a page: a tinted symbol beside a wrapping text, on an outlined card.
class NoticeBanner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr qreal cornerRadius = 10;

    NoticeBanner(Icon symbol, const QString &text, ColorPair tint, QWidget *parent = nullptr);

    SymbolView *symbol() const { return m_symbol; }
    ThemedLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolView *m_symbol;
    ThemedLabel *m_label;
};

} // namespace Orvane
