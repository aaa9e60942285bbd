#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Memory for the nodes of the long lists (the queue's messages): all of one size, taken from
// large blocks in turn and, once freed, kept on a list of their own for the next node. A queue of
// 200,000 messages then costs a few dozen mappings instead of 200,000 allocations, and each block
// after the first is faulted in by one call rather than 512 page faults: those were a third of
// what loading the queue cost beyond reading it.
// Memory taken is never given back to the system, only reused; a list that held 200,000 messages
// keeps their room for the next ones (and only for them: not for other sizes).
class NodePool
{
public:
    NodePool(std::size_t size, std::size_t align);
    // Gives the blocks back: only for a pool that outlives every node it handed out (the lists'
    // own pools are never destroyed).
    ~NodePool();
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    // A pool for the lists' allocator, never destroyed.
    static NodePool* forLists(std::size_t size, std::size_t align);

    // Any thread: lists are filled on one and emptied on another.
    void* get();
    void put(void* node);

    // Bytes mapped so far, for the tests and the benchmarks.
    std::size_t mapped() const;
    // The bytes of the nodes handed out and not yet put back, by every pool the lists use: what
    // the lists hold in memory, which the heap's own figures do not count.
    static std::size_t inUseByLists();

private:
    void grow();

    const std::size_t m_size;
    mutable std::mutex m_mutex;
    void* m_free = nullptr; // freed nodes, linked through their first word
    char* m_next = nullptr; // the untouched rest of the newest block
    char* m_end = nullptr;
    std::size_t m_mapped = 0;
    std::size_t m_inUse = 0;
    struct Block
    {
        void* start;
        std::size_t bytes;
    };
    std::vector<Block> m_blocks;
};

// A sanitizer build keeps every node a heap allocation of its own, which it watches after it is
// freed (a reused node would hide a use after free); Pooled = true asks for the pool anyway.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kNodiInPool = false;
#else
inline constexpr bool kNodiInPool = true;
#endif

// The allocator of those lists: stateless, so that nodes move between lists (splice) of one type.
template <typename T, bool Pooled = kNodiInPool>
class NodeAllocator
{
public:
    using value_type = T;
    template <typename U>
    struct rebind
    {
        using other = NodeAllocator<U, Pooled>;
    };

    NodeAllocator() = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U, Pooled>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (!Pooled || n != 1)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(pool().get());
    }
    void deallocate(T* p, std::size_t n)
    {
        if (!Pooled || n != 1)
            return std::allocator<T>().deallocate(p, n);
        pool().put(p);
    }

    // Never destroyed: a list freed at exit, after the statics, still has its pool.
    static NodePool& pool()
    {
        static NodePool* const p = NodePool::forLists(sizeof(T), alignof(T));
        return *p;
    }

    friend bool operator==(const NodeAllocator&, const NodeAllocator&) { return true; }
};
