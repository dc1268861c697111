#pragma once

#include "Kit/Clock.h"
#include "Kit/Icons.h"

#include <QEasingCurve>
#include <QLabel>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QGridLayout;
class QVariantAnimation;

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
// per market that fades to the next every few seconds while the window is active and motion is
// not reduced.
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
    static constexpr std::chrono::milliseconds shownFor{4800};
    static constexpr std::chrono::milliseconds fadeOut{300};
    static constexpr std::chrono::milliseconds fadeGap{350};
    static constexpr std::chrono::milliseconds fadeIn{350};

    explicit LocalizationStoryView(std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~LocalizationStoryView() override;
    int selection() const { return m_selection; }
    // Whether the example row is shown (it is faded out between two examples).
    bool exampleVisible() const { return m_visible; }
    bool rotating() const { return m_rotating; }
    // Label, the two word cards and the arrow on one line; stacked without the arrow when narrow.
    bool stacked() const { return m_stacked; }
    QWidget *exampleLabel() const { return m_label; }
    QWidget *literalCard() const { return m_literal; }
    QWidget *localCard() const { return m_local; }
    void showExample(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool motionAllowed() const;
    // Starts over from a shown example when whether motion is allowed changed.
    void followMotion();
    void restart();
    void setVisibleAnimated(bool visible, std::chrono::milliseconds duration, QEasingCurve curve);
    void arrange();
    // The next example after the shown one's time, faded out and in, and so on until cancelled.
    void rotateLater(CancellationToken token);

    std::shared_ptr<Clock> m_clock;
    int m_selection = 0;
    bool m_visible = true;
    bool m_rotating = false;
    std::optional<bool> m_motion;
    bool m_stacked = false;
    QWidget *m_row = nullptr;
    QBoxLayout *m_rowLayout = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_literal = nullptr;
    QWidget *m_local = nullptr;
    QWidget *m_arrow = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation *m_fade = nullptr;
    CancellationToken m_rotation;
};

} // namespace Orvane
