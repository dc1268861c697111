/*
 * Builds a titled card and stacks rows in it. The section owns the title label and the card, and
 * the rows go into a layout on the card, which makes the card their parent. Theme changes reach
 * both through applyTheme().
 */
#include "Kit/SettingsSection.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Orvane {

namespace {

// Has no theme connection of its own: it reads the surface colour at each paint, and the section
// asks it to repaint.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::continuousRect(QRectF(rect()), SettingsSection::cornerRadius),
                         Theme::shared().color(Theme::surface));
    }
};

} // namespace

// m_rows is built on m_card, so m_card has to stay declared before it in the class.
SettingsSection::SettingsSection(const QString &title, QWidget *parent)
    : QWidget(parent), m_titleText(title), m_title(new QLabel(title.toUpper(), this)), m_card(new Card(this)),
      m_rows(new QVBoxLayout(m_card))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    QFont font = Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title->setFont(font);
    m_title->setContentsMargins(titleInset, 0, 0, 0);
    // The label shows the title in upper case, so assistive tools are given it as it was written.
    m_title->setAccessibleName(title);
    m_title->setAccessibleDescription(QStringLiteral("Heading"));
    column->addWidget(m_title);
    m_rows->setContentsMargins(padding, 0, padding, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_card);
    connect(&Theme::shared(), &Theme::changed, this, &SettingsSection::applyTheme);
    applyTheme();
}

void SettingsSection::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void SettingsSection::addRowAfterDivider(QWidget *row)
{
    // The first row gets no divider. The count includes hidden rows, so a row added after a hidden
    // one still gets its divider.
    if (m_rows->count() > 0)
        m_rows->addWidget(new SettingDivider(m_card));
    m_rows->addWidget(row);
}

void SettingsSection::applyTheme()
{
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::muted));
    m_title->setPalette(palette);
    m_card->update();
}

} // namespace Orvane
