#pragma once
// Storage for the physics mirror's entries: blocks of a fixed number of entries, each
// entry at one address for its whole life (Bullet's user pointers, the pair records and
// the bodies' part lists point at them). Entries made one after another, as a level's
// load makes them, sit side by side in the order the step walks them, instead of one to
// a heap block wherever the allocator had room. A freed entry's room goes to the next
// one made.

#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace engine::bullet_detail {

template <class T, size_t PerBlock = 64>
class EntryPool {
public:
    EntryPool() = default;
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;
    ~EntryPool() { assert(live_ == 0 && "EntryPool: entries left alive at teardown"); }

    /// A new entry, value-initialised; its address holds until `destroy`.
    T* make() {
        void* room;
        if (!free_.empty()) {
            room = free_.back();
            free_.pop_back();
        } else {
            if (used_ == PerBlock) {
                blocks_.push_back(std::make_unique<Cell[]>(PerBlock));
                used_ = 0;
            }
            room = &blocks_.back()[used_++];
        }
        ++live_;
        return ::new (room) T();
    }

    void destroy(T* e) {
        if (!e) return;
        assert(live_ > 0 && "EntryPool: destroyed more entries than were made");
        e->~T();
        free_.push_back(e);
        --live_;
    }

    size_t live() const { return live_; }

private:
    struct alignas(T) Cell {
        std::byte bytes[sizeof(T)];
    };
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    size_t used_ = PerBlock;  // cells handed out of the last block
    std::vector<void*> free_;
    size_t live_ = 0;
};

}  // namespace engine::bullet_detail
