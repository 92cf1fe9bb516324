/*
 * Maintains one key-ordered list per queried type id, updated as components are added and removed.
 * Each registered component has a slot, found by its handle index, holding its sort key and the
 * cached list memberships of its concrete type. While a list has readers its entries never move: a
 * removal only nulls the entry and an addition waits aside. settle() applies both once the list is
 * free.
 */
#include "engine/core/live_lists.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {

// Ids count up from 0 in order of first request, so they serve directly as vector indexes.
int type_id_detail::next_type_id() {
    static std::atomic<int> next{0};
    return next++;
}

namespace {
bool by_key(const LiveLists::Entry& a, const LiveLists::Entry& b) { return a.key < b.key; }
}  // namespace

// Lists sit behind unique_ptr, so growing the vector for a later id leaves this reference valid.
// Skipped ids stay null.
LiveLists::List& LiveLists::make(int id, Match match) {
    assert(id >= 0 && !find(id) && "live list made twice");
    if (static_cast<size_t>(id) >= lists_.size()) lists_.resize(static_cast<size_t>(id) + 1);
    auto& l = lists_[static_cast<size_t>(id)];
    l = std::make_unique<List>();
    l->match = match;
    return *l;
}

void LiveLists::fill(List& l, int id, Component& c) {
    const uint32_t h = c.handle_index();
    assert(h < slots_.size() && slots_[h].kind && "live list filled with an unregistered component");
    if (belongs(*slots_[h].kind, id, l.match, c)) insert(l, {slots_[h].key, &c});
}

LiveLists::Kind& LiveLists::kind_of(const Component& c) {
    auto& k = kinds_[&typeid(c)];
    if (!k) k = std::make_unique<Kind>();
    return *k;
}

// The answer from one instance is stored for its whole concrete type, so `match` must depend on
// the type alone.
bool LiveLists::belongs(Kind& k, int id, Match match, const Component& c) {
    const auto i = static_cast<size_t>(id);
    if (i >= k.in.size()) k.in.resize(i + 1, -1);
    if (k.in[i] < 0) k.in[i] = match(c) ? 1 : 0;  // once per pair of types
    return k.in[i] == 1;
}

bool LiveLists::is(const Component& c, int id, Match match) {
    const uint32_t h = c.handle_index();
    if (h >= slots_.size() || !slots_[h].kind) return match(c);
    return belongs(*slots_[h].kind, id, match, c);
}

void LiveLists::added(Component& c, uint64_t key) {
    const uint32_t h = c.handle_index();
    if (h >= slots_.size()) slots_.resize(h + 1);
    Kind& k = kind_of(c);
    slots_[h] = {key, &k};
    for (size_t id = 0; id < lists_.size(); ++id)
        if (List* l = lists_[id].get())
            if (belongs(k, static_cast<int>(id), l->match, c)) insert(*l, {key, &c});
}

void LiveLists::removed(Component& c) {
    const uint32_t h = c.handle_index();
    if (h >= slots_.size() || !slots_[h].kind) return;
    // Copied because the slot is cleared next; a cleared slot makes a second removal return early.
    const Slot s = slots_[h];
    slots_[h] = {};
    // Ids past the end of `in` were never tested for this type, so those lists cannot hold the
    // component.
    for (size_t id = 0; id < lists_.size() && id < s.kind->in.size(); ++id) {
        List* l = lists_[id].get();
        if (!l || s.kind->in[id] != 1) continue;
        // Nulled entries keep their keys, so the binary search still works between sweeps.
        auto it = std::lower_bound(l->items.begin(), l->items.end(), Entry{s.key, nullptr}, by_key);
        if (it != l->items.end() && it->component == &c) {
            it->component = nullptr;  // swept before the next read: unloads stay linear
            l->has_holes = true;
            continue;
        }
        // Not among the items, so it may have arrived during a read. Readers never look at
        // `waiting`, so it can be erased outright.
        auto w = std::find_if(l->waiting.begin(), l->waiting.end(), [&](const Entry& e) { return e.component == &c; });
        if (w != l->waiting.end()) l->waiting.erase(w);
    }
}

void LiveLists::insert(List& l, Entry e) {
    // Readers step by index, and an insertion would shift entries under them. With no readers, a
    // newest key is simply appended: after 3, 7, 9, key 12 goes last, while 5 needs the search.
    if (l.readers > 0) l.waiting.push_back(e);
    else if (l.items.empty() || l.items.back().key < e.key) l.items.push_back(e);
    else l.items.insert(std::upper_bound(l.items.begin(), l.items.end(), e, by_key), e);
}

void LiveLists::begin_read(List& l) {
    // Only the first reader settles; a nested one must leave the outer reader's indexes alone.
    if (l.readers++ == 0) settle(l);
}

void LiveLists::sweep() {
    for (auto& l : lists_)
        if (l && l->readers == 0) settle(*l);
}

void LiveLists::end_read(List& l) {
    assert(l.readers > 0 && "live list read ended twice");
    if (--l.readers == 0) settle(l);
}

// Call only when no reader holds a position. Items 2, (removed 5), 9 with 7 and 4 waiting become
// 2, 9, then 2, 9, 4, 7, then 2, 4, 7, 9.
void LiveLists::settle(List& l) {
    if (l.has_holes) {
        l.items.erase(std::remove_if(l.items.begin(), l.items.end(), [](const Entry& e) { return !e.component; }),
                      l.items.end());
        l.has_holes = false;
    }
    if (l.waiting.empty()) return;
    // Taken after the sweep, and as an offset because the insert may reallocate.
    const auto mid = static_cast<std::ptrdiff_t>(l.items.size());
    std::sort(l.waiting.begin(), l.waiting.end(), by_key);
    l.items.insert(l.items.end(), l.waiting.begin(), l.waiting.end());
    l.waiting.clear();
    std::inplace_merge(l.items.begin(), l.items.begin() + mid, l.items.end(), by_key);
}

}  // namespace engine
