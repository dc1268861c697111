#pragma once

#include "ChatScreen/ChatItem.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

namespace Orvane {

// The rows of one conversation kept as it grows: an update remakes only the rows of the messages
// from the first one that changed, the running turn's rows and the earlier calls whose outcome a
// new result changed. Its rows are always those `ChatItem::build` makes of the same messages.
class ChatItemList {
public:
    // Which rows an update may have changed: every row from `from` on, and these earlier calls.
    struct Changed {
        std::size_t from = 0;
        std::vector<std::size_t> earlier;
    };

    // Follows `messages`, of which the first `kept` are the same as at the last update (the rest
    // are read afresh), and the running turn's blocks.
    Changed update(const JSONValue::Array &messages, std::size_t kept, const JSONValue::Array &live);

    const std::vector<ChatItem> &items() const { return m_items; }
    // Rows made from stored messages since the list was made (the running turn's not counted):
    // what tests read to see that an update left the earlier rows alone.
    std::size_t rowsMade() const { return m_rowsMade; }

private:
    struct Stored {
        std::size_t message;
        ChatItem::Outcome outcome;
    };

    // The stored messages read so far, each with the index of its first row (one more entry, the
    // end of the stored messages' rows) and the ids of the results it carries.
    std::vector<std::size_t> m_firstRow{0};
    std::vector<std::vector<QString>> m_resultIDs;
    // Each call id's outcomes in message order; the last one counts.
    QHash<QString, std::vector<Stored>> m_stored;
    // The effective outcomes, as `ChatItem::appendMessage` reads them.
    ChatItem::Outcomes m_outcomes;
    // The rows of the stored messages' calls, by call id.
    QHash<QString, std::vector<std::size_t>> m_calls;
    std::vector<ChatItem> m_items;
    std::size_t m_rowsMade = 0;
};

} // namespace Orvane
