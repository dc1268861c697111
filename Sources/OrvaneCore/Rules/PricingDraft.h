#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace Orvane {

// A user's draft of new prices across App Store territories before anything is sent: what was
// typed per territory, the price point it was matched to, and which territories to change.
// Finding the price point for a typed amount is the owner's job; it reports it through match.
struct PricingDraft {
    struct Row {
        QString input; // as typed, or the matched amount after a match
        std::optional<QString> pointID;
        std::optional<QString> appleAmount;
        std::optional<QString> currency;
        bool selected = false;
        bool unchanged = false; // the matched amount equals the territory's current price

        bool operator==(const Row &) const = default;
    };

    // Territory code to row; the draft never checks or normalises the code.
    std::map<QString, Row> rows;

    void edit(const QString &territory, const QString &amount);
    void match(const QString &territory, const QString &pointID, const QString &amount,
               const QString &currency, const std::optional<QString> &current);
    // Only a matched row whose price differs can be selected; anything else is left alone.
    void select(const QString &territory, bool selected);

    bool hasUnmatchedEdits() const;
    // {"territory", "point_id"} per selected, changed, matched territory, in code-point order.
    std::vector<JSONValue> changes() const;

    JSONValue toJSON() const;
    // Throws DecodingError for a draft without "rows" or a row that lacks its input, selected
    // or unchanged member.
    static PricingDraft decode(const JSONValue &value);

    bool operator==(const PricingDraft &) const = default;
};

} // namespace Orvane
