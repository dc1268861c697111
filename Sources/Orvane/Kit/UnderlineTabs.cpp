/*
 * Draws a row of text tabs and keeps the checked button in step with one selection value. A click
 * stores the tab's value through setSelection(), whose refresh() sets every button's checked
 * state, and only then emits activated, so a listener already sees the new selection. Tabs and
 * buttons are kept in the same order, and refresh() relies on their indexes matching.
 */
#include "Kit/UnderlineTabs.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

QFont tabFont(bool selected)
{
    return Fonts::system(UnderlineTabs::titleSize, selected ? QFont::DemiBold : QFont::Normal);
}

// One tab: its title over the underline, at the ideal size of the bold title so that a tab
// keeps its width when chosen. Checked while selected.
class TabButton final : public QAbstractButton {
public:
    TabButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The Tab key can focus a tab; a mouse click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }

    QSize sizeHint() const override
    {
        // Rounded up so the text is not clipped: a bold title 41.3 wide and 15.2 high asks for 42
        // by 16 + 7 + 2 = 25.
        const QFontMetricsF metrics(tabFont(true));
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))),
                     int(std::ceil(metrics.height())) + UnderlineTabs::underlineGap + UnderlineTabs::underlineHeight);
    }

protected:
    // The whole rectangle takes clicks.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    // Selection is the caller's: a click reports, the owner checks.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        const bool selected = isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = tabFont(selected);
        const QFontMetricsF metrics(font);
        const qreal titleWidth = metrics.horizontalAdvance(text());
        // Centres the title in the weight drawn now: one 36 wide in a 42 wide tab starts at 3, and
        // its underline spans the same 36.
        const qreal left = (width() - titleWidth) / 2;
        // The keyboard's focus turns the title to the accent and underlines it, faintly when
        // the tab is not the chosen one.
        const bool focused = Painting::showsFocus(*this);
        painter.setFont(font);
        painter.setPen(theme.color(focused ? Theme::accent : selected ? Theme::foreground : Theme::secondary));
        painter.drawText(QRectF(0, 0, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
        if (selected || focused) {
            const QRectF underline(left, height() - UnderlineTabs::underlineHeight, titleWidth,
                                   UnderlineTabs::underlineHeight);
            painter.fillPath(Painting::capsule(underline),
                             selected ? theme.color(Theme::accent) : Painting::faded(theme.color(Theme::accent), 0.4));
        }
    }
};

// The hairline across the row, over the tabs.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::border));
    }
};

} // namespace

UnderlineTabs::UnderlineTabs(QList<Tab> tabs, QWidget *parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_hairline(new Hairline(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (const Tab &tab : std::as_const(m_tabs)) {
        auto *button = new TabButton(tab.title, this);
        // The lambda holds its own copy, because the loop's variables are gone by the time a click
        // comes.
        const QVariant value = tab.value;
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            setSelection(value);
            emit activated(value);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The hairline was created before the buttons, and later children stack above earlier ones, so
    // it has to be raised here.
    m_hairline->raise();
    refresh();
}

// Emits nothing, so a caller may set a value from its own activated handler without starting a
// loop.
void UnderlineTabs::setSelection(const QVariant &value)
{
    m_selection = value;
    refresh();
}

int UnderlineTabs::selectedIndex() const
{
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        // An invalid QVariant, as before the first setSelection(), matches no tab. With duplicate
        // values the first tab wins.
        if (m_selection.isValid() && m_tabs[i].value == m_selection)
            return int(i);
    }
    return -1;
}

QList<QAbstractButton *> UnderlineTabs::buttons() const
{
    return m_buttons;
}

void UnderlineTabs::refresh()
{
    // With no match this is -1, which equals no index, so every button ends up unchecked.
    // setChecked() still works with the empty nextCheckState(), which only stops a click from
    // toggling.
    const int selected = selectedIndex();
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == selected);
}

void UnderlineTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The hairline is in no layout, so it is placed by hand on the bottom pixel row: at height 25
    // it lies at y 24.
    m_hairline->setGeometry(0, height() - 1, width(), 1);
    m_hairline->raise();
}

} // namespace Orvane
