#pragma once
// Live lists: the registered components of each queried type, kept up to date by the
// world's add and remove hooks, so per-frame readers never walk the world.
//
// A list is made the first time its type is asked for (one scan) and is then kept in
// object creation order, then component order (the order of World::find_all). Whether a
// concrete component type belongs to a list is worked out once per pair of types and
// cached by the type's id, so adds and reads never test types by name.
//
// Reading is safe while components are added or removed: a reader sees the list as it
// was when it began, less what has been removed since; newcomers join when the last
// reader of the list is done.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_id.h"

namespace engine {

class LiveLists {
public:
    using Match = TypeMatch;
    struct Entry {
        uint64_t key;  // object creation order, then component order
        Component* component;  // null once removed, swept when no one reads
    };
    struct List {
        std::vector<Entry> items;
        std::vector<Entry> waiting;  // added while being read
        int readers = 0;
        bool has_holes = false;
        Match match = nullptr;
    };

    /// The list of type id `id`, or null before it is first asked for.
    List* find(int id) const {
        return id < static_cast<int>(lists_.size()) ? lists_[static_cast<size_t>(id)].get() : nullptr;
    }
    /// Makes the list; the caller fills it by calling `fill` for existing components.
    List& make(int id, Match match);
    /// Puts an existing component into a freshly made list.
    void fill(List& l, int id, Component& c);

    /// Whether a registered component is of type id `id` (cached per concrete type).
    bool is(const Component& c, int id, Match match);

    void added(Component& c, uint64_t key);
    void removed(Component& c);

    /// Drops removed entries from lists no one is reading.
    void sweep();

    static void begin_read(List& l);
    static void end_read(List& l);

private:
    struct Kind {
        std::vector<int8_t> in;  // per list id: -1 not yet known, 0 no, 1 yes
    };
    struct Slot {
        uint64_t key = 0;
        Kind* kind = nullptr;
    };
    Kind& kind_of(const Component& c);
    static bool belongs(Kind& k, int id, Match match, const Component& c);
    static void insert(List& l, Entry e);
    static void settle(List& l);

    std::vector<std::unique_ptr<List>> lists_;
    std::unordered_map<const std::type_info*, std::unique_ptr<Kind>> kinds_;
    std::vector<Slot> slots_;  // by handle index of the component
};

/// Components of one type in a live list, optionally only those on active objects.
template <class T>
class LiveRange {
public:
    class iterator {
    public:
        T* operator*() const { return static_cast<T*>(list_->items[i_].component); }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        friend class LiveRange;
        iterator(const LiveLists::List* l, size_t i, bool all) : list_(l), i_(i), all_(all) { skip(); }
        void skip() {
            if (!list_) return;
            const size_t n = list_->items.size();
            while (i_ < n) {
                const Component* c = list_->items[i_].component;
                if (c && (all_ || c->scene_object().active_in_hierarchy())) break;
                ++i_;
            }
        }
        const LiveLists::List* list_;
        size_t i_;
        bool all_;
    };

    LiveRange(LiveLists::List* l, bool include_inactive) : list_(l), all_(include_inactive) {
        if (list_) LiveLists::begin_read(*list_);
    }
    ~LiveRange() {
        if (list_) LiveLists::end_read(*list_);
    }
    LiveRange(const LiveRange&) = delete;
    LiveRange& operator=(const LiveRange&) = delete;

    iterator begin() const { return iterator(list_, 0, all_); }
    iterator end() const { return iterator(nullptr, list_ ? list_->items.size() : 0, all_); }
    bool empty() const { return begin() == end(); }

private:
    LiveLists::List* list_;
    bool all_;
};

}  // namespace engine
