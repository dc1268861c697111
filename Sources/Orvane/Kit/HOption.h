#pragma once

#include "Kit/Icons.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace Orvane {

// One choice of a pop-up list (the app switcher, the storefront pickers, every filter): the
// value a pick writes back, its title shown verbatim, and an optional small icon. Two options
// with equal values are the same option.
struct HOption {
    struct Icon {
        enum class Kind { Symbol, Text, App };

        Kind kind = Kind::Text;
        // Symbol: the drawing.
        Orvane::Icon symbol = Orvane::Icon::Magnifyingglass;
        // Text: the text drawn as the icon (a flag); App: the artwork address, empty when the
        // app has none.
        QString text;

        static Icon fromSymbol(Orvane::Icon symbol) { return {Kind::Symbol, symbol, {}}; }
        static Icon fromText(const QString &text) { return {Kind::Text, {}, text}; }
        static Icon fromApp(const std::optional<QString> &artwork)
        {
            return {Kind::App, {}, artwork.value_or(QString())};
        }
        std::optional<QString> artwork() const
        {
            return kind == Kind::App && !text.isEmpty() ? std::optional<QString>(text) : std::nullopt;
        }
        bool operator==(const Icon &) const = default;
    };

    QVariant value;
    QString title;
    std::optional<Icon> icon;
    // A line under this option in the open menu, setting it apart from the ones after it.
    bool dividerAfter = false;

    bool operator==(const HOption &) const = default;

    // The position of the first option whose value is `value`; -1 for none.
    static int indexOf(const QList<HOption> &options, const QVariant &value);
};

} // namespace Orvane
