#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace Orvane {

// The card that holds nearly every block of a screen: an optional heading row (title, and
// controls at its right end), the content, on the surface colour with large rounded corners.
// With `fillHeight` it takes all the height it is offered and keeps its content at the top;
// otherwise it is as tall as its content.
class Panel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr qreal cornerRadius = 16;
    static constexpr int titleSize = 13;

    Panel(std::optional<QString> title, QWidget *trailing, bool fillHeight, QWidget *content,
          QWidget *parent = nullptr);

    bool fillsHeight() const { return m_fillHeight; }
    QWidget *content() const { return m_content; }
    QWidget *trailing() const { return m_trailing; }
    // Absent without a title.
    QLabel *titleLabel() const { return m_title; }
    // The heading row exists exactly when there is a title or a trailing view.
    bool hasHeading() const { return m_title || m_trailing; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_fillHeight;
    QLabel *m_title = nullptr;
    QWidget *m_trailing;
    QWidget *m_content;
};

} // namespace Orvane
