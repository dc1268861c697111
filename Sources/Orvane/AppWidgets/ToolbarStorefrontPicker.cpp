#include "AppWidgets/ToolbarStorefrontPicker.h"

#include "Kit/StorefrontPicker.h"
#include "State/AppState.h"

namespace Orvane {

ToolbarStorefrontPicker::ToolbarStorefrontPicker(const QString &selection, QWidget *parent)
    : QWidget(parent), m_picker(new StorefrontPicker(selection, this))
{
    setFixedSize(width, height);
    connect(m_picker, &StorefrontPicker::activated, this, &ToolbarStorefrontPicker::activated);
}

void ToolbarStorefrontPicker::bind(AppState &state)
{
    disconnect(m_follows);
    disconnect(m_writes);
    m_state = &state;
    setSelection(state.navigation().storefront());
    m_follows = connect(&state.navigation(), &AppNavigation::changed, this, [this] {
        if (m_state)
            setSelection(m_state->navigation().storefront());
    });
    m_writes = connect(this, &ToolbarStorefrontPicker::activated, &state, [this](const QString &code) {
        if (m_state)
            m_state->navigation().setStorefront(code);
    });
}

QString ToolbarStorefrontPicker::selection() const
{
    return m_picker->selection();
}

void ToolbarStorefrontPicker::setSelection(const QString &code)
{
    m_picker->setSelection(code);
}

// The picker keeps its own height, glow room included, centred on the toolbar's 26 points.
void ToolbarStorefrontPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize natural(width, m_picker->sizeHint().height());
    m_picker->setGeometry(0, (height - natural.height()) / 2, natural.width(), natural.height());
}

} // namespace Orvane
