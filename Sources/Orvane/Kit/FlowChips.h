/*
 * Keeps a list of texts and one child widget per text, in the same order, placed by a FlowLayout
 * that belongs to the widget.
 */
#pragma once

#include <QStringList>
#include <QWidget>

namespace Orvane {

class FlowLayout;

// Short texts (keywords, terms) as small capsules that wrap into lines.
class FlowChips final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal spacing = 6;
    static constexpr int fontSize = 12;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 3;

    explicit FlowChips(const QStringList &items = {}, bool trailing = false, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    // The widgets stay owned by this one; the pointers dangle once setItems() replaces the list.
    QList<QWidget *> chips() const { return m_chips; }
    FlowLayout *flowLayout() const { return m_layout; }

private:
    QStringList m_items;
    FlowLayout *m_layout;
    QList<QWidget *> m_chips;
};

} // namespace Orvane
