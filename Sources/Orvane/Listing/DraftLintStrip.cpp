#include "Listing/DraftLintStrip.h"

#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/LintFindingRow.h"
#include "Listing/LintLevelBadge.h"
#include "Listing/ListingViews.h"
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
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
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
    bool m_open;
};

} // namespace

DraftLintStrip::DraftLintStrip(AppState *state, std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_check(new DraftLintCheck(state, std::move(clock), this))
{
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body, 0, Qt::AlignTop);
    setMinimumHeight(1);
    connect(m_check, &DraftLintCheck::changed, this, &DraftLintStrip::render);
    render();
}

void DraftLintStrip::render()
{
    ListingViews::clear(m_body);
    m_rows.clear();
    m_toggle = nullptr;
    const std::optional<ListingLint> &result = m_check->result();
    if (!result)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    const bool open = m_check->expanded();
    const QFont font = Fonts::system(11);

    auto *button = new StripButton(m_body);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new Chevron(open, button));
    line->addWidget(new ThemedLabel(QStringLiteral("Listing check ") + QString::number(result->score),
                                    Fonts::system(11, QFont::DemiBold), Theme::foreground, button));
    if (result->findings.empty())
        line->addWidget(new ThemedLabel(QStringLiteral("· no issues"), font, Theme::success, button));
    for (ListingLint::Level level : ListingLint::allLevels()) {
        const int count = result->count(level);
        if (count == 0)
            continue;
        auto *pair = new QHBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(new LintLevelBadge(level, button));
        pair->addWidget(new ThemedLabel(QString::number(count), font, Theme::secondary, button));
        line->addLayout(pair);
    }
    if (!result->findings.empty() && !open) {
        auto *first = new ThemedLabel(result->findings.front().message, font, Theme::secondary, button);
        first->setMaximumLines(1);
        first->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(first, 1);
    } else {
        line->addStretch(1);
    }
    for (QWidget *part : button->findChildren<QWidget *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setEnabled(!result->findings.empty());
    connect(button, &QAbstractButton::clicked, this,
            [this] { m_check->setExpanded(!m_check->expanded()); });
    m_toggle = button;
    column->addWidget(button);

    if (open) {
        for (const ListingLint::Finding &finding : result->findings) {
            auto *row = new LintFindingRow(finding, true, {}, m_body);
            m_rows.append(row);
            column->addWidget(row);
        }
    }
}

} // namespace Orvane
