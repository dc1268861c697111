#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace Orvane {

// A page's title row: the title, an optional subtitle under it, and controls at the right end
// that line up with the title's first line.
class PageHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr int titleSize = 24;
    static constexpr int subtitleSize = 13;

    PageHeader(const QString &title, std::optional<QString> subtitle, QWidget *trailing,
               QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *trailing() const { return m_trailing; }

    // How far below the title's top a control of `height` starts so that its middle meets the
    // middle of the capitals of a title set in `titleFont`; negative when it starts above.
    static int trailingOffset(const QFont &titleFont, int height);

private:
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    QWidget *m_trailing;
};

} // namespace Orvane
