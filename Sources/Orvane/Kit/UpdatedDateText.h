#pragma once

#include "Kit/ThemedLabel.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class UserDefaults;

// How long ago an app was last updated, or the date itself when the user turned relative ages
// off in the settings; the tooltip gives both. The choice lives in the standard defaults under
// "relativeAppUpdates" (on when absent) and every instance follows it at once. The text is
// worked out against the current time whenever it is shown; nothing ticks.
class UpdatedDateText final : public ThemedLabel {
    Q_OBJECT

public:
    struct Content {
        QString text;
        QString tooltip;
        bool operator==(const Content &) const = default;
    };
    static Content content(const std::optional<QDateTime> &date, std::optional<double> fallbackDays,
                           bool relative, const QDateTime &now);

    static QString relativeKey() { return QStringLiteral("relativeAppUpdates"); }
    static bool isRelative(const UserDefaults &defaults);

    using Now = std::function<QDateTime()>;

    // No defaults: the standard ones.
    UpdatedDateText(std::optional<QDateTime> date, std::optional<double> fallbackDays,
                    QWidget *parent = nullptr, std::shared_ptr<UserDefaults> defaults = nullptr,
                    Now now = &QDateTime::currentDateTime);

    void setDate(std::optional<QDateTime> date, std::optional<double> fallbackDays = std::nullopt);
    // Works the text out again against the current time.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QDateTime> m_date;
    std::optional<double> m_fallbackDays;
    std::shared_ptr<UserDefaults> m_defaults;
    Now m_now;
};

} // namespace Orvane
