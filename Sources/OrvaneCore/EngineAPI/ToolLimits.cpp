/*
 * Holds one table of argument limits and looks entries up by tool and argument name together. The
 * optional lookup reports a missing pair as empty, while the strict one builds on it and asserts
 * that the entry exists.
 */
#include "EngineAPI/ToolLimits.h"

#include "EngineAPI/EngineKeys.h"
#include <QtGlobal>

namespace Orvane {

const std::vector<ToolLimits::Limit> &ToolLimits::all()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const std::vector<Limit> limits{
        {QStringLiteral("analyze_keywords_bulk"), QStringLiteral("keywords"), 200},
        {QStringLiteral("analyze_keyword"), QStringLiteral("keyword"), 100},
        {QStringLiteral("discover_competitor_keywords"), EngineKeys::competitorIDs, 20},
        {QStringLiteral("get_keyword_suggestions"), QStringLiteral("seeds"), 10},
        {QStringLiteral("discover_niches"), QStringLiteral("seeds"), 10},
        {QStringLiteral("compare_apps"), QStringLiteral("apps"), 10},
        {QStringLiteral("get_keyword_history"), QStringLiteral("keywords"), 10000},
        {QStringLiteral("watch_add"), QStringLiteral("keywords"), 1000},
        {QStringLiteral("track_keyword"), QStringLiteral("keywords"), 1000},
        {QStringLiteral("update_product_profile"), QStringLiteral("summary"), 600},
        {QStringLiteral("name_listing_version"), QStringLiteral("name"), 120},
        {QStringLiteral("update_product_profile"), QStringLiteral("core_mechanic"), 600},
        {QStringLiteral("update_product_profile"), QStringLiteral("owner_notes"), 2000},
        {QStringLiteral("update_product_profile"), QStringLiteral("search_terms"), 8},
        {QStringLiteral("update_product_profile"), QStringLiteral("not_competitors"), 8},
        {QStringLiteral("update_product_profile"), QStringLiteral("search_terms[]"), 60},
        {QStringLiteral("update_product_profile"), QStringLiteral("not_competitors[]"), 120},
        {QStringLiteral("compare_keyword_overlap"), QStringLiteral("app_ids"), 10},
    };
    return limits;
}

// Both names must match exactly: "search_terms" gives 8, the element count, while "search_terms[]"
// gives 60, the length of each element.
std::optional<int> ToolLimits::most(const QString &tool, const QString &argument)
{
    for (const Limit &limit : all()) {
        if (limit.tool == tool && limit.argument == argument)
            return limit.most;
    }
    return std::nullopt;
}

int ToolLimits::required(const QString &tool, const QString &argument)
{
    const std::optional<int> found = most(tool, argument);
    Q_ASSERT_X(found, "ToolLimits::required", qPrintable(tool + u'.' + argument));
    // Where asserts are compiled out, a missing entry gives 1, so a list split with chunks at this
    // size goes out one element per run. With the "compare_apps" limit of 10, 23 apps make runs of
    // 10, 10 and 3.
    return found.value_or(1);
}

} // namespace Orvane
