#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace Orvane {

// The scrolling column a page's content sits in: no frame, no horizontal scrolling, the body
// as wide as the viewport, its sections one under another `spacing` apart.
class PageScroll : public QScrollArea {
    Q_OBJECT

public:
    enum class Backdrop {
        // On the page's own background: the viewport and the body draw nothing.
        Page,
        // The body paints the window background itself and keeps a margin on the right where
        // a scroll bar would be.
        Own,
    };

    explicit PageScroll(int spacing, Backdrop backdrop = Backdrop::Page, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    QVBoxLayout *column() const { return m_column; }

private:
    QWidget *m_body;
    QVBoxLayout *m_column;
};

} // namespace Orvane
