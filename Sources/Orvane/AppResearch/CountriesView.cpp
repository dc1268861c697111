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

CountriesView::CountriesView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new CountryComparisonStore(state, {}, this))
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

    clear(m_stats->layout());
    for (const char *title : {"Available", "With ratings", "Price", "Same text as US"}) {
        QWidget *stat = box(m_stats, true, metrics().spacing.xs);
        boxLayout(stat)->addWidget(textLabel(QString::fromUtf8(title), TextRole::footnote, Theme::muted, stat));
        boxLayout(stat)->addWidget(textLabel(m_store->statistic(QString::fromUtf8(title)), TextRole::footnote,
                                             Theme::foreground, stat, QFont::DemiBold));
        boxLayout(m_stats)->addWidget(stat);
    }
    m_show->setSelection(int(m_store->show()));

    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    clear(grid);
    using Key = CountryComparisonStore::SortKey;
    const QList<std::pair<QString, std::optional<Key>>> headers{
        {"Storefront", Key::Storefront}, {"Rating", Key::Rating}, {"Ratings", Key::Ratings}, {"Price", Key::Price},
        {"Listing text", std::nullopt},  {"Version", std::nullopt}, {"Updated", Key::Updated}};
    const CountryComparisonStore::Sort sorted = m_store->sort();
    for (int c = 0; c < headers.size(); ++c) {
        const auto &[title, key] = headers[c];
        if (!key) {
            grid->addWidget(textLabel(title, TextRole::caption, Theme::muted, m_rows, QFont::DemiBold), 0, c);
            continue;
        }
        // A sortable header is a button that shows the direction of the column sorted by.
        const QString arrow = sorted.key == *key ? (sorted.ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼")) : QString();
        auto *header = new HButton(title + arrow, HButton::Kind::Ghost, m_rows);
        header->setControlSize(ControlSize::Mini);
        header->setLabelColor(Theme::secondary);
        header->setObjectName(QStringLiteral("sort.") + title);
        connect(header, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), key = *key] {
            if (store)
                store->sortBy(key);
        });
        grid->addWidget(header, 0, c, Qt::AlignLeft);
    }
    int line = 1;
    for (const CountryComparisonStore::Row &row : m_store->shownRows()) {
        const bool rated = row.ratingCount.value_or(0) > 0;
        grid->addWidget(textLabel(Storefronts::flag(row.country) + u' ' + Storefronts::name(row.country),
                                  TextRole::body, Theme::foreground, m_rows),
                        line, 0);
        if (rated && row.rating) {
            QWidget *rating = box(m_rows, true, metrics().spacing.xs);
            boxLayout(rating)->addWidget(textLabel(QStringLiteral("★"), TextRole::body, Theme::yellow, rating));
            boxLayout(rating)->addWidget(
                textLabel(QString::asprintf("%.1f", *row.rating), TextRole::body, Theme::foreground, rating));
            boxLayout(rating)->addStretch(1);
            grid->addWidget(rating, line, 1);
        } else {
            grid->addWidget(textLabel(Format::missing(), TextRole::body, Theme::muted, m_rows), line, 1);
        }
        grid->addWidget(textLabel(rated ? Format::compact(row.ratingCount) : Format::missing(), TextRole::body,
                                  rated ? Theme::foreground : Theme::muted, m_rows),
                        line, 2);
        const QString price = CountryComparisonStore::price(row);
        ThemedLabel *priceLabel =
            textLabel(price, TextRole::body, row.listed == false ? Theme::danger : Theme::foreground, m_rows);
        priceLabel->setToolTip(price);
        grid->addWidget(priceLabel, line, 3);
        const bool highlighted = row.sameAsUS == true && !CountryComparisonStore::english().contains(row.country);
        grid->addWidget(textLabel(CountryComparisonStore::listingText(row), TextRole::body,
                                  highlighted ? Theme::warning : Theme::secondary, m_rows),
                        line, 4);
        grid->addWidget(textLabel(row.version.value_or(Format::missing()), TextRole::body, Theme::secondary, m_rows),
                        line, 5);
        grid->addWidget(textLabel(row.updated ? Format::abbreviatedDate(*row.updated) : Format::missing(),
                                  TextRole::body, Theme::secondary, m_rows),
                        line, 6);
        if (const std::optional<QString> link = m_store->storeLink(row)) {
            auto *open = new HButton(Icon::ArrowUpRightSquare, HButton::Kind::Icon, m_rows);
            open->setControlSize(ControlSize::Mini);
            open->setFixedSize(22, 22);
            open->setToolTip(QStringLiteral("Open in the App Store"));
            open->setAccessibleName(QStringLiteral("Open in the ") + Storefronts::name(row.country)
                                    + QStringLiteral(" App Store"));
            connect(open, &QAbstractButton::clicked, open, [url = QUrl(*link)] { QDesktopServices::openUrl(url); });
            grid->addWidget(open, line, 7);
        }
        grid->setRowMinimumHeight(line, 24);
        ++line;
    }
    grid->setColumnStretch(4, 1);
    QString footnote = QStringLiteral("Upfront price only; in-app purchases and subscriptions are not included. "
                                      "\"Same as US\" means the store shows the US name and description.");
    if (m_store->paid())
        footnote += QStringLiteral(" USD conversions and PPP-adjusted values are estimates.");
    m_footnote->setText(footnote);
}

} // namespace Orvane
