#include <mutex>
#include <new>
#include <vector>

#include "engine/core/component.h"

namespace engine {

namespace {

// Size classes of 16 bytes up to 512; larger components use the general heap.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kMaxPooled = 512;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

class ComponentPools {
public:
    void* allocate(std::size_t size) {
        std::size_t cls = (size + kGrain - 1) / kGrain;
        std::lock_guard<std::mutex> lock(mutex_);
        Pool& p = pools_[cls];
        if (!p.free) grow(p, cls * kGrain);
        FreeBlock* b = p.free;
        p.free = b->next;
        return b;
    }
    void release(void* ptr, std::size_t size) {
        std::size_t cls = (size + kGrain - 1) / kGrain;
        std::lock_guard<std::mutex> lock(mutex_);
        auto* b = static_cast<FreeBlock*>(ptr);
        b->next = pools_[cls].free;
        pools_[cls].free = b;
    }

private:
    struct Pool {
        FreeBlock* free = nullptr;
    };
    void grow(Pool& p, std::size_t block) {
        char* chunk = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t(64)));
        chunks_.push_back(chunk);
        std::size_t n = kChunkBytes / block;
        // Thread the blocks so the first handed out is the lowest address.
        for (std::size_t i = n; i-- > 0;) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
            b->next = p.free;
            p.free = b;
        }
    }
    std::mutex mutex_;
    Pool pools_[kMaxPooled / kGrain + 1];
    std::vector<char*> chunks_;  // kept for the process's life: blocks are reused, not returned
};

ComponentPools& pools() {
    // Never destroyed: components of worlds torn down at exit may still be freed after it.
    static ComponentPools* p = new ComponentPools();
    return *p;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;  // let the sanitizer see every component's own block
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

}  // namespace

void* Component::operator new(std::size_t size) {
    if (!kPooling || size > kMaxPooled) return ::operator new(size);
    return pools().allocate(size);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooling || size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    pools().release(p, size);
}

}  // namespace engine
