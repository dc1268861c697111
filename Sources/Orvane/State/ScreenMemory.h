#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Orvane {

// What the screens of one app state remember while they are off screen: one object per memory
// type, made on first use and kept until the state goes (never on disk). A screen rebuilt on
// navigation asks for its type again and finds it as it left it. The slot of a type only ever
// holds that type, so no read can find another; writing a memory announces nothing, the store
// that owns it tells its own subscribers. Main thread only.
class ScreenMemory final {
public:
    // Shared, so a store that outlives the state still holds valid memory.
    template <typename Memory>
    std::shared_ptr<Memory> get()
    {
        std::shared_ptr<void> &slot = m_slots[std::type_index(typeid(Memory))];
        if (!slot)
            slot = std::make_shared<Memory>();
        return std::static_pointer_cast<Memory>(slot);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_slots;
};

// The part of a store's memory that each key (a storefront, a scope) keeps on its own.
template <typename Key, typename State>
class MemoryByKey final {
public:
    State &operator[](const Key &key) { return m_states[key]; }
    const State *find(const Key &key) const
    {
        const auto found = m_states.find(key);
        return found == m_states.end() ? nullptr : &found->second;
    }
    // The state of `key` as it is, or the empty state when it has none yet.
    State value(const Key &key) const
    {
        const State *found = find(key);
        return found ? *found : State{};
    }

private:
    std::map<Key, State> m_states;
};

} // namespace Orvane
