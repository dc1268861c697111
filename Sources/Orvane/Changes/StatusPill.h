#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QString>
#include <QWidget>

namespace Orvane {

// Where a staged change stands, as a tinted capsule with a symbol; dimmed while a call for the
// change is in flight.
class StatusPill final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString text;
        Icon symbol;
        ColorPair color;
        bool operator==(const Content &) const = default;
    };
    // An unknown status reads as itself with its words capitalised.
    static Content content(const QString &status);

    static constexpr qreal fillOpacity = 0.12;
    static constexpr qreal workingOpacity = 0.6;

    explicit StatusPill(QWidget *parent = nullptr);
    void setStatus(const QString &status, bool working);
    const Content &shown() const { return m_content; }
    bool isWorking() const { return m_working; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
    bool m_working = false;
};

// When a new value becomes public.
class LivePill final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString text;
        ColorPair color;
        bool operator==(const Content &) const = default;
    };
    static Content content(const QString &goesLive);

    static constexpr qreal fillOpacity = 0.14;

    explicit LivePill(QWidget *parent = nullptr);
    void setGoesLive(const QString &goesLive);
    const Content &shown() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
};

} // namespace Orvane
