#pragma once
// Fields that tell of their changes. A reader that mirrors many objects (the physics
// mirroring colliders into Bullet) keeps the figure it last saw; while the figure stands
// still no field of the family changed anywhere, and it need not look at any of them.

#include <atomic>
#include <cstdint>
#include <utility>

namespace engine {

/// A process-wide count of changes to one family of fields, named by `Tag`.
template <class Tag>
struct ChangeCount {
    static void bump() { count_.fetch_add(1, std::memory_order_relaxed); }
    static uint64_t now() { return count_.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> count_{0};
};

/// A value whose writes of a new value bump `Count`. It reads as the value; `get()`
/// where a template wants the value's own type (glm's operators, `.x`).
template <class V, class Count>
class Noticed {
public:
    Noticed(V v = V{}) : value_(std::move(v)) {}  // implicit: reads and writes as a V
    Noticed(const Noticed&) = default;             // a copy is a new object's field
    Noticed& operator=(const Noticed& o) { return *this = o.value_; }
    Noticed& operator=(const V& v) {
        if (!(value_ == v)) {
            value_ = v;
            Count::bump();
        }
        return *this;
    }
    operator const V&() const { return value_; }
    const V& get() const { return value_; }

    /// For writers that go through the field's address (scene files, copies): the change
    /// is counted before the write, whatever it writes.
    V& written() {
        Count::bump();
        return value_;
    }

private:
    V value_;
};

}  // namespace engine
