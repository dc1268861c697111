/*
 * Builds a scrollable page of sample controls and keeps them in step with one state object. A
 * user's change goes from a control's signal to a method of the state, which emits changed() only
 * if the value differs; display() then writes the whole state back into the controls. The
 * constructor has to create the fields, dropdowns and segmented controls before its first
 * display() call, which uses them without null checks. Push buttons are made and remembered by
 * title but not connected to the state.
 */
#include "Kit/ControlsGallery.h"

#include "Kit/ControlsGalleryState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HChip.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/Theme.h"
#include "Support/Storefronts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace Orvane {

namespace {

const QStringList categories{QStringLiteral("All"), QStringLiteral("Photo & Video"), QStringLiteral("Productivity"),
                             QStringLiteral("Health & Fitness")};
const QStringList countryCodes{QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("CA"), QStringLiteral("DE"),
                               QStringLiteral("JP")};

QList<HOption> storefrontOptions()
{
    QList<HOption> options;
    for (const Storefront &storefront : Storefronts::all())
        options << HOption{storefront.id, storefront.name, HOption::Icon::fromText(Storefronts::flag(storefront.id))};
    return options;
}

QList<HOption> chartOptions()
{
    // The first text of each option is the value the state keeps; "free" matches its initial
    // chart.
    return {{QStringLiteral("free"), QStringLiteral("Top free"), std::nullopt},
            {QStringLiteral("paid"), QStringLiteral("Top paid"), std::nullopt},
            {QStringLiteral("grossing"), QStringLiteral("Top grossing"), std::nullopt}};
}

// A section heading whose colour sits in its own palette, so it must be set again whenever the
// theme changes; a plain repaint would keep the old colour.
class Caption final : public QLabel {
public:
    Caption(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setFont(Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold));
        apply();
        connect(&Theme::shared(), &Theme::changed, this, &Caption::apply);
    }

private:
    void apply()
    {
        // Starts from the current palette so that its other roles stay as they are.
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Theme::shared().color(Theme::muted));
        setPalette(p);
    }
};

// Appends a horizontal line to the section. addLayout() gives the section ownership, so callers
// only fill the returned layout. The alignment places the line itself in the section, not the
// items within it.
QHBoxLayout *row(QVBoxLayout *section, int spacing)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(spacing);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    section->addLayout(line);
    return line;
}

} // namespace

