/*
 * Keeps a conversation's rows in step with its messages without remaking them all. An update first
 * settles which outcome each call id has, then cuts the rows back to the first message read again
 * and makes the rest from the new outcomes, and last corrects calls in the rows left standing.
 * That order matters, because the rows take their outcomes from the table as they are made. The
 * running turn's rows sit at the end and are made again at each update.
 */
#include "ChatScreen/ChatItemList.h"

#include <QSet>

#include <algorithm>

namespace Orvane {

ChatItemList::Changed ChatItemList::update(const JSONValue::Array &messages, std::size_t kept,
                                           const JSONValue::Array &live)
{
    const std::size_t read = m_resultIDs.size();
    // With `kept` 5, 3 messages read and 4 given, reading starts at message 3: nothing is kept
    // that was not read before or is no longer there.
    const std::size_t from = std::min({kept, read, messages.size()});
    QSet<QString> touched;

    // The results of the messages read again are forgotten, those of the new ones learnt.
    for (std::size_t message = from; message < read; ++message) {
        for (const QString &id : m_resultIDs[message]) {
            std::vector<Stored> &stored = m_stored[id];
            // The entries are in message order, so those to forget are all at the back.
            while (!stored.empty() && stored.back().message >= from)
                stored.pop_back();
            touched.insert(id);
        }
    }
    m_resultIDs.resize(from);
    for (std::size_t message = from; message < messages.size(); ++message) {
        std::vector<QString> ids;
        for (auto &[id, outcome] : ChatItem::outcomes(messages[message])) {
            m_stored[id].push_back({message, std::move(outcome)});
            ids.push_back(id);
            touched.insert(id);
        }
        m_resultIDs.push_back(std::move(ids));
    }
    // This waits until both loops are done, so an id whose result was forgotten and learnt again
    // ends with one effective outcome. If the latest result went, an earlier one counts again.
    for (const QString &id : touched) {
        const auto stored = m_stored.constFind(id);
        if (stored == m_stored.constEnd() || stored->empty()) {
            m_stored.remove(id);
            m_outcomes.remove(id);
        } else {
            m_outcomes.insert(id, stored->back().outcome);
        }
    }

    // The rows of the messages read again go, with their calls.
    const std::size_t firstChanged = m_firstRow[from];
    // The last entry is the end of the stored messages' rows. The running turn's rows after it are
    // not listed in `m_calls` and need no removal there.
    for (std::size_t row = firstChanged; row < m_firstRow.back(); ++row) {
        const ChatItem &item = m_items[row];
        if (item.kind != ChatItem::Kind::Tool)
            continue;
        std::vector<std::size_t> &rows = m_calls[item.id];
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](std::size_t at) { return at >= firstChanged; }),
                   rows.end());
        if (rows.empty())
            m_calls.remove(item.id);
    }
    m_items.resize(firstChanged);
    // The entry kept at `from` is both the end of the rows that stay and the start of the first
    // message made again.
    m_firstRow.resize(from + 1);
    for (std::size_t message = from; message < messages.size(); ++message) {
        const std::size_t first = m_items.size();
        ChatItem::appendMessage(messages[message], m_outcomes, m_items);
        for (std::size_t row = first; row < m_items.size(); ++row) {
            if (m_items[row].kind == ChatItem::Kind::Tool)
                m_calls[m_items[row].id].push_back(row);
        }
        m_firstRow.push_back(m_items.size());
    }
    m_rowsMade += m_items.size() - firstChanged;
    ChatItem::appendLive(live, m_outcomes, m_items);

    // Earlier calls take the outcome their results have now.
    Changed changed{firstChanged, {}};
    for (const QString &id : touched) {
        const auto rows = m_calls.constFind(id);
        if (rows == m_calls.constEnd())
            continue;
        const auto outcome = m_outcomes.constFind(id);
        for (const std::size_t row : *rows) {
            // Rows from here on were just made with the new outcomes.
            if (row >= firstChanged)
                continue;
            ChatItem &call = m_items[row];
            const std::optional<QString> result =
                outcome == m_outcomes.constEnd() ? std::nullopt : std::optional<QString>(outcome->text);
            const bool failed = outcome != m_outcomes.constEnd() && outcome->failed;
            if (call.result == result && call.isError == failed)
                continue;
            call.result = result;
            call.isError = failed;
            changed.earlier.push_back(row);
        }
    }
    // The ids come from a set, which has no order of its own; callers get the rows ascending.
    std::sort(changed.earlier.begin(), changed.earlier.end());
    return changed;
}

} // namespace Orvane
