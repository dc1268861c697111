#pragma once

namespace Orvane {

// What a state needs of its app's chat, whose store lives in a layer above the state: the chat
// keeps up with the keys and the chosen connection when its app becomes current, and goes quiet
// for good when its app is removed. The store attaches itself to its state when first asked for.
class ChatSession {
public:
    virtual ~ChatSession() = default;
    virtual void refreshKeys() = 0;
    virtual void restoreChoice(bool evenWhileBusy = false) = 0;
    // From then on nothing is written, so the erased folder is not made again.
    virtual void setDiscarded(bool discarded) = 0;
    // Stops the running turn, if any.
    virtual void stop() = 0;
};

} // namespace Orvane
