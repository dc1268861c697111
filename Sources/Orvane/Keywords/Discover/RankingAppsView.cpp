/*
 * Turns a keyword analysis into rows of finished text and draws them as a table. setAnalysis()
 * reduces the analysis through rows() and row(), compares the result with the rows on screen and
 * hands a changed list to the row stack, which gets its widgets from makeRow(). The header is
 * built once in the constructor; it and the rows take widths and alignments from columns(), which
 * keeps the cells lined up.
 */
#include "Keywords/Discover/RankingAppsView.h"

#include "Keywords/Discover/ResearchText.h"
#include "Kit/AppNameCell.h"
#include "Kit/Fonts.h"
#include "Kit/SettingDivider.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppNavigation.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const QString dash = QStringLiteral("\u2014");

// One line of the table: the cells at the columns' widths. Its whole rectangle takes the
// double-click.
class TableRow final : public QWidget {
public:
    TableRow(int verticalPadding, std::function<void()> doubleClicked, QWidget *parent)
        : QWidget(parent), m_doubleClicked(std::move(doubleClicked))
    {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
        m_layout->setSpacing(RankingAppsView::columnSpacing);
    }

    void add(QWidget *cell, const RankingAppsView::Column &column)
    {
        // The column without a width gets the stretch and so takes what the others leave. The
        // fixed ones use 46 + 104 + 64 + 76 = 290 pixels and the four gaps 4 × 12 = 48, so in a
        // table 600 pixels wide the app name gets 262.
        if (column.width) {
            cell->setFixedWidth(*column.width);
            m_layout->addWidget(cell, 0, Qt::AlignVCenter);
        } else {
            cell->setMinimumWidth(0);
            m_layout->addWidget(cell, 1, Qt::AlignVCenter);
        }
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The header row is built with an empty function, and calling an empty std::function
        // throws, hence the test.
        if (event->button() == Qt::LeftButton && m_doubleClicked)
            m_doubleClicked();
        // Accepted for the other mouse buttons too, so the event stops at the row instead of going
        // on to the parent widget.
        event->accept();
    }

private:
    QHBoxLayout *m_layout;
    std::function<void()> m_doubleClicked;
};

// The label starts without a parent, so the result has to go to TableRow::add(), whose layout
// gives it one. One line per cell keeps long text from making a row taller.
ThemedLabel *cellText(const QString &text, TextRole role, ColorPair color, Qt::Alignment alignment,
                      QFont::Weight weight = QFont::Normal)
{
    auto *label = textLabel(text, role, color, nullptr, weight);
    label->setMaximumLines(1);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// makeRow() fills the cells by index into this list, so a column added, removed or moved here
// needs the same change there.
const QList<RankingAppsView::Column> &RankingAppsView::columns()
{
    static const QList<Column> all{
        {QStringLiteral("Position"), 46, Qt::AlignRight,
         QStringLiteral("Estimated search position. Actual shopper results may vary.")},
        {QStringLiteral("App name"), std::nullopt, Qt::AlignLeft, {}},
        {QStringLiteral("Keyword in title"), 104, Qt::AlignLeft, {}},
        {QStringLiteral("Rating / 5"), 64, Qt::AlignRight,
         QStringLiteral("Average star rating out of 5.")},
        {QStringLiteral("Rating count"), 76, Qt::AlignRight,
         QStringLiteral("Number of user ratings, not downloads or written reviews. K = thousand; M "
                        "= million.")},
    };
    return all;
}

QString RankingAppsView::note()
{
    return QStringLiteral(
        "Keyword in title: Exact = keyword words together, in order; Partial = words match, "
        "but not the full phrase; None = no words match.");
}

RankingAppsView::Row RankingAppsView::row(const KeywordsAPI::RankedApp &app)
{
    Row row;
    row.position = app.position.value_or(dash);
    row.name = app.name.value_or(dash);
    row.developer = app.developer;
    row.icon = app.icon;
    row.titleMatch = ResearchText::displayLabel(app.titleMatch);
    // The star follows the dash as well: 4.5 reads "4.5 ★" and a missing rating "— ★".
    row.rating = (app.rating ? QString::asprintf("%.1f", *app.rating) : dash) + QStringLiteral(" \u2605");
    row.ratingCount = Format::compact(app.ratingCount);
    row.appID = app.appID;
    return row;
}

QList<RankingAppsView::Row> RankingAppsView::rows(const KeywordsAPI::KeywordAnalysis &analysis)
{
    QList<Row> rows;
    for (const KeywordsAPI::RankedApp &app : analysis.apps) {
        // Tested before appending, so 40 apps give 15 rows, 3 apps give 3 and an empty analysis
        // gives none.
        if (rows.size() == rowLimit)
            break;
        rows.append(row(app));
    }
    return rows;
}

RankingAppsView::RankingAppsView(AppNavigation &navigation, QWidget *parent)
    : QWidget(parent), m_navigation(&navigation)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new TableRow(8, {}, this);
    for (const Column &entry : columns()) {
        ThemedLabel *title =
            cellText(entry.title, TextRole::caption, Theme::secondary, entry.alignment, QFont::DemiBold);
        title->setToolTip(entry.tooltip);
        header->add(title, entry);
    }
    column->addWidget(header);
    column->addWidget(new SettingDivider(this));

    auto *rowsHolder = new QWidget(this);
    auto *rows = new QVBoxLayout(rowsHolder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(rowsHolder);
    // The row builder captures this, which holds because the stack is a member and goes away with
    // the view.
    m_rows = std::make_unique<RowStack<Row>>(
        rows, [this](const Row &row, QWidget *parent) { return makeRow(row, parent); },
        [](QWidget *parent) -> QWidget * { return new SettingDivider(parent); }, RowStack<Row>::Separators::After);

    column->addSpacing(Theme::metrics().spacing.m);
    auto *noteLabel =
        new ThemedLabel(note(), Fonts::system(Theme::metrics().font.caption), Theme::muted, this);
    noteLabel->setWordWrap(true);
    column->addWidget(noteLabel);
}

QWidget *RankingAppsView::makeRow(const Row &entry, QWidget *parent) const
{
    const QList<Column> &table = columns();
    const std::optional<std::int64_t> appID = entry.appID;
    // The action keeps its own copy of the ID and a guarded pointer, so a double-click does
    // nothing once the navigation object is gone or when the app came without an ID.
    auto *line = new TableRow(
        6,
        [navigation = m_navigation, appID] {
            if (navigation && appID)
                navigation->setDetailAppID(*appID);
        },
        parent);
    line->add(cellText(entry.position, TextRole::body, Theme::muted, table[0].alignment), table[0]);
    line->add(new AppNameCell(entry.name, entry.developer, entry.icon, iconSize), table[1]);
    line->add(cellText(entry.titleMatch, TextRole::caption, Theme::secondary, table[2].alignment), table[2]);
    line->add(cellText(entry.rating, TextRole::body, Theme::foreground, table[3].alignment), table[3]);
    line->add(cellText(entry.ratingCount, TextRole::body, Theme::secondary, table[4].alignment), table[4]);
    return line;
}

void RankingAppsView::setAnalysis(const KeywordsAPI::KeywordAnalysis &analysis)
{
    QList<Row> rows = RankingAppsView::rows(analysis);
    // An equal list keeps the present widgets. The comparison includes appID, so a row that reads
    // the same but stands for another app is still replaced.
    if (rows == m_shown && m_rows->size() == rows.size())
        return;
    m_shown = std::move(rows);
    m_rows->set(m_shown);
}

} // namespace Orvane
