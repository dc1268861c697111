#include "AppResearch/CountriesView.h"

#include "AppResearch/CountryComparisonStore.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/ResearchParts.h"
#include "AppResearch/ResearchSurfaceBox.h"
#include "AppWidgets/AppPicker.h"
#include "AppWidgets/PageTabs.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Exporter.h"
#include "Kit/FlowLayout.h"
#include "Kit/HChip.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Orvane {

using namespace ViewParts;
using namespace ResearchParts;

namespace {

using Key = CountryComparisonStore::SortKey;

const QList<QString> statTitles{QStringLiteral("Available"), QStringLiteral("With ratings"), QStringLiteral("Price"),
                                QStringLiteral("Same text as US")};

const QList<std::pair<QString, std::optional<Key>>> tableHeaders{
    {"Storefront", Key::Storefront}, {"Rating", Key::Rating}, {"Ratings", Key::Ratings}, {"Price", Key::Price},
    {"Listing text", std::nullopt},  {"Version", std::nullopt}, {"Updated", Key::Updated}};

} // namespace

CountriesView::CountriesView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new CountryComparisonStore(state, this))
{
    setObjectName(QStringLiteral("countriesView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_picker = new AppPicker(state, m_store->appID(), true, controls);
    connect(m_picker, &AppPicker::appIDChanged, m_store, &CountryComparisonStore::setAppID);
    m_idField = new HField({}, controls);
    m_idField->setPlaceholderText(QStringLiteral("App link or ID"));
    m_idField->setFixedWidth(200);
    m_idField->setText(m_store->idText());
    connect(m_idField, &HField::textChanged, m_store, &CountryComparisonStore::setIdText);
    m_compare = new AsyncButton(
        QStringLiteral("Compare"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    m_compare->setSymbol(Icon::ArrowLeftArrowRight);
    boxLayout(controls)->addWidget(m_picker);
    boxLayout(controls)->addWidget(textLabel(QStringLiteral("or"), TextRole::body, Theme::muted, controls));
    boxLayout(controls)->addWidget(m_idField);
    boxLayout(controls)->addWidget(m_compare);
    boxLayout(controls)->addStretch(1);
    layout->addWidget(controls);

    auto *chips = new QWidget(body());
    auto *flow = new FlowLayout(metrics().spacing.s, false, chips);
    for (const QString &code : CountryComparisonStore::presets()) {
        auto *chip = new HChip(code, Storefronts::flag(code), chips);
        connect(chip, &QAbstractButton::clicked, m_store, [this, code] { m_store->toggle(code); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addWidget(chips);

    SkeletonRows::Options skeleton;
    skeleton.count = 3;
    skeleton.icon = false;
    skeleton.columns = 4;
    skeleton.label = QStringLiteral("Comparing storefronts");
    m_loading = new SkeletonRows(skeleton, body());
    layout->addWidget(m_loading);
    m_empty = researchEmpty(Icon::Globe, QStringLiteral("Compare countries"),
                         QStringLiteral("Pick an app and storefronts. See where it's sold, how it's rated, and what it "
                                        "costs in each country (converted to US dollars)."),
                         body());
    layout->addWidget(m_empty);

    m_results = box(body(), false, metrics().spacing.l);
    QWidget *statsRow = box(m_results, true, metrics().spacing.xl);
    m_stats = box(statsRow, true, metrics().spacing.xl);
    m_show = new HSegmented({{int(CountryComparisonStore::Show::All), QStringLiteral("All")},
                             {int(CountryComparisonStore::Show::Rated), QStringLiteral("With ratings")},
                             {int(CountryComparisonStore::Show::SameAsUS), QStringLiteral("Same as US")}},
                            statsRow);
    m_show->setControlSize(ControlSize::Small);
    connect(m_show, &HSegmented::activated, m_store, [this](const QVariant &value) {
        m_store->setShow(CountryComparisonStore::Show(value.toInt()));
    });
    boxLayout(statsRow)->addWidget(m_stats);
    boxLayout(statsRow)->addStretch(1);
    boxLayout(statsRow)->addWidget(m_show);
    boxLayout(m_results)->addWidget(statsRow);
    m_rows = new QWidget(m_results);
    auto *grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(metrics().spacing.xl);
    grid->setVerticalSpacing(metrics().spacing.m);
    boxLayout(m_results)->addWidget(m_rows);
    m_footnote = textLabel(QString(), TextRole::caption, Theme::muted, m_results);
    m_footnote->setWordWrap(true);
    boxLayout(m_results)->addWidget(m_footnote);
    layout->addWidget(m_results);
    layout->addStretch(1);
    buildTable();

    connect(m_store, &CountryComparisonStore::changed, this, &CountriesView::render);
    render();
}

void CountriesView::render()
{
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    m_compare->setEnabled(m_store->canCompare());
    m_compare->setLoading(m_store->loading());
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_store->isTicked(CountryComparisonStore::presets()[i]));
    const bool rows = !m_store->rows().isEmpty();
    m_loading->setVisible(!rows && m_store->loading());
    m_empty->setVisible(!rows && !m_store->loading());
    m_results->setVisible(rows);
    if (!rows)
        return;

    for (int i = 0; i < m_statValues.size(); ++i)
        m_statValues[i]->setText(m_store->statistic(statTitles[i]));
    m_show->setSelection(int(m_store->show()));

    const CountryComparisonStore::Sort sorted = m_store->sort();
    for (int c = 0; c < m_sortHeaders.size(); ++c) {
        const std::optional<Key> key = tableHeaders[c].second;
        if (!m_sortHeaders[c] || !key)
            continue;
        // A sortable header shows the direction of the column sorted by.
        const QString arrow = sorted.key == *key ? (sorted.ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼")) : QString();
        m_sortHeaders[c]->setText(tableHeaders[c].first + arrow);
    }
    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    const QList<CountryComparisonStore::Row> shown = m_store->shownRows();
    for (int index = 0; index < shown.size(); ++index) {
        const CountryComparisonStore::Row &row = shown[index];
        Line &cells = line(index);
        const bool rated = row.ratingCount.value_or(0) > 0;
        cells.storefront->setText(Storefronts::flag(row.country) + u' ' + Storefronts::name(row.country));
        cells.storefront->show();
        const bool stars = rated && row.rating;
        if (stars)
            cells.ratingValue->setText(QString::asprintf("%.1f", *row.rating));
        cells.rating->setVisible(stars);
        cells.noRating->setVisible(!stars);
        cells.ratings->setText(rated ? Format::compact(row.ratingCount) : Format::missing());
        cells.ratings->setColor(rated ? Theme::foreground : Theme::muted);
        cells.ratings->show();
        const QString price = CountryComparisonStore::price(row);
        cells.price->setText(price);
        cells.price->setColor(row.listed == false ? Theme::danger : Theme::foreground);
        cells.price->setToolTip(price);
        cells.price->show();
        const bool highlighted = row.sameAsUS == true && !CountryComparisonStore::english().contains(row.country);
        cells.listing->setText(CountryComparisonStore::listingText(row));
        cells.listing->setColor(highlighted ? Theme::warning : Theme::secondary);
        cells.listing->show();
        cells.version->setText(row.version.value_or(Format::missing()));
        cells.version->show();
        cells.updated->setText(row.updated ? Format::abbreviatedDate(*row.updated) : Format::missing());
        cells.updated->show();
        const std::optional<QString> link = m_store->storeLink(row);
        cells.link = link ? QUrl(*link) : QUrl();
        cells.open->setAccessibleName(QStringLiteral("Open in the ") + Storefronts::name(row.country)
                                      + QStringLiteral(" App Store"));
        cells.open->setVisible(link.has_value());
        grid->setRowMinimumHeight(index + 1, 24);
    }
    for (int index = int(shown.size()); index < int(m_lines.size()); ++index)
        hideLine(index);
    QString footnote = QStringLiteral("Upfront price only; in-app purchases and subscriptions are not included. "
                                      "\"Same as US\" means the store shows the US name and description.");
    if (m_store->paid())
        footnote += QStringLiteral(" USD conversions and PPP-adjusted values are estimates.");
    m_footnote->setText(footnote);
}

void CountriesView::buildTable()
{
    for (const QString &title : statTitles) {
        QWidget *stat = box(m_stats, true, metrics().spacing.xs);
        boxLayout(stat)->addWidget(textLabel(title, TextRole::footnote, Theme::muted, stat));
        ThemedLabel *value = textLabel(QString(), TextRole::footnote, Theme::foreground, stat, QFont::DemiBold);
        boxLayout(stat)->addWidget(value);
        boxLayout(m_stats)->addWidget(stat);
        m_statValues.append(value);
    }
    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    for (int c = 0; c < tableHeaders.size(); ++c) {
        const auto &[title, key] = tableHeaders[c];
        if (!key) {
            grid->addWidget(textLabel(title, TextRole::caption, Theme::muted, m_rows, QFont::DemiBold), 0, c);
            m_sortHeaders.append(nullptr);
            continue;
        }
        auto *header = new HButton(title, HButton::Kind::Ghost, m_rows);
        header->setControlSize(ControlSize::Mini);
        header->setLabelColor(Theme::secondary);
        header->setObjectName(QStringLiteral("sort.") + title);
        connect(header, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), key = *key] {
            if (store)
                store->sortBy(key);
        });
        grid->addWidget(header, 0, c, Qt::AlignLeft);
        m_sortHeaders.append(header);
    }
    grid->setColumnStretch(4, 1);
}

CountriesView::Line &CountriesView::line(int index)
{
    while (int(m_lines.size()) <= index) {
        const int row = int(m_lines.size()) + 1;
        auto *grid = static_cast<QGridLayout *>(m_rows->layout());
        Line cells;
        cells.storefront = textLabel(QString(), TextRole::body, Theme::foreground, m_rows);
        grid->addWidget(cells.storefront, row, 0);
        cells.rating = box(m_rows, true, metrics().spacing.xs);
        boxLayout(cells.rating)->addWidget(textLabel(QStringLiteral("★"), TextRole::body, Theme::yellow, cells.rating));
        cells.ratingValue = textLabel(QString(), TextRole::body, Theme::foreground, cells.rating);
        boxLayout(cells.rating)->addWidget(cells.ratingValue);
        boxLayout(cells.rating)->addStretch(1);
        grid->addWidget(cells.rating, row, 1);
        cells.noRating = textLabel(Format::missing(), TextRole::body, Theme::muted, m_rows);
        grid->addWidget(cells.noRating, row, 1);
        cells.ratings = textLabel(QString(), TextRole::body, Theme::foreground, m_rows);
        grid->addWidget(cells.ratings, row, 2);
        cells.price = textLabel(QString(), TextRole::body, Theme::foreground, m_rows);
        grid->addWidget(cells.price, row, 3);
        cells.listing = textLabel(QString(), TextRole::body, Theme::secondary, m_rows);
        grid->addWidget(cells.listing, row, 4);
        cells.version = textLabel(QString(), TextRole::body, Theme::secondary, m_rows);
        grid->addWidget(cells.version, row, 5);
        cells.updated = textLabel(QString(), TextRole::body, Theme::secondary, m_rows);
        grid->addWidget(cells.updated, row, 6);
        cells.open = new HButton(Icon::ArrowUpRightSquare, HButton::Kind::Icon, m_rows);
        cells.open->setControlSize(ControlSize::Mini);
        cells.open->setFixedSize(22, 22);
        cells.open->setToolTip(QStringLiteral("Open in the App Store"));
        const int at = int(m_lines.size());
        connect(cells.open, &QAbstractButton::clicked, this, [this, at] {
            if (at < int(m_lines.size()) && m_lines[at].link.isValid())
                QDesktopServices::openUrl(m_lines[at].link);
        });
        grid->addWidget(cells.open, row, 7);
        m_lines.push_back(cells);
    }
    return m_lines[index];
}

void CountriesView::hideLine(int index)
{
    const Line &cells = m_lines[index];
    for (QWidget *cell : {static_cast<QWidget *>(cells.storefront), cells.rating, static_cast<QWidget *>(cells.noRating),
                          static_cast<QWidget *>(cells.ratings), static_cast<QWidget *>(cells.price),
                          static_cast<QWidget *>(cells.listing), static_cast<QWidget *>(cells.version),
                          static_cast<QWidget *>(cells.updated), static_cast<QWidget *>(cells.open)})
        cell->hide();
    static_cast<QGridLayout *>(m_rows->layout())->setRowMinimumHeight(index + 1, 0);
}

} // namespace Orvane
