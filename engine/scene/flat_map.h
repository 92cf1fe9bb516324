#pragma once
// An open-addressed hash table for the loader's lookups by id or by object: one array
// of slots, no node or key copy per entry, nothing erased but all at once. A load of a
// few thousand objects used to make a node (and often a string) per id in each map.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

/// `Key` must be cheap to copy (a view, a pointer); what it points at must outlive the
/// table. The first value stored under a key stays until `assign` or `clear`.
template <class Key, class Value, class Hash = std::hash<Key>>
class FlatMap {
public:
    /// Room for `n` keys without growing.
    void reserve(size_t n) {
        size_t want = 8;
        while (want / 2 < n) want *= 2;
        if (want > slots_.size()) rehash(want);
    }
    /// The value under `key`, or null.
    Value* find(const Key& key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
    const Value* find(const Key& key) const {
        if (slots_.empty()) return nullptr;
        const uint32_t tag = tag_of(key);
        for (size_t i = home(tag);; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.tag == 0) return nullptr;
            if (s.tag == tag && s.key == key) return &s.value;
        }
    }
    /// Stores `value` under `key` unless the key is there; either way returns the value
    /// under the key and whether it was stored now.
    std::pair<Value*, bool> try_emplace(const Key& key, Value value) {
        if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 8 : slots_.size() * 2);
        const uint32_t tag = tag_of(key);
        for (size_t i = home(tag);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (s.tag == 0) {
                s = {key, std::move(value), tag};
                ++size_;
                return {&s.value, true};
            }
            if (s.tag == tag && s.key == key) return {&s.value, false};
        }
    }
    /// Stores `value` under `key`, over any value there.
    Value& assign(const Key& key, Value value) {
        auto [v, fresh] = try_emplace(key, value);
        if (!fresh) *v = std::move(value);
        return *v;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        slots_.clear();
        size_ = 0;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        uint32_t tag = 0;  // 0: empty; else the key's hash with its low bit set
    };
    std::vector<Slot> slots_;
    size_t size_ = 0;

    size_t mask() const { return slots_.size() - 1; }
    static uint32_t tag_of(const Key& key) {
        // Mixed, so pointers (whose low bits are zero) and weak hashes spread too.
        uint64_t h = static_cast<uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<uint32_t>(h >> 32) | 1u;
    }
    size_t home(uint32_t tag) const { return (tag >> 1) & mask(); }
    void rehash(size_t capacity) {
        assert((capacity & (capacity - 1)) == 0 && "FlatMap capacity must be a power of two");
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        for (Slot& s : old) {
            if (s.tag == 0) continue;
            size_t i = home(s.tag);
            while (slots_[i].tag != 0) i = (i + 1) & mask();
            slots_[i] = std::move(s);
        }
    }
};

}  // namespace engine
