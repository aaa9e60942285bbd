#include "records/NodePool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BREVO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BREVO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BREVO_POISON(p, n) ((void)(p), (void)(n))
#define BREVO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// A small first block for the many lists that stay short; then blocks the size of a huge page.
constexpr std::size_t kFirstBlock = 256 * 1024;
constexpr std::size_t kBlock = 2 * 1024 * 1024;

void* mapBlock(std::size_t bytes, bool whole)
{
#if defined(__SANITIZE_ADDRESS__)
    // On the heap, where the leak checker looks for the pointers the nodes hold.
    (void)whole;
    void* p = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    if (!p)
        throw std::bad_alloc();
    return p;
#else
    if (!whole) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
    // Twice the size, to cut out a block that starts on a huge page's boundary: where the system
    // gives huge pages to any memory that can take them, these blocks get them.
    void* raw = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBlock - 1) & ~(std::uintptr_t(kBlock) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + 2 * bytes - (aligned + bytes); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* p = reinterpret_cast<void*>(aligned);
    // The whole block at once, in one call instead of 512 faults: nodes are taken in order, so it
    // fills soon anyway. Older kernels refuse the advice; the block then fills a page at a time.
    // Not MADV_HUGEPAGE: on a virtual machine that hands free memory back to its host, a huge
    // page is then mostly taken anew from the host, and a load after a few idle seconds took
    // twice as long as with small pages (faster only when repeated straight away).
#ifdef MADV_POPULATE_WRITE
    (void)madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
    return p;
#endif
}

std::mutex g_listsMutex;
std::vector<NodePool*>& listPools()
{
    static auto* const pools = new std::vector<NodePool*>;
    return *pools;
}

} // namespace

NodePool* NodePool::forLists(std::size_t size, std::size_t align)
{
    auto* p = new NodePool(size, align);
    std::lock_guard lock(g_listsMutex);
    listPools().push_back(p);
    return p;
}

std::size_t NodePool::inUseByLists()
{
    std::lock_guard lock(g_listsMutex);
    std::size_t n = 0;
    for (const NodePool* p : listPools()) {
        std::lock_guard own(p->m_mutex);
        n += p->m_inUse;
    }
    return n;
}

NodePool::NodePool(std::size_t size, std::size_t align)
    : m_size((std::max(size, sizeof(void*)) + align - 1) / align * align)
{
}

NodePool::~NodePool()
{
    for (const Block& b : m_blocks) {
#if defined(__SANITIZE_ADDRESS__)
        BREVO_UNPOISON(b.start, b.bytes);
        std::free(b.start);
#else
        munmap(b.start, b.bytes);
#endif
    }
}

void* NodePool::get()
{
    std::lock_guard lock(m_mutex);
    if (void* node = m_free) {
        BREVO_UNPOISON(node, m_size);
        m_free = *static_cast<void**>(node);
        m_inUse += m_size;
        return node;
    }
    if (std::size_t(m_end - m_next) < m_size)
        grow();
    m_inUse += m_size;
    void* node = m_next;
    m_next += m_size;
    BREVO_UNPOISON(node, m_size);
    return node;
}

void NodePool::put(void* node)
{
    if (!node)
        return;
    std::lock_guard lock(m_mutex);
    m_inUse -= m_size;
    *static_cast<void**>(node) = m_free;
    m_free = node;
    BREVO_POISON(node, m_size);
}

std::size_t NodePool::mapped() const
{
    std::lock_guard lock(m_mutex);
    return m_mapped;
}

void NodePool::grow()
{
    const bool first = m_mapped == 0;
    const std::size_t bytes = std::max(first ? kFirstBlock : kBlock, m_size);
    char* block = static_cast<char*>(mapBlock(bytes, !first));
    m_blocks.push_back({block, bytes});
    // The rest of the old block is too small for a node; it stays unused.
    m_next = block;
    m_end = block + bytes;
    m_mapped += bytes;
    BREVO_POISON(block, bytes);
}
