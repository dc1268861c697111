#pragma once

#include "Support/EnumTable.h"
#include "Support/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace Orvane {

class UserDefaults;

// The Keywords page's selected tab, stored per app under "keywordsTab" by raw value, so any
// view (or another screen) opens a tab by writing the setting. Five values stand behind the
// four tabs of the tab bar: "Optimize" and "Bulk Edit" both show Listing, the first with the
// optimisation sheet over the listing editor.
class KeywordsTab final : public RawEnum<KeywordsTab> {
public:
    enum Value { Discover, Tracking, Optimize, Localize, Bulk };
    static constexpr auto rawValues = enumTable<Value>({{Discover, "Discover"},
                                                        {Tracking, "Tracking"},
                                                        {Optimize, "Optimize"},
                                                        {Localize, "Localize"},
                                                        {Bulk, "Bulk Edit"}});
    // The tab bar's tabs; a tab's title is its raw value.
    enum class Main { Discover, Tracking, Listing, Localize };

    static constexpr const char *settingKey = "keywordsTab";

    constexpr KeywordsTab(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<KeywordsTab> &all();
    static const QList<Main> &mainTabs();
    static QString title(Main tab);

    // Nothing stored, or a text that is no raw value, reads as Discover.
    static KeywordsTab fromStored(const std::optional<JSONValue> &stored);
    // What a stored value is rewritten to: "Lists" (an older name) becomes Tracking, any other
    // value that names no tab (a text, a number or anything else) "Bulk Edit"; none when nothing
    // needs rewriting.
    static std::optional<KeywordsTab> repaired(const std::optional<JSONValue> &stored);

    // The setting in a state's settings store.
    static KeywordsTab read(const UserDefaults &defaults);
    static void write(UserDefaults &defaults, KeywordsTab tab);
    // Applies `repaired` to the stored value; true when it rewrote it.
    static bool repair(UserDefaults &defaults);

    // The tab bar's view of the tab, and the tab a pick in the tab bar stores: Listing always
    // stores "Bulk Edit", so only other screens open the optimisation sheet.
    Main mainSelection() const;
    static KeywordsTab selectingMain(Main tab);
    // The optimisation sheet's view: Optimize while it is the tab, else none. Writing none
    // (the sheet closed) turns Optimize, and Localize, into "Bulk Edit" and leaves the others.
    std::optional<KeywordsTab> toolSelection() const;
    KeywordsTab selectingTool(std::optional<KeywordsTab> tool) const;

private:
    Value m_value;
};

} // namespace Orvane
