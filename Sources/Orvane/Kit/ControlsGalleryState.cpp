/*
 * Holds the demo values and sends each write through assign(), so changed() comes only when a
 * value really differs.
 */
#include "Kit/ControlsGalleryState.h"

namespace Orvane {

// Stores before emitting, so that slots read the new value.
template <typename T>
void ControlsGalleryState::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ControlsGalleryState::setText(const QString &text)
{
    assign(m_text, text);
}

void ControlsGalleryState::setSearch(const QString &search)
{
    assign(m_search, search);
}

void ControlsGalleryState::setCountry(const QString &country)
{
    assign(m_country, country);
}

void ControlsGalleryState::setChart(const QString &chart)
{
    assign(m_chart, chart);
}

void ControlsGalleryState::setRange(int range)
{
    assign(m_range, range);
}

void ControlsGalleryState::setStars(int stars)
{
    assign(m_stars, stars);
}

void ControlsGalleryState::chooseCategory(const QString &category)
{
    assign(m_category, category);
}

void ControlsGalleryState::toggleCountry(const QString &code)
{
    // Works on a copy so that assign() can compare old and new: from US, GB, DE, toggling GB
    // leaves US, DE.
    QSet<QString> picked = m_picked;
    if (!picked.remove(code))
        picked.insert(code);
    assign(m_picked, picked);
}

} // namespace Orvane
