/*
 * Lays out a spinner and a footnote-sized label in one row, with the label's text as the widget's
 * accessible name.
 */
#include "Kit/LoadingLine.h"

#include "Kit/Fonts.h"
#include "Kit/Spinner.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>

namespace Orvane {

LoadingLine::LoadingLine(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    m_spinner = new Spinner;
    m_label =
        new ThemedLabel(text, Fonts::system(Theme::metrics().font.footnote), Theme::secondary);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so spinner and label stay together at the start.
    row->addStretch(1);
    setAccessibleName(text);
}

} // namespace Orvane
