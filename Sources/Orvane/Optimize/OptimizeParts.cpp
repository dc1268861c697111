/*
 * Provides the widgets the optimisation panels are put together from: a filled tile, a section
 * that folds, and a slot with replaceable content. Tile and Fold hand out a column for the caller
 * to fill. Slot instead takes a builder and runs it only for a new key.
 */
#include "Optimize/OptimizeParts.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Kit/ThemedLabel.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace Orvane::OptimizeParts {

Tile::Tile(ColorPair fill, qreal radius, int padding, int spacing, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    Theme::repaintOnChange(this);
}

void Tile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::continuousRect(QRectF(rect()), m_radius), Theme::shared().color(m_fill));
}

Fold::Fold(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.l);
    auto *toggle = new HButton(title, HButton::Kind::Ghost, this);
    toggle->setControlSize(ControlSize::Small);
    toggle->setLabelColor(Theme::foreground);
    m_toggle = toggle;
    column->addWidget(toggle, 0, Qt::AlignLeft);
    m_content = new QWidget(this);
    m_body = new QVBoxLayout(m_content);
    m_body->setContentsMargins(Theme::metrics().spacing.xl, 0, 0, 0);
    m_body->setSpacing(Theme::metrics().spacing.ml);
    column->addWidget(m_content);
    QObject::connect(toggle, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    setOpen(false);
}

// isHidden() reads the content's own flag, so the answer holds even while the fold itself is off
// screen, where isVisible() would be false.
bool Fold::isOpen() const { return !m_content->isHidden(); }

void Fold::setOpen(bool open)
{
    m_content->setVisible(open);
    m_toggle->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + m_title);
}

Slot::Slot(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void Slot::show(const QString &key, const std::function<void(QVBoxLayout *)> &build)
{
    // The pointer turns null if the content is deleted elsewhere, and then the same key builds
    // again.
    if (m_key == key && m_content)
        return;
    clear();
    m_key = key;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.l);
    // Runs before show() returns and is not stored, so builders may capture the caller's locals by
    // reference.
    build(column);
    m_column->addWidget(m_content);
    // A builder that adds nothing leaves the slot hidden, so it takes no room in the layout.
    setVisible(column->count() > 0);
}

void Slot::clear()
{
    delete m_content;
    m_key.reset();
    setVisible(false);
}

} // namespace Orvane::OptimizeParts
