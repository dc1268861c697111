#pragma once

#include "Mascots/Bot.h"
#include "State/Route.h"

#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

struct ChatAgentSegment;

// A specialist agent a message can tag with @Handle; the model is told about all of them in
// every turn, and a tagged one makes it answer from that agent's area.
struct ChatAgent {
    Route route = Route::Research;
    // Typed after "@"; also the agent's identity.
    QString handle;
    // The line under the title in the mention menu.
    QString blurb;
    // What the agent covers, as the model is told.
    QString focus;

    bool operator==(const ChatAgent &) const = default;

    // Defined for every route ("App Research", "Keywords & ASO", ...).
    QString title() const { return title(route); }
    static QString title(Route route);
    // The mascot of the agent's area; Scope for areas without one of their own.
    Bot bot() const;

    // The five agents, in the order every list of them follows.
    static const std::vector<ChatAgent> &all();

    // The rules block of the system prompt: one intro line, then one line per agent, no line
    // feed after the last.
    static QString promptRules();

    // The word being typed after the draft's last "@" (possibly empty): none when that "@" is
    // glued to the word before it, or the word is longer than 20 characters or not all letters.
    static std::optional<QString> query(const QString &draft);
    // The agents whose handle, or a word of whose title, starts with the query (any case); all
    // of them for an empty query.
    static std::vector<ChatAgent> matches(const QString &query);
    // The draft with the typed word replaced by "@" + handle + " "; unchanged without a query.
    static QString complete(const QString &draft, const ChatAgent &agent);

    using Segment = ChatAgentSegment;
    // The text cut into plain runs and mention runs; an empty text gives none.
    static std::vector<Segment> segments(const QString &text);
};

// A run of a text: plain, or a mention of a known agent (its letters as typed).
struct ChatAgentSegment {
    QString text;
    std::optional<ChatAgent> agent;
    bool operator==(const ChatAgentSegment &) const = default;
};

} // namespace Orvane
