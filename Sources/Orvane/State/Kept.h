#pragma once

#include "State/AppState.h"

#include <QPointer>
#include <QString>

#include <any>
#include <optional>
#include <source_location>
#include <type_traits>

namespace Orvane {

namespace Detail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace Detail

struct KeptOptions {
    // The key includes the state's current storefront, so each storefront keeps its own value.
    bool perCountry = false;
    // Set by a parent that shows the same screen more than once, so each instance keeps its
    // own values.
    QString scope;
};

// A piece of screen state that outlives the screen: rows, selection, sort order, filters, a
// running request. Screens are rebuilt on every navigation; their kept values live in the
// application state's memory (never on disk) under "<declaration site>|<scope>|<storefront
// when per country>", so a screen shown again finds them as it left them. Main thread only.
//
//     Kept<QList<AppRow>> rows{state, {}};
//     Kept<QString> sort{state, "rank", {.perCountry = true}};
//     rows = loaded;                       // notifies the state, then stores
//     for (const AppRow &row : rows.value()) ...
template <typename T> class Kept final {
public:
    // The value written under the key that was current when the binding was made.
    class Binding final {
    public:
        T value() const { return Kept::read(m_state, m_key, m_initial); }
        void set(T value) const { Kept::write(m_state, m_key, std::move(value)); }
        const QString &key() const { return m_key; }

    private:
        friend class Kept;
        Binding(QPointer<AppState> state, QString key, T initial)
            : m_state(std::move(state)), m_key(std::move(key)), m_initial(std::move(initial))
        {
        }
        QPointer<AppState> m_state;
        QString m_key;
        T m_initial;
    };

    Kept(AppState &state, T initial, KeptOptions options = {},
         std::source_location where = std::source_location::current())
        : m_state(&state),
          m_initial(std::move(initial)),
          m_name(QString::fromUtf8(where.file_name()) + u':' + QString::number(where.line())),
          m_options(std::move(options))
    {
    }

    const QString &name() const { return m_name; }
    const QString &scope() const { return m_options.scope; }
    void setScope(QString scope) { m_options.scope = std::move(scope); }

    // Worked out afresh on every access, so a per-country value follows the storefront.
    QString key() const
    {
        QString key = m_name + u'|' + m_options.scope + u'|';
        if (m_options.perCountry && m_state)
            key += m_state->storefront();
        return key;
    }

    // The stored value when it has this type; else the initial value, except that an optional
    // never written reads as absent.
    T value() const { return read(m_state, key(), m_initial); }
    operator T() const { return value(); }
    // No equality check: writing the stored value again still notifies.
    void set(T value) { write(m_state, key(), std::move(value)); }
    Kept &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    Binding binding() const { return Binding(m_state, key(), m_initial); }

private:
    static T read(const QPointer<AppState> &state, const QString &key, const T &initial)
    {
        const std::any *stored = state ? state->keptValue(key) : nullptr;
        if (!stored) {
            if constexpr (Detail::IsOptional<T>::value)
                return T{};
            else
                return initial;
        }
        if (const T *typed = std::any_cast<T>(stored))
            return *typed;
        return initial;
    }

    static void write(const QPointer<AppState> &state, const QString &key, T value)
    {
        if (state)
            state->storeKeptValue(key, std::any(std::move(value)));
    }

    QPointer<AppState> m_state;
    T m_initial;
    QString m_name;
    KeptOptions m_options;
};

} // namespace Orvane
