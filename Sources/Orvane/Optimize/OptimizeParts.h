#pragma once

#include "Kit/Theme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace Orvane {

// The small building blocks of the optimisation panels.
namespace OptimizeParts {

// A column on a rounded fill.
class Tile final : public QWidget {
public:
    Tile(ColorPair fill, qreal radius, int padding, int spacing, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorPair m_fill;
    qreal m_radius;
    QVBoxLayout *m_column;
};

// A titled section that folds open; closed at first.
class Fold final : public QWidget {
public:
    Fold(const QString &title, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }
    QAbstractButton *toggle() const { return m_toggle; }
    bool isOpen() const;
    void setOpen(bool open);

private:
    QAbstractButton *m_toggle;
    QWidget *m_content;
    QVBoxLayout *m_body;
    QString m_title;
};

// A part of a view made again only when what it shows (its key) changes, so a text field the
// user types in is never rebuilt under them by a change elsewhere.
class Slot final : public QWidget {
public:
    explicit Slot(QWidget *parent = nullptr);
    // Builds the content into a fresh column when `key` differs from the last one built.
    void show(const QString &key, const std::function<void(QVBoxLayout *)> &build);
    void clear();

private:
    QVBoxLayout *m_column;
    QPointer<QWidget> m_content;
    std::optional<QString> m_key;
};

} // namespace OptimizeParts

} // namespace Orvane
