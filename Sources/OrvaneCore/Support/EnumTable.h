#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace Orvane {

// One case of a stored enumeration and the text it is written as.
template <typename Enum>
struct RawCase {
    Enum value;
    const char *raw;
};

// The one table of an enumeration's cases and their raw texts, in the order the cases are
// listed. The raw texts are what files store and the engine reads, so they are spelt out once,
// here, and compared exactly (case-sensitive, no trimming).
template <typename Enum, std::size_t N>
class EnumTable {
public:
    using Value = Enum;

    constexpr explicit EnumTable(const std::array<RawCase<Enum>, N> &rows) : m_rows(rows) {}

    constexpr std::size_t size() const { return N; }
    constexpr const std::array<RawCase<Enum>, N> &rows() const { return m_rows; }

    // A case missing from the table reads as an empty text.
    QString rawValue(Enum value) const
    {
        for (const RawCase<Enum> &row : m_rows) {
            if (row.value == value)
                return QString::fromUtf8(row.raw);
        }
        return {};
    }

    std::optional<Enum> fromRawValue(const QString &raw) const
    {
        for (const RawCase<Enum> &row : m_rows) {
            if (raw == QString::fromUtf8(row.raw))
                return row.value;
        }
        return std::nullopt;
    }

    template <typename Case = Enum>
    std::array<Case, N> cases() const
    {
        return [this]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Case, N>{Case(m_rows[I].value)...};
        }(std::make_index_sequence<N>());
    }

private:
    std::array<RawCase<Enum>, N> m_rows;
};

// Builds a table from a braced list of {case, "raw"} pairs: enumTable<E>({{A, "a"}, {B, "b"}}).
template <typename Enum, std::size_t N>
constexpr EnumTable<Enum, N> enumTable(const RawCase<Enum> (&rows)[N])
{
    return EnumTable<Enum, N>([&rows]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<RawCase<Enum>, N>{rows[I]...};
    }(std::make_index_sequence<N>()));
}

// allCases, fromRawValue and rawValue for a class wrapping an enumeration: the class derives
// from RawEnum<Itself>, converts (explicitly or not) to its enumeration, is built from it, and
// declares the table as `static constexpr auto rawValues = enumTable<Value>({...});`. A
// defaulted comparison in the class would compare this empty base too, so it writes its own.
template <typename Derived>
class RawEnum {
public:
    // Every case, in table order.
    static const auto &allCases()
    {
        static const auto cases = Derived::rawValues.template cases<Derived>();
        return cases;
    }

    static std::optional<Derived> fromRawValue(const QString &rawValue)
    {
        if (const auto value = Derived::rawValues.fromRawValue(rawValue))
            return Derived(*value);
        return std::nullopt;
    }

    QString rawValue() const
    {
        using Value = typename std::remove_cvref_t<decltype(Derived::rawValues)>::Value;
        return Derived::rawValues.rawValue(static_cast<Value>(static_cast<const Derived &>(*this)));
    }

    // No comparison here: one taking the base would match any two wrappers of a kind and
    // outrank the comparison of their values. A wrapper compares by its own value.
};

} // namespace Orvane
