#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Orvane {

// A card of the settings page: its title in small capitals above a rounded surface that holds
// the rows, stacked without gaps.
class SettingsSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int titleInset = 4;
    static constexpr int padding = 16;
    static constexpr qreal cornerRadius = 16;

    explicit SettingsSection(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_titleText; }
    QLabel *titleLabel() const { return m_title; }
    // The surface that holds the rows.
    QWidget *card() const { return m_card; }
    // Adds a row (or a divider) under the ones already there.
    void addRow(QWidget *row);
    // Adds a divider, then the row: the usual way of building a card.
    void addRowAfterDivider(QWidget *row);

private:
    void applyTheme();

    QString m_titleText;
    QLabel *m_title;
    QWidget *m_card;
    QVBoxLayout *m_rows;
};

} // namespace Orvane
