/*
 * Shows the result of a draft check as one clickable line, with a row per finding below it while
 * open. The check holds the state: a click flips its expanded flag, and its changed signal runs
 * render(), which hands the new contents to two row stacks, one for the line's face and one for
 * the findings.
 */
#include "Listing/DraftLintStrip.h"

#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "State/AppState.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>

namespace Orvane {

namespace {

// The strip's folded line: a flat button whose children draw its parts.
class StripButton final : public QAbstractButton {
public:
    explicit StripButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // QAbstractButton takes no size from its children, so the hint comes from the layout, which is
    // installed after construction; before that the size is invalid.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so a button that draws nothing itself
    // still needs this empty body.
    void paintEvent(QPaintEvent *) override {}
};

class Chevron final : public QWidget {
public:
    Chevron(bool open, QWidget *parent) : QWidget(parent), m_open(open) { setFixedSize(10, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Icons::paint(painter, m_open ? Icon::ChevronDown : Icon::ChevronRight, QRectF(rect()), 9,
                     Theme::shared().color(Theme::secondary), Icons::Weight::Semibold);
    }

private:
    // Never changes after construction: folding or unfolding builds a new chevron with the rest of
    // the face.
    bool m_open;
};

} // namespace

DraftLintStrip::DraftLintStrip(AppState *state, std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_check(new DraftLintCheck(state, std::move(clock), this))
{
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xs);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body, 0, Qt::AlignTop);

    // The folded line stays one button (it keeps the focus); what it shows is made again when
    // the result or the folding changes.
    auto *button = new StripButton(m_body);
    auto *face = new QVBoxLayout(button);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    connect(button, &QAbstractButton::clicked, this, [this] { m_check->setExpanded(!m_check->expanded()); });
    m_toggle = button;
    column->addWidget(button);
    // Builds the line from left to right. A folded result with score 82, two findings of one level
    // and one of another gives the chevron, "Listing check 82", a badge with 2, a badge with 1 and
    // the first finding's message; levels without findings are skipped.
    m_face = std::make_unique<RowStack<Face>>(face, [](const Face &shown, QWidget *parent) -> QWidget * {
        const ListingLint &result = shown.result;
        const QFont font = Fonts::system(Theme::metrics().font.caption);
        auto *parts = new QWidget(parent);
        auto *line = new QHBoxLayout(parts);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Theme::metrics().spacing.s);
        line->addWidget(new Chevron(shown.open, parts));
        line->addWidget(
            new ThemedLabel(QStringLiteral("Listing check ") + QString::number(result.score),
                            Fonts::system(Theme::metrics().font.caption, QFont::DemiBold),
                            Theme::foreground, parts));
        if (result.findings.empty())
            line->addWidget(new ThemedLabel(QStringLiteral("· no issues"), font, Theme::success, parts));
        for (ListingLint::Level level : ListingLint::allLevels()) {
            const int count = result.count(level);
            if (count == 0)
                continue;
            auto *pair = new QHBoxLayout;
            pair->setSpacing(Theme::metrics().spacing.xxs);
            pair->addWidget(new LintLevelBadge(level, parts));
            pair->addWidget(new ThemedLabel(QString::number(count), font, Theme::secondary, parts));
            line->addLayout(pair);
        }
        if (!result.findings.empty() && !shown.open) {
            auto *first = new ThemedLabel(result.findings.front().message, font, Theme::secondary, parts);
            first->setMaximumLines(1);
            // Ignored lets the message be narrower than its text, so a long one does not widen the
            // strip; the stretch of 1 gives it the width the other parts leave.
            first->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(first, 1);
        } else {
            // With no message to fill the line, the empty stretch keeps the parts at the left.
            line->addStretch(1);
        }
        // The parts lie over the button and would otherwise take the mouse in its place.
        // findChildren() sees only what already exists, so this has to stay after the last part is
        // added.
        parts->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget *part : parts->findChildren<QWidget *>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        return parts;
    });
    m_rows = std::make_unique<RowStack<ListingLint::Finding>>(
        column, [](const ListingLint::Finding &finding, QWidget *parent) -> QWidget * {
            return new LintFindingRow(finding, true, {}, parent);
        },
        RowStack<ListingLint::Finding>::Separator(), RowStack<ListingLint::Finding>::Separators::None, 1);
    // Before the first result the button is hidden and there are no rows, so the contents ask for
    // no height; this keeps the strip at least one pixel high.
    setMinimumHeight(1);
    connect(m_check, &DraftLintCheck::changed, this, &DraftLintStrip::render);
    // Brings the widgets in line with the check's present state without waiting for its first
    // signal.
    render();
}

QAbstractButton *DraftLintStrip::toggle() const
{
    // isHidden() tests the button's own flag as render() set it, so the toggle is returned even
    // while the strip's window is not shown; isVisible() would depend on the window too.
    return m_toggle->isHidden() ? nullptr : m_toggle;
}

QList<LintFindingRow *> DraftLintStrip::findingRows() const
{
    QList<LintFindingRow *> rows;
    for (QWidget *widget : m_rows->widgets())
        rows.append(static_cast<LintFindingRow *>(widget));
    return rows;
}

void DraftLintStrip::render()
{
    const std::optional<ListingLint> &result = m_check->result();
    // True only with a result, which is what allows the findings to be read through `result->` for
    // the rows below.
    const bool open = result && m_check->expanded();
    m_toggle->setVisible(result.has_value());
    m_face->set(result ? QList<Face>{{*result, open}} : QList<Face>());
    // A result without findings still shows its score, but the line cannot be pressed, as there is
    // nothing to fold out.
    m_toggle->setEnabled(result && !result->findings.empty());
    m_rows->set(open ? QList<ListingLint::Finding>(result->findings.begin(), result->findings.end())
                     : QList<ListingLint::Finding>());
}

} // namespace Orvane
