#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace Orvane {

// The demo values of the controls gallery: local to the screen, never saved, starting afresh
// on every launch.
class ControlsGalleryState final : public QObject {
    Q_OBJECT

public:
    explicit ControlsGalleryState(QObject *parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QString country() const { return m_country; }
    void setCountry(const QString &country);
    QString chart() const { return m_chart; }
    void setChart(const QString &chart);
    int range() const { return m_range; }
    void setRange(int range);
    int stars() const { return m_stars; }
    void setStars(int stars);
    QSet<QString> picked() const { return m_picked; }
    QString category() const { return m_category; }

    // Single choice: the clicked category is the one chosen, also when clicked again.
    void chooseCategory(const QString &category);
    // Multiple choice: a click takes a picked country out and puts another one in.
    void toggleCountry(const QString &code);

signals:
    void changed();

private:
    template <typename T>
    void assign(T &field, const T &value);

    QString m_text;
    QString m_search = QStringLiteral("meditation");
    QString m_country = QStringLiteral("US");
    QString m_chart = QStringLiteral("free");
    int m_range = 7;
    int m_stars = 0;
    QSet<QString> m_picked{QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("DE")};
    QString m_category = QStringLiteral("All");
};

} // namespace Orvane
