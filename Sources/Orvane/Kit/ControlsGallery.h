#pragma once

#include <QHash>
#include <QWidget>

class QScrollArea;

namespace Orvane {

class ControlsGalleryState;
class HButton;
class HChip;
class HDropdown;
class HField;
class HSegmented;

// A developer screen with every control of the kit on one page, in the current appearance, so
// their looks can be compared side by side. Its values are local demo state: push buttons do
// nothing, the other controls change that state.
class ControlsGallery final : public QWidget {
    Q_OBJECT

public:
    static constexpr int frameWidth = 900;
    static constexpr int frameHeight = 640;

    explicit ControlsGallery(QWidget *parent = nullptr);

    ControlsGalleryState *state() const { return m_state; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The push button with this title.
    HButton *button(const QString &title) const;
    HField *searchField() const { return m_search; }
    HField *keywordsField() const { return m_keywords; }
    HDropdown *countryDropdown() const { return m_country; }
    HDropdown *chartDropdown() const { return m_chart; }
    HSegmented *rangeControl() const { return m_range; }
    HSegmented *starsControl() const { return m_stars; }
    HChip *categoryChip(const QString &category) const { return m_categories.value(category); }
    HChip *countryChip(const QString &code) const { return m_countries.value(code); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(const ControlsGalleryState &state);

    ControlsGalleryState *m_state;
    QScrollArea *m_scroll;
    QList<HButton *> m_buttons;
    HField *m_search;
    HField *m_keywords;
    HDropdown *m_country;
    HDropdown *m_chart;
    HSegmented *m_range;
    HSegmented *m_stars;
    QHash<QString, HChip *> m_categories;
    QHash<QString, HChip *> m_countries;
};

} // namespace Orvane
