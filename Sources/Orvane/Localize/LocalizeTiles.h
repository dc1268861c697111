#pragma once

#include "Kit/Clock.h"
#include "Kit/Icons.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;

namespace Orvane {

class HButton;
class ThemedLabel;

// A numbered step of the localisation home: its picture (optional: a missing one draws nothing),
// title, text, status line and the button that opens the step.
class BentoTile final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        int step = 1;
        QString illustration;
        QString title;
        QString text;
        QString status;
        bool done = false;
        QString action;
        bool primary = false;
        bool disabled = false;
        bool operator==(const Content &) const = default;
    };

    BentoTile(std::function<void()> onTap, QWidget *parent = nullptr);
    void setContent(const Content &content);
    const Content &content() const { return m_content; }
    HButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
    QLabel *m_picture = nullptr;
    QWidget *m_badge = nullptr;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_text = nullptr;
    ThemedLabel *m_status = nullptr;
    HButton *m_button = nullptr;
};

// A small tool tile: symbol, title and text; the whole tile is the button.
class SmallTile final : public QWidget {
    Q_OBJECT

public:
    SmallTile(Icon symbol, const QString &title, const QString &text, std::function<void()> onTap,
              QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// Three columns of at least 240 wide, fewer when the width cannot hold them.
class TileGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumn = 240;
    explicit TileGrid(QWidget *parent = nullptr);
    void addTile(QWidget *tile);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QGridLayout *m_grid = nullptr;
    std::vector<QWidget *> m_tiles;
    int m_columns = 3;
};

// The card under the home's tiles: listings are written for local search, shown by an example
// per market that changes every few seconds.
class LocalizationStoryView final : public QWidget {
    Q_OBJECT

public:
    struct Example {
        QString market;
        QString literal;
        QString local;
        QString meaning;
    };
    static const std::vector<Example> &examples();

    explicit LocalizationStoryView(std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~LocalizationStoryView() override;
    int selection() const { return m_selection; }
    void showExample(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> rotate(std::shared_ptr<Clock> clock, CancellationToken token);

    int m_selection = 0;
    QLabel *m_label = nullptr;
    QLabel *m_literal = nullptr;
    QLabel *m_local = nullptr;
    CancellationToken m_rotation;
};

} // namespace Orvane
