#pragma once

#include <QAbstractAnimation>
#include <QLabel>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

namespace Orvane {

// Placeholders shown while a screen waits for its data: grey rounded blocks in the rough
// layout of the content to come, pulsing between full and 55 % opacity. Each placeholder is one
// widget that paints the shapes of a pure layout function (tested on its own), and one shared
// clock drives every pulse on screen; it stops when nothing pulses.

struct SkeletonShape {
    enum class Kind {
        Block,   // a pulsing block (Theme.border)
        Card,    // a still background (Theme.surface)
        Divider, // a still line between rows
    };
    Kind kind;
    QRectF rect;
    qreal radius = 0;
    bool operator==(const SkeletonShape &) const = default;
};

struct SkeletonLayout {
    std::vector<SkeletonShape> shapes;
    qreal height = 0;

    // The blocks alone, in drawing order.
    std::vector<QRectF> blocks() const;
    // Appends another layout moved by `offset`.
    void append(const SkeletonLayout &other, QPointF offset);
};

struct SkeletonStyle {
    static constexpr qreal dimOpacity = 0.55;
    // Each way of the pulse.
    static constexpr int pulseHalfPeriodMs = 900;
    static constexpr qreal textSpacing = 8;
    static constexpr qreal lastLineMaxWidth = 260;
    static constexpr qreal dividerOpacity = 0.5;
    static constexpr qreal cardPadding = 16;
    static constexpr qreal cardRadius = 16;

    // The opacity of a pulsing block `elapsedMs` after it appeared.
    static qreal pulseOpacity(qint64 elapsedMs);
};

// The one clock of all pulses. It runs on Qt's animation timer only while some placeholder on
// screen pulses.
class PulseClock final : public QAbstractAnimation {
    Q_OBJECT

public:
    static PulseClock &shared();

    int duration() const override { return -1; }
    qint64 elapsed() const { return m_elapsed; }

    void subscribe(QWidget *widget);
    void unsubscribe(QWidget *widget);
    int subscribers() const { return int(m_widgets.size()); }

protected:
    void updateCurrentTime(int currentTime) override;

private:
    using QAbstractAnimation::QAbstractAnimation;
    QSet<QWidget *> m_widgets;
    qint64 m_elapsed = 0;
};

// The widget every placeholder is: paints its layout for its width, pulses while shown.
class SkeletonView : public QWidget {
    Q_OBJECT

public:
    // `label` is what assistive technology reads for the whole placeholder ("Loading").
    explicit SkeletonView(const QString &label = {}, QWidget *parent = nullptr);
    ~SkeletonView() override;

    virtual SkeletonLayout layoutFor(qreal width) const = 0;
    // The width it keeps when it does not stretch; none fills what it is offered.
    virtual std::optional<qreal> naturalWidth() const { return std::nullopt; }

    // The opacity its blocks are drawn at now.
    qreal blockOpacity() const;
    bool isPulsing() const { return m_pulsing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updatePulse();

    bool m_pulsing = false;
    qint64 m_pulseStart = 0;
};

class SkeletonBlock final : public SkeletonView {
    Q_OBJECT
public:
    SkeletonBlock(std::optional<qreal> width, qreal height, qreal radius, QWidget *parent = nullptr);
    static SkeletonLayout layout(std::optional<qreal> width, qreal height, qreal radius, qreal offered);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_width, m_height, m_radius, width); }
    std::optional<qreal> naturalWidth() const override { return m_width; }

private:
    std::optional<qreal> m_width;
    qreal m_height;
    qreal m_radius;
};

class SkeletonText final : public SkeletonView {
    Q_OBJECT
public:
    SkeletonText(int lines, qreal lineHeight, QWidget *parent = nullptr);
    static SkeletonLayout layout(int lines, qreal lineHeight, qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_lines, m_lineHeight, width); }

private:
    int m_lines;
    qreal m_lineHeight;
};

class SkeletonRows final : public SkeletonView {
    Q_OBJECT
public:
    struct Options {
        int count = 5;
        bool icon = true;
        int columns = 2;
        QString label = QStringLiteral("Loading");
        QList<qreal> widths = {180, 140, 210, 160, 120, 190};
    };
    explicit SkeletonRows(Options options, QWidget *parent = nullptr);
    static SkeletonLayout layout(const Options &options, qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_options, width); }

private:
    Options m_options;
};

class SkeletonMetricCard final : public SkeletonView {
    Q_OBJECT
public:
    explicit SkeletonMetricCard(QWidget *parent = nullptr);
    static SkeletonLayout layout(qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(width); }
};

class SkeletonMetricRow final : public SkeletonView {
    Q_OBJECT
public:
    explicit SkeletonMetricRow(int count, QWidget *parent = nullptr);
    static SkeletonLayout layout(int count, qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_count, width); }

private:
    int m_count;
};

class SkeletonPanel final : public SkeletonView {
    Q_OBJECT
public:
    explicit SkeletonPanel(int lines, QWidget *parent = nullptr);
    static SkeletonLayout layout(int lines, qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_lines, width); }

private:
    int m_lines;
};

class SkeletonChart final : public SkeletonView {
    Q_OBJECT
public:
    SkeletonChart(qreal height, QList<qreal> bars, QWidget *parent = nullptr);
    static SkeletonLayout layout(qreal plotHeight, const QList<qreal> &bars, qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(m_height, m_bars, width); }

private:
    qreal m_height;
    QList<qreal> m_bars;
};

// The placeholder of an app's detail page: icon and name, metric tiles, screenshots, a panel.
class AppDetailSkeleton final : public SkeletonView {
    Q_OBJECT
public:
    explicit AppDetailSkeleton(QWidget *parent = nullptr);
    static SkeletonLayout layout(qreal width);
    SkeletonLayout layoutFor(qreal width) const override { return layout(width); }
};

// A line saying what is being fetched, placed beside skeletons; it does not pulse.
class SkeletonStatus final : public QLabel {
    Q_OBJECT
public:
    explicit SkeletonStatus(const QString &text, QWidget *parent = nullptr);

private:
    void applyTheme();
};

} // namespace Orvane
