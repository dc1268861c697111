/*
 * Turns an update date, or a fallback age in days, into a label's text and tooltip. The static
 * content() works from its arguments alone; refresh() feeds it the stored date, the setting and
 * the current time, and runs at construction, on setDate(), when the defaults report a change and
 * on each show event.
 */
#include "Kit/UpdatedDateText.h"

#include "Storage/UserDefaults.h"
#include "Support/Format.h"

namespace Orvane {

UpdatedDateText::Content UpdatedDateText::content(const std::optional<QDateTime> &date,
                                                  std::optional<double> fallbackDays, bool relative,
                                                  const QDateTime &now)
{
    // Without a date there is no day to name: the relative form shows the fallback age, the other
    // the missing mark, and the tooltip gives the age in both cases.
    if (!date) {
        const QString age = Format::days(fallbackDays);
        return {relative ? age : Format::missing(), age};
    }
    const QString age = Format::updateAge(date, now);
    const QString day = Format::abbreviatedDate(*date);
    return {relative ? age : day, day + QStringLiteral(" · ") + age};
}

bool UpdatedDateText::isRelative(const UserDefaults &defaults)
{
    const std::optional<JSONValue> value = defaults.value(relativeKey());
    // A stored value that yields no boolean counts as on, just like an absent key.
    return value ? value->boolValue().value_or(true) : true;
}

UpdatedDateText::UpdatedDateText(std::optional<QDateTime> date, std::optional<double> fallbackDays,
                                 QWidget *parent, std::shared_ptr<UserDefaults> defaults, Now now)
    : ThemedLabel(QString(), std::nullopt, Theme::secondary, parent),
      m_date(std::move(date)),
      m_fallbackDays(fallbackDays),
      m_defaults(defaults ? std::move(defaults) : UserDefaults::standard()),
      m_now(std::move(now))
{
    connect(m_defaults.get(), &UserDefaults::changed, this, &UpdatedDateText::refresh);
    refresh();
}

void UpdatedDateText::setDate(std::optional<QDateTime> date, std::optional<double> fallbackDays)
{
    m_date = std::move(date);
    m_fallbackDays = fallbackDays;
    refresh();
}

void UpdatedDateText::refresh()
{
    const Content shown = content(m_date, m_fallbackDays, isRelative(*m_defaults), m_now());
    if (text() != shown.text)
        setText(shown.text);
    setToolTip(shown.tooltip);
}

void UpdatedDateText::showEvent(QShowEvent *event)
{
    refresh();
    ThemedLabel::showEvent(event);
}

} // namespace Orvane
