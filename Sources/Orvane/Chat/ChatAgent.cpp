#include "Chat/ChatAgent.h"

#include <QStringList>

namespace Orvane::ChatAgent {

namespace {

struct Agent {
    const char *handle;
    const char *title;
    const char *focus;
};

// In the order every list of agents follows.
constexpr Agent agents[] = {
    {"Research", "App Research", "app lookups, app details, search results and general App Store research"},
    {"Keywords", "Keywords & ASO",
     "keyword research, keyword difficulty and popularity, rankings, and title/subtitle/keyword-field metadata"},
    {"Competitors", "Competitors",
     "competitor comparison, similar apps, developer portfolios and tracked competitors"},
    {"Reviews", "Reviews", "user reviews, ratings, complaints and feature requests"},
    {"Opportunities", "Opportunities",
     "market opportunities, niches with weak competition, top charts and app ideas"},
};

} // namespace

QString promptRules()
{
    QStringList lines;
    for (const Agent &agent : agents)
        lines << QStringLiteral("  - @%1 (%2): %3")
                     .arg(QString::fromUtf8(agent.handle), QString::fromUtf8(agent.title),
                          QString::fromUtf8(agent.focus));
    return QStringLiteral("- The user can tag an agent with @Name. When a message tags one, answer as "
                          "that agent: focus on its area and prefer its tools. If several are tagged, "
                          "cover each one's area. Agents:\n")
        + lines.join(QLatin1Char('\n'));
}

} // namespace Orvane::ChatAgent
