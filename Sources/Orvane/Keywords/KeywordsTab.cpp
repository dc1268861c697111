/*
 * Translates between three forms of the tab: the stored raw value, the five-valued tab and the
 * four tabs of the tab bar. Reading goes through fromStored() and never changes the store, while
 * repair() rewrites a value that names no tab. The two disagree on unknown text, so repair() has
 * to run before the tab is first relied on.
 */
#include "Keywords/KeywordsTab.h"

#include "Storage/UserDefaults.h"

namespace Orvane {

const QList<KeywordsTab> &KeywordsTab::all()
{
    static const QList<KeywordsTab> tabs(allCases().begin(), allCases().end());
    return tabs;
}

const QList<KeywordsTab::Main> &KeywordsTab::mainTabs()
{
    static const QList<Main> tabs{Main::Discover, Main::Tracking, Main::Listing, Main::Localize};
    return tabs;
}

QString KeywordsTab::title(Main tab)
{
    switch (tab) {
    case Main::Discover:
        return QStringLiteral("Discover");
    case Main::Tracking:
        return QStringLiteral("Tracking");
    case Main::Listing:
        return QStringLiteral("Listing");
    case Main::Localize:
        return QStringLiteral("Localize");
    }
    return {};
}

KeywordsTab KeywordsTab::fromStored(const std::optional<JSONValue> &stored)
{
    const std::optional<QString> text = stored ? stored->string() : std::nullopt;
    // Unknown text such as "Lists" reads as Discover here, though repaired() would turn it into
    // Tracking.
    return text ? fromRawValue(*text).value_or(Discover) : KeywordsTab(Discover);
}

std::optional<KeywordsTab> KeywordsTab::repaired(const std::optional<JSONValue> &stored)
{
    if (!stored)
        return std::nullopt;
    // Any stored value that names no tab is rewritten, a boolean or a list as well as a text.
    const std::optional<QString> text = stored->string();
    if (text && fromRawValue(*text))
        return std::nullopt;
    // A stored true has no text, so it fails the comparison and becomes "Bulk Edit", as does a
    // text like "Foo".
    return text == QStringLiteral("Lists") ? Tracking : Bulk;
}

KeywordsTab KeywordsTab::read(const UserDefaults &defaults)
{
    return fromStored(defaults.value(QString::fromUtf8(settingKey)));
}

void KeywordsTab::write(UserDefaults &defaults, KeywordsTab tab)
{
    const QString key = QString::fromUtf8(settingKey);
    // A missing value differs from any tab, so a first write of Discover is stored too, although
    // reading nothing already gives Discover.
    const JSONValue value(tab.rawValue());
    // Only a real change reaches the file and the other views.
    if (defaults.value(key) != value)
        defaults.set(key, value);
}

bool KeywordsTab::repair(UserDefaults &defaults)
{
    const std::optional<KeywordsTab> tab = repaired(defaults.value(QString::fromUtf8(settingKey)));
    if (tab)
        write(defaults, *tab);
    return bool(tab);
}

KeywordsTab::Main KeywordsTab::mainSelection() const
{
    switch (m_value) {
    case Discover:
        return Main::Discover;
    case Tracking:
        return Main::Tracking;
    case Optimize:
    case Bulk:
        return Main::Listing;
    case Localize:
        return Main::Localize;
    }
    return Main::Discover;
}

// Not a full inverse of mainSelection(): "Optimize" maps to Listing, and Listing maps back to
// "Bulk Edit".
KeywordsTab KeywordsTab::selectingMain(Main tab)
{
    switch (tab) {
    case Main::Discover:
        return Discover;
    case Main::Tracking:
        return Tracking;
    case Main::Listing:
        return Bulk;
    case Main::Localize:
        return Localize;
    }
    return Discover;
}

std::optional<KeywordsTab> KeywordsTab::toolSelection() const
{
    return m_value == Optimize ? std::optional<KeywordsTab>(Optimize) : std::nullopt;
}

KeywordsTab KeywordsTab::selectingTool(std::optional<KeywordsTab> tool) const
{
    if (tool)
        return *tool;
    return m_value == Optimize || m_value == Localize ? KeywordsTab(Bulk) : *this;
}

} // namespace Orvane
