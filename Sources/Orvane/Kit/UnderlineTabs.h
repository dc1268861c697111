#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAbstractButton;

namespace Orvane {

// A page's sub-pages as a row of text tabs, the chosen one in bold over an accent underline,
// all on a hairline across the row. The caller owns the choice: `activated` reports a click
// (already shown), setSelection() shows a value, and a value that is no tab selects none.
class UnderlineTabs final : public QWidget {
    Q_OBJECT

public:
    struct Tab {
        QVariant value;
        QString title;
    };

    static constexpr int spacing = 24;
    static constexpr int underlineGap = 7;
    static constexpr int underlineHeight = 2;
    static constexpr int titleSize = 13;

    explicit UnderlineTabs(QList<Tab> tabs, QWidget *parent = nullptr);

    const QList<Tab> &tabs() const { return m_tabs; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);
    // -1 when the selection is no tab.
    int selectedIndex() const;
    // The tabs' buttons, in order; the selected one is checked.
    QList<QAbstractButton *> buttons() const;

signals:
    void activated(const QVariant &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QList<Tab> m_tabs;
    QVariant m_selection;
    QList<QAbstractButton *> m_buttons;
    QWidget *m_hairline;
};

} // namespace Orvane
