// The source table's index from a source address to its entry: open addressing with linear
// probing in one flat array of slots, each holding the key's hash, the key and the entry. Finding
// one source among 10,000 then looks at one or two neighbouring slots and at the entry itself,
// where a node-based map follows a bucket, a node and the key's text, each in memory that the
// other sources' messages have long pushed out of the cache.
//
// The keys are views of text that the caller keeps alive and unchanged while the key is here
// (the records' own source addresses).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace watch {

template <typename Value>
class SourceIndex {
public:
    std::size_t size() const noexcept { return size_; }

    // The value of that key; null when the key is not here.
    const Value* find(std::string_view key) const noexcept
    {
        if (size_ == 0)
            return nullptr;
        const std::size_t hash = hashOf(key);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.key.data() == nullptr)
                return nullptr;
            if (slot.hash == hash && slot.key == key)
                return &slot.value;
        }
    }

    // Adds a key that is not here yet.
    void insert(std::string_view key, Value value)
    {
        if ((size_ + 1) * 4 > slots_.size() * 3) // at most three quarters full
            grow();
        place(Slot{hashOf(key), key, std::move(value)});
        ++size_;
    }

    // Removes the key when it is here. The slots after it that it had pushed on move back, so that
    // no search stops short at the hole (no tombstones: the index never fills up with them).
    void erase(std::string_view key) noexcept
    {
        if (size_ == 0)
            return;
        const std::size_t hash = hashOf(key);
        std::size_t hole = hash & mask_;
        for (;; hole = (hole + 1) & mask_) {
            const Slot& slot = slots_[hole];
            if (slot.key.data() == nullptr)
                return;
            if (slot.hash == hash && slot.key == key)
                break;
        }
        for (std::size_t next = (hole + 1) & mask_;; next = (next + 1) & mask_) {
            Slot& slot = slots_[next];
            if (slot.key.data() == nullptr)
                break;
            // A slot may fill the hole when its home is not between the hole and itself.
            const std::size_t home = slot.hash & mask_;
            if (((next - home) & mask_) >= ((next - hole) & mask_)) {
                slots_[hole] = std::move(slot);
                hole = next;
            }
        }
        slots_[hole] = Slot{};
        --size_;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::string_view key; // no data: an empty slot
        Value value{};
    };

    static std::size_t hashOf(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

    void place(Slot slot)
    {
        std::size_t at = slot.hash & mask_;
        while (slots_[at].key.data() != nullptr)
            at = (at + 1) & mask_;
        slots_[at] = std::move(slot);
    }

    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (Slot& slot : old)
            if (slot.key.data() != nullptr)
                place(std::move(slot));
    }

    std::vector<Slot> slots_; // a power of two of them, or none
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

} // namespace watch
