/*
 * Lays out one priority term from left to right: rank, word chip, listing status, then estimates
 * and advice at the right edge. Everything is built in the constructor from the term, and there is
 * no setter, so a changed term needs a new row. Optional parts that are absent simply add no
 * widget.
 */
#include "Competitors/PriorityRow.h"
#include "Support/Format.h"

#include "Competitors/Capsule.h"
#include "KeywordOverlap/KeywordOverlap.h"
#include "Competitors/KeywordOverlapStore.h"
#include "Competitors/MetricBadge.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>

namespace Orvane {

namespace {

// Muted and any value outside the enum leave the switch and get the muted colour. With no default
// case, a compiler can warn when a new tint is not handled.
ColorPair tintColor(KeywordOverlap::Tint tint)
{
    switch (tint) {
    case KeywordOverlap::Tint::Success:
        return Theme::success;
    case KeywordOverlap::Tint::Warning:
        return Theme::warning;
    case KeywordOverlap::Tint::Muted:
        break;
    }
    return Theme::muted;
}

} // namespace

// The term is moved into the member, so the body must read m_term and not the parameter, which has
// been emptied by then.
PriorityRow::PriorityRow(int rank, PriorityTerm term, QWidget *parent)
    : QWidget(parent), m_term(std::move(term))
{
    setObjectName(QStringLiteral("priorityRow"));
    setToolTip(m_term.missing ? KeywordOverlapStore::missingHelp() : KeywordOverlapStore::inListingHelp());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Theme::metrics().spacing.compact, 0, Theme::metrics().spacing.compact);
    row->setSpacing(Theme::metrics().spacing.m);
    auto *number = new ThemedLabel(QString::number(rank),
                                   Fonts::system(Theme::metrics().font.caption, QFont::DemiBold),
                                   Theme::muted, this);
    // A fixed width with right alignment lines up ranks 9 and 10 on their last digit and starts
    // the chips of all rows at the same place.
    number->setFixedWidth(16);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(number);

    Capsule::Style chip;
    chip.fontSize = 12;
    chip.weight = QFont::Medium;
    // A word in the listing keeps the capsule's default fill and outline.
    if (m_term.missing) {
        chip.fill = Theme::accentSubtle;
        chip.outline = Theme::accent;
        chip.outlineOpacity = 0.25;
    }
    row->addWidget(new Capsule(m_term.term, chip, this));
    row->addWidget(
        new ThemedLabel(m_term.missing ? QStringLiteral("Missing") : QStringLiteral("In listing"),
                        Fonts::system(Theme::metrics().font.badge, QFont::DemiBold),
                        m_term.missing ? Theme::accent : Theme::muted, this));
    row->addStretch(1);
    // The stretch can shrink to nothing in a narrow row; this spacing still keeps the two halves
    // apart.
    row->addSpacing(Theme::metrics().spacing.l);
    // Tests whether the estimates are present, not their value, so a demand of 0 still gets a
    // badge. The app count appears only when both are absent; with one present, that one is shown
    // alone.
    if (!m_term.demand && !m_term.competition) {
        row->addWidget(
            new ThemedLabel(Format::count(m_term.usedBy, QStringLiteral("app"), QStringLiteral("apps")),
                            Fonts::system(Theme::metrics().font.caption), Theme::muted, this));
    } else {
        if (m_term.demand)
            row->addWidget(new MetricBadge(KeywordOverlap::metric(QStringLiteral("Demand"), *m_term.demand, true), this));
        if (m_term.competition)
            row->addWidget(new MetricBadge(
                KeywordOverlap::metric(QStringLiteral("Competition"), *m_term.competition, false), this));
    }
    if (const std::optional<KeywordOverlap::Advice> advice = KeywordOverlap::advice(m_term)) {
        Capsule::Style tag;
        tag.text = tintColor(advice->tint);
        // Text and fill share one tint, and the low fill opacity keeps the text readable on it.
        tag.fill = tintColor(advice->tint);
        tag.fillOpacity = 0.12;
        tag.outlineWidth = 0;
        tag.fontSize = 10;
        tag.weight = QFont::DemiBold;
        tag.horizontalInset = 7;
        tag.verticalInset = 2;
        auto *capsule = new Capsule(advice->text, tag, this);
        capsule->setObjectName(QStringLiteral("advice"));
        capsule->setToolTip(advice->detail);
        row->addWidget(capsule);
    }
}

} // namespace Orvane