ControlsGallery::ControlsGallery(QWidget *parent)
    : QWidget(parent), m_state(new ControlsGalleryState(this)), m_scroll(new QScrollArea(this))
{
    setFixedSize(frameWidth, frameHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page is resized with the viewport. With the horizontal bar off, a row that needs more
    // than this width would be cut off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(Theme::metrics().spacing.page, Theme::metrics().spacing.page,
                               Theme::metrics().spacing.page, Theme::metrics().spacing.page);
    column->setSpacing(Theme::metrics().spacing.gallery);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Starts a section: a vertical stack headed by its caption. Sections appear on the page in the
    // order of these calls.
    const auto section = [&](const QString &caption) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(Theme::metrics().spacing.l);
        stack->addWidget(new Caption(caption, page));
        column->addLayout(stack);
        return stack;
    };
    // Creates a button owned by the page and records it in m_buttons, which the member function
    // button() searches. Within the constructor this lambda hides that function.
    const auto button = [&](const QString &title, HButton::Kind kind, ControlSize size = ControlSize::Regular) {
        auto *b = new HButton(title, kind, page);
        b->setControlSize(size);
        m_buttons << b;
        return b;
    };

    QVBoxLayout *buttons = section(QStringLiteral("Buttons"));
    QHBoxLayout *first = row(buttons, Theme::metrics().spacing.ml);
    first->addWidget(button(QStringLiteral("Explore"), HButton::Kind::Primary));
    first->addWidget(button(QStringLiteral("Export CSV"), HButton::Kind::Secondary));
    first->addWidget(button(QStringLiteral("Refresh"), HButton::Kind::Ghost));
    first->addWidget(button(QStringLiteral("Remove"), HButton::Kind::Danger));
    HButton *disabled = button(QStringLiteral("Disabled"), HButton::Kind::Primary);
    disabled->setEnabled(false);
    first->addWidget(disabled);
    QHBoxLayout *second = row(buttons, Theme::metrics().spacing.ml);
    second->addWidget(button(QStringLiteral("Small primary"), HButton::Kind::Primary, ControlSize::Small));
    second->addWidget(button(QStringLiteral("Small"), HButton::Kind::Secondary, ControlSize::Small));
    second->addWidget(button(QStringLiteral("Large primary"), HButton::Kind::Primary, ControlSize::Large));
    HButton *sync = button(QStringLiteral("Sync"), HButton::Kind::Secondary);
    sync->setSymbol(Icon::ArrowClockwise);
    second->addWidget(sync);

    QVBoxLayout *fields = section(QStringLiteral("Fields"));
    QHBoxLayout *searchRow = row(fields, Theme::metrics().spacing.ml);
    m_search = new HField(HFieldStyle{Icon::Magnifyingglass, true}, page);
    m_search->setPlaceholderText(QStringLiteral("Search apps by name"));
    // The stretch of 1 hands the row's spare width to the field, while the button beside it keeps
    // its own.
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(button(QStringLiteral("Search"), HButton::Kind::Primary));
    m_keywords = new HField(HFieldStyle{}, page);
    m_keywords->setPlaceholderText(QStringLiteral("Add keywords, separated by commas"));
    row(fields, Theme::metrics().spacing.ml)->addWidget(m_keywords, 1);
    // display() may set a field's text and so trigger these again. The setter then finds the value
    // it already holds and emits nothing, which ends the loop.
    connect(m_search, &HField::textChanged, m_state, &ControlsGalleryState::setSearch);
    connect(m_keywords, &HField::textChanged, m_state, &ControlsGalleryState::setText);

    QVBoxLayout *dropdowns = section(QStringLiteral("Dropdown"));
    QHBoxLayout *dropdownRow = row(dropdowns, Theme::metrics().spacing.ml);
    m_country = new HDropdown(QString(), storefrontOptions(), QStringLiteral("Choose"), 200, std::nullopt, false, page);
    m_chart = new HDropdown(QStringLiteral("Chart"), chartOptions(), QStringLiteral("Choose"), std::nullopt,
                            std::nullopt, false, page);
    dropdownRow->addWidget(m_country);
    dropdownRow->addWidget(m_chart);
    connect(m_country, &HDropdown::activated, this, [this](const QVariant &v) { m_state->setCountry(v.toString()); });
    connect(m_chart, &HDropdown::activated, this, [this](const QVariant &v) { m_state->setChart(v.toString()); });

    QVBoxLayout *segmented = section(QStringLiteral("Segmented"));
    // The numbers are the values that reach setRange() and setStars(). The state starts at 7 and
    // 0, so "Last 7 days" and "All" are selected at first.
    m_range = new HSegmented({{7, QStringLiteral("Last 7 days")}, {30, QStringLiteral("Last 30 days")}}, page);
    m_stars = new HSegmented({{0, QStringLiteral("All")},
                              {5, QStringLiteral("5★")},
                              {4, QStringLiteral("4★")},
                              {3, QStringLiteral("3★")},
                              {2, QStringLiteral("2★")},
                              {1, QStringLiteral("1★")}},
                             page);
    m_stars->setControlSize(ControlSize::Small);
    segmented->addWidget(m_range, 0, Qt::AlignLeft);
    segmented->addWidget(m_stars, 0, Qt::AlignLeft);
    connect(m_range, &HSegmented::activated, this, [this](const QVariant &v) { m_state->setRange(v.toInt()); });
    connect(m_stars, &HSegmented::activated, this, [this](const QVariant &v) { m_state->setStars(v.toInt()); });

    QVBoxLayout *chips = section(QStringLiteral("Chips"));
    QHBoxLayout *categoryRow = row(chips, Theme::metrics().spacing.s);
    for (const QString &category : categories) {
        auto *chip = new HChip(category, QString(), page);
        categoryRow->addWidget(chip);
        // Keyed by the same text the state stores, so display() can find the chosen chip by
        // comparing keys.
        m_categories.insert(category, chip);
        // The category is captured by copy because the loop variable is out of scope by the time
        // of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, category] { m_state->chooseCategory(category); });
    }
    QHBoxLayout *countryRow = row(chips, Theme::metrics().spacing.s);
    for (const QString &code : countryCodes) {
        auto *chip = new HChip(code, Storefronts::flag(code), page);
        countryRow->addWidget(chip);
        m_countries.insert(code, chip);
        // Unlike a category, a second click on the same country takes it out again.
        connect(chip, &QAbstractButton::clicked, this, [this, code] { m_state->toggleCountry(code); });
    }

    m_scroll->setWidget(page);
    connect(m_state, &ControlsGalleryState::changed, this, [this] { display(*m_state); });
    // The initial values emit no signal, so the first display is done by hand.
    display(*m_state);
    Theme::repaintOnChange(this);
}

// Compares whole titles in the order of creation and returns the first match, or null if there is
// none. "Small" passes over "Small primary", which was made earlier, and finds the button with
// just that title.
HButton *ControlsGallery::button(const QString &title) const
{
    for (HButton *b : m_buttons)
        if (b->text() == title)
            return b;
    return nullptr;
}

// Refreshes every control, since changed() doesn't say which value is new.
void ControlsGallery::display(const ControlsGalleryState &state)
{
    // While the user types, the state has just taken this field's text, so both are equal and the
    // field is left alone. Writing the text again could move the cursor.
    if (m_search->text() != state.search())
        m_search->setText(state.search());
    if (m_keywords->text() != state.text())
        m_keywords->setText(state.text());
    m_country->setSelection(state.country());
    m_chart->setSelection(state.chart());
    m_range->setSelection(state.range());
    m_stars->setSelection(state.stars());
    // The state holds one category, so at most one of these chips is selected; the picked
    // countries are a set, so several or none can be.
    for (auto it = m_categories.cbegin(); it != m_categories.cend(); ++it)
        it.value()->setSelected(it.key() == state.category());
    for (auto it = m_countries.cbegin(); it != m_countries.cend(); ++it)
        it.value()->setSelected(state.picked().contains(it.key()));
}

void ControlsGallery::paintEvent(QPaintEvent *)
{
    // The temporary painter is destroyed at the end of the statement, which ends the painting
    // before the handler returns.
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

} // namespace Orvane
