/*
 * Lays out one lint finding as a row: the badge, a column of texts and, if the host passes a
 * callback, a button that hands the finding to it. Everything is built in the constructor from the
 * row's own copy of the finding, so showing another finding takes a new row.
 */
#include "Listing/LintFindingRow.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintLevelBadge.h"

#include <QBoxLayout>
#include <QLabel>

namespace Orvane {

// The sign is put in front as text, so the impact is expected as a positive number: 4 reads as "−4
// points".
QString LintFindingRow::caption(const ListingLint::Finding &finding)
{
    return ListingLint::fieldLabel(finding.field) + QStringLiteral(" · −") +
           QString::number(finding.impact) + QStringLiteral(" points");
}

// The parameter is moved into m_finding, so the body reads only the member. The callback may be
// empty.
LintFindingRow::LintFindingRow(ListingLint::Finding finding, bool compact, FixWithAI fixWithAI,
                               QWidget *parent)
    : QWidget(parent), m_finding(std::move(finding))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
    row->setSpacing(Theme::metrics().spacing.m);

    auto *badgeColumn = new QVBoxLayout;
    badgeColumn->setContentsMargins(0, Theme::metrics().spacing.hair, 0, 0);
    badgeColumn->addWidget(new LintLevelBadge(m_finding.level, this));
    // The stretch holds the badge beside the first line when the texts run over several lines.
    badgeColumn->addStretch(1);
    row->addLayout(badgeColumn);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.tight);
    auto *message = new ThemedLabel(m_finding.message,
                                    Fonts::system(Theme::metrics().font.footnote, QFont::Medium),
                                    Theme::foreground, this);
    message->setWordWrap(true);
    texts->addWidget(message);
    if (!compact) {
        auto *fix = new ThemedLabel(m_finding.fix, Fonts::system(Theme::metrics().font.footnote),
                                    Theme::secondary, this);
        fix->setWordWrap(true);
        texts->addWidget(fix);
        // The suggested value is optional, and a compact row leaves it out even when there is one.
        if (m_finding.fixedValue) {
            auto *value = new ThemedLabel(*m_finding.fixedValue, Fonts::monospace(Theme::metrics().font.caption),
                                          Theme::secondary, this);
            value->setMaximumLines(2);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setToolTip(QStringLiteral("Suggested value"));
            value->setMargin(6);
            // A label paints no background by default; this makes it fill itself with the
            // palette's Window colour set below.
            value->setAutoFillBackground(true);
            QPalette palette = value->palette();
            palette.setColor(QPalette::Window, Theme::shared().color(Theme::surfaceSecondary));
            value->setPalette(palette);
            texts->addWidget(value);
        }
    }
    // The points are added in compact rows too.
    auto *points = new ThemedLabel(caption(m_finding), Fonts::system(Theme::metrics().font.caption),
                                   Theme::muted, this);
    points->setToolTip(QStringLiteral("Points this costs in the heuristic score"));
    texts->addWidget(points);
    row->addLayout(texts, 1);

    // Without a callback no button is made and m_fix stays null, so callers of fixButton() must
    // check it.
    if (fixWithAI) {
        row->addSpacing(Theme::metrics().spacing.m);
        m_fix = new HButton(QStringLiteral("Fix with AI"), HButton::Kind::Secondary, this);
        m_fix->setSymbol(Icon::Sparkles);
        m_fix->setControlSize(ControlSize::Small);
        m_fix->setToolTip(QStringLiteral("Open the chat with this finding attached"));
        auto *buttonColumn = new QVBoxLayout;
        buttonColumn->addWidget(m_fix);
        buttonColumn->addStretch(1);
        row->addLayout(buttonColumn);
        // The lambda holds a copy of the callback, since the parameter is gone by the time of a
        // click. The finding is passed by reference from the row.
        connect(m_fix, &HButton::clicked, this, [this, fixWithAI] { fixWithAI(m_finding); });
    }
}

} // namespace Orvane
