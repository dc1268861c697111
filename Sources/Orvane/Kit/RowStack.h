#pragma once

#include <QBoxLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace Orvane {

// A column of widgets drawn from a list of values and kept across updates: a value that is
// still there keeps its widget (and with it the focus, hover and anything typed into it); only
// new or changed values get a widget, and widgets of values that went are deleted. The work of
// an update grows with what changed, not with the list. `T` compares with ==.
template <typename T>
class RowStack {
public:
    using Make = std::function<QWidget *(const T &value, QWidget *parent)>;
    using Separator = std::function<QWidget *(QWidget *parent)>;
    // Where separators go: none, between neighbours, or after every row.
    enum class Separators { None, Between, After };

    // Rows go into `layout` from `first` on, in the layout's widget.
    RowStack(QBoxLayout *layout, Make make, Separator separator = {}, Separators placement = Separators::None,
             int first = 0)
        : m_layout(layout), m_make(std::move(make)), m_separator(std::move(separator)),
          m_placement(m_separator ? placement : Separators::None), m_first(first)
    {
    }
    RowStack(const RowStack &) = delete;
    RowStack &operator=(const RowStack &) = delete;

    void set(const QList<T> &values)
    {
        std::vector<Entry> kept;
        kept.reserve(std::size_t(values.size()));
        for (const T &value : values) {
            auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                      [&](const Entry &entry) { return entry.widget && entry.value == value; });
            if (found != m_entries.end()) {
                kept.push_back(std::move(*found));
                found->widget = nullptr;
                found->separator = nullptr;
            } else {
                kept.push_back({value, m_make(value, m_layout->parentWidget()), nullptr});
            }
        }
        for (Entry &entry : m_entries) {
            delete entry.widget.data();
            delete entry.separator.data();
        }
        m_entries = std::move(kept);

        // Separators follow their rows; place every widget at its index, moving only those
        // that are not there yet.
        int at = m_first;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry &entry = m_entries[i];
            const bool wantsSeparator = m_placement == Separators::After
                                        || (m_placement == Separators::Between && i + 1 < m_entries.size());
            if (wantsSeparator && !entry.separator)
                entry.separator = m_separator(m_layout->parentWidget());
            else if (!wantsSeparator && entry.separator)
                delete entry.separator.data();
            place(entry.widget, at++);
            if (entry.separator)
                place(entry.separator, at++);
        }
    }

    QList<QWidget *> widgets() const
    {
        QList<QWidget *> all;
        for (const Entry &entry : m_entries)
            all.append(entry.widget);
        return all;
    }
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        T value;
        QPointer<QWidget> widget;
        QPointer<QWidget> separator;
    };

    void place(QWidget *widget, int index)
    {
        if (m_layout->indexOf(widget) == index)
            return;
        if (m_layout->indexOf(widget) >= 0)
            m_layout->removeWidget(widget);
        m_layout->insertWidget(index, widget);
        // A widget made while its parent was shown stays hidden until told otherwise.
        widget->show();
    }

    QBoxLayout *m_layout;
    Make m_make;
    Separator m_separator;
    Separators m_placement;
    int m_first;
    std::vector<Entry> m_entries;
};

} // namespace Orvane
