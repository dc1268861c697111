/*
 * Builds the page frame once, in the constructor: header, optional tab row and content stacked in
 * one column, which pageContainer() wraps. The selection is held here as well as in the tab
 * widget, so it can be read and set even when there is no tab row. setContent() can later swap the
 * column's last item without touching the rest.
 */
#include "AppWidgets/SectionPage.h"

#include "AppWidgets/SectionBot.h"
#include "Kit/BetaTag.h"
#include "Kit/Fonts.h"
#include "Kit/PageContainer.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/TourTargets.h"
#include "State/BotMoods.h"

#include <QBoxLayout>
#include <QFontMetricsF>

#include <cmath>

namespace Orvane {

SectionPage::SectionPage(Options options, BotMoods *moods, QWidget *parent)
    : QWidget(parent), m_trailing(options.trailing), m_selection(options.selection)
{
    auto *column = new QWidget;
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);

    m_header = new QWidget;
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(Theme::metrics().spacing.l);
    if (options.bot) {
        Q_ASSERT_X(moods, "SectionPage", "a page with a mascot needs the mascots' moods");
        // Where asserts are compiled out, missing moods leave the page without a mascot.
        if (moods) {
            m_bot = new SectionBot(*moods, *options.bot, botSize, true, false);
            header->addWidget(m_bot, 0, Qt::AlignVCenter);
        }
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xs);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Theme::metrics().spacing.m);
    m_title =
        new ThemedLabel(options.title, Fonts::system(Theme::metrics().font.title, QFont::DemiBold),
                        Theme::foreground);
    titleRow->addWidget(m_title, 0, Qt::AlignTop);
    if (options.beta) {
        m_beta = new BetaTag(QStringLiteral("Beta"));
        // On the title's baseline.
        const int titleBaseline = int(std::lround(QFontMetricsF(m_title->font()).ascent()));
        auto *tagColumn = new QVBoxLayout;
        tagColumn->setContentsMargins(0, std::max(0, titleBaseline - m_beta->baseline()), 0, 0);
        tagColumn->addWidget(m_beta);
        // Takes the spare height below the tag, so it stays at the computed offset.
        tagColumn->addStretch(1);
        titleRow->addLayout(tagColumn);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_subtitle = new ThemedLabel(options.subtitle, Fonts::system(Theme::metrics().font.body),
                                 Theme::secondary);
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    if (m_trailing) {
        header->addSpacing(Theme::metrics().spacing.l);
        header->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    m_column->addWidget(m_header);

    if (options.tabs.size() >= 2) {
        m_tabs = new UnderlineTabs(options.tabs);
        // Set before the connection below, so the initial selection is not reported as a click.
        m_tabs->setSelection(m_selection);
        m_tabs->setProperty(anchorProperty, QStringLiteral("page.tabs"));
        tourTarget(m_tabs, QStringLiteral("page.tabs"));
        connect(m_tabs, &UnderlineTabs::activated, this, [this](const QVariant &value) {
            // Stored before the signal, so a slot that calls selection() already gets the new tab.
            m_selection = value;
            emit tabActivated(value);
        });
        m_column->addWidget(m_tabs);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageContainer(column));
    // Comes last because setContent() appends to the column, which puts the content under the
    // header and tabs.
    setContent(options.content);
}

QVariant SectionPage::selection() const
{
    return m_selection;
}

void SectionPage::setSelection(const QVariant &value)
{
    m_selection = value;
    if (m_tabs)
        m_tabs->setSelection(value);
}

void SectionPage::setContent(QWidget *content)
{
    // Without this, passing the current content again would delete it and then use it.
    if (m_content == content)
        return;
    // The guarded pointer is null if the content was already destroyed elsewhere, and deleting
    // null does nothing.
    delete m_content;
    m_content = content;
    if (!content)
        return;
    content->setProperty(anchorProperty, QStringLiteral("page.content"));
    tourTarget(content, QStringLiteral("page.content"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The only stretch in the column, so spare height goes to the content.
    m_column->addWidget(content, 1);
}

} // namespace Orvane
