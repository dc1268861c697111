#pragma once

#include "Kit/IconNames.h"
#include "Kit/Theme.h"
#include "Mascots/Bot.h"
#include "Support/EnumTable.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Orvane {

// The groups of the prompt library, in the order the drawer lists them.
class PromptCategory final : public RawEnum<PromptCategory> {
public:
    enum Value {
        Start,
        Research,
        Keywords,
        Competitors,
        Reviews,
        Opportunities,
        Localization,
        Pricing,
        Growth,
        Listing,
        Automation,
        Thinking,
    };
    // Case-sensitive.
    static constexpr auto rawValues = enumTable<Value>({
        {Start, "start"},
        {Research, "research"},
        {Keywords, "keywords"},
        {Competitors, "competitors"},
        {Reviews, "reviews"},
        {Opportunities, "opportunities"},
        {Localization, "localization"},
        {Pricing, "pricing"},
        {Growth, "growth"},
        {Listing, "listing"},
        {Automation, "automation"},
        {Thinking, "thinking"},
    });

    constexpr PromptCategory(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString id() const { return rawValue(); }
    // The section header.
    QString title() const;
    // The shorter label of the filter chip.
    QString chipTitle() const;
    Icon symbol() const;
    ColorPair tint() const;

private:
    Value m_value;
};

// One ready-made prompt. `prompt` may hold "{app}" for the chat's app and square-bracketed
// parts the user fills in before sending.
struct PromptLibraryItem {
    QString id;
    PromptCategory category = PromptCategory::Start;
    Bot bot = Bot::Scope;
    QString title;
    QString detail;
    QString prompt;
    bool operator==(const PromptLibraryItem &) const = default;
};

namespace PromptLibrary {

// Every prompt, grouped by category in category order; the order the drawer shows them in.
const std::vector<PromptLibraryItem> &all();

// The prompts of `category` (of every category when none) whose title, detail, prompt and
// category title together contain every white-space separated word of `query`, ignoring case
// and accents; a blank query keeps them all. In library order.
std::vector<PromptLibraryItem> search(const QString &query,
                                      std::optional<PromptCategory> category = std::nullopt);

// Case- and accent-insensitive form of a text, for matching.
QString folded(const QString &text);

} // namespace PromptLibrary

} // namespace Orvane

template <> struct std::hash<Orvane::PromptCategory> {
    size_t operator()(Orvane::PromptCategory category) const noexcept
    {
        return std::hash<int>()(int(Orvane::PromptCategory::Value(category)));
    }
};
