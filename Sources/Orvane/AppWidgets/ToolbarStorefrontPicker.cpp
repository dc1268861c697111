/*
 * Holds a storefront picker in a fixed-size frame and passes its picks on as its own activated
 * signal. Once bind() is called, navigation changes flow in through setSelection() and picks flow
 * out to setStorefront().
 */
#include "AppWidgets/ToolbarStorefrontPicker.h"

#include "Kit/StorefrontPicker.h"
#include "State/AppNavigation.h"

namespace Orvane {

ToolbarStorefrontPicker::ToolbarStorefrontPicker(const QString &selection, QWidget *parent)
    : QWidget(parent), m_picker(new StorefrontPicker(selection, this))
{
    setFixedSize(width, height);
    connect(m_picker, &StorefrontPicker::activated, this, &ToolbarStorefrontPicker::activated);
}

void ToolbarStorefrontPicker::bind(AppNavigation &navigation)
{
    // Binding again first drops both old links, so picks no longer reach the earlier navigation;
    // on the first call the handles are empty and nothing happens.
    disconnect(m_follows);
    disconnect(m_writes);
    m_navigation = &navigation;
    setSelection(navigation.storefront());
    m_follows = connect(&navigation, &AppNavigation::changed, this, [this] {
        if (m_navigation)
            setSelection(m_navigation->storefront());
    });
    m_writes = connect(this, &ToolbarStorefrontPicker::activated, &navigation,
                       [this](const QString &code) {
                           if (m_navigation)
                               m_navigation->setStorefront(code);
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
    // A picker 40 high gets y = (26 - 40) / 2 = -7, so it reaches 7 past the frame above and
    // below.
    m_picker->setGeometry(0, (height - natural.height()) / 2, natural.width(), natural.height());
}

} // namespace Orvane
