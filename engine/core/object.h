#pragma once
// Object identity and generational references.
//
// Every scene object and component is an Object registered in its World's handle
// table. A Ref<T> is (table, index, generation): it reads null once its target has been
// removed, and never dangles, even after the slot is reused. Deferred structures
// (delayed calls, sequences, the removal queue, the pending scene switch) hold Refs,
// never raw pointers, and check them when they run.
//
// A Ref must not outlive the World it points into.

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class World;
class HandleTable;

class Object {
public:
    virtual ~Object() = default;

    World* world() const { return world_; }
    /// True while registered with a world (between creation and end-of-frame removal).
    bool registered() const { return generation_ != 0; }
    uint32_t handle_index() const { return index_; }
    uint32_t handle_generation() const { return generation_; }

protected:
    Object() = default;
    // A copy is a new object: identity is never copied.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }

private:
    friend class HandleTable;
    friend class World;
    World* world_ = nullptr;
    HandleTable* table_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;

    template <class T> friend class Ref;
};

class HandleTable {
public:
    void add(Object& o, World* w) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back({nullptr, 0});
        }
        Slot& s = slots_[index];
        s.generation += 1;
        if (s.generation == 0) s.generation = 1;  // 0 means null
        s.ptr = &o;
        o.world_ = w;
        o.table_ = this;
        o.index_ = index;
        o.generation_ = s.generation;
    }
    void remove(Object& o) {
        if (o.generation_ == 0 || o.table_ != this) return;
        Slot& s = slots_[o.index_];
        if (s.ptr == &o) {
            s.ptr = nullptr;
            free_.push_back(o.index_);
        }
        o.generation_ = 0;
    }
    Object* resolve(uint32_t index, uint32_t generation) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.ptr : nullptr;
    }
    size_t live_count() const { return slots_.size() - free_.size(); }

private:
    struct Slot {
        Object* ptr;
        uint32_t generation;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

/// Generational handle: null once the target is removed. `if (ref)` tests liveness.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { assign_ptr(p); }
    Ref(T& p) { assign_ptr(&p); }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) { assign_ptr(other.get()); }

    T* get() const {
        if (!table_) return nullptr;
        Object* o = table_->resolve(index_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced a null or stale Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    void reset() { table_ = nullptr, index_ = 0, generation_ = 0; }
    /// Assigns from an untyped object; becomes null when `o` is not a T.
    bool assign(Object* o) {
        T* p = dynamic_cast<T*>(o);
        assign_ptr(p);
        return p != nullptr || o == nullptr;
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    void assign_ptr(T* p) {
        if (!p || !static_cast<const Object*>(p)->table_) {
            reset();
            return;
        }
        const Object* o = p;
        table_ = o->table_;
        index_ = o->index_;
        generation_ = o->generation_;
    }
    HandleTable* table_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
