// The memory of JSON nodes (see detail::AllocateNodeMemory in Json.h).
//
// Every block handed out is preceded by one word naming its arena, or null for a
// block from the heap, so that freeing needs no other knowledge. An arena counts
// the blocks it has handed out (and one for the scope that fills it) and gives its
// chunks back when the count drops to zero. Chunks of arenas that end on a thread
// are kept there, up to a limit, for the next document parsed on it: a reply parsed
// again and again reuses the same memory instead of faulting fresh pages in.

#include "platform/json/Json.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace json::detail {

namespace {

class NodeArena;

// The word before every block.
struct NodeBlockHeader {
    NodeArena* arena;
};

constexpr size_t kNodeAlignment = alignof(NodeBlockHeader);
static_assert(sizeof(NodeBlockHeader) == kNodeAlignment);
constexpr size_t kSmallestChunk = size_t(4) << 10;
constexpr size_t kLargestChunk = size_t(4) << 20;
// What a thread keeps of ended arenas for the next.
constexpr size_t kKeptChunkBytes = size_t(8) << 20;

struct ArenaChunk {
    char* memory;
    size_t size;
};

class KeptChunks;
// The chunks this thread keeps, once it has made a chunk and until it ends; null
// otherwise (an arena that ends then, say with a static document, frees its chunks).
thread_local KeptChunks* t_keptChunks = nullptr;

// The chunks a thread keeps; freed with the thread.
class KeptChunks {
public:
    KeptChunks() { t_keptChunks = this; }
    ~KeptChunks() {
        t_keptChunks = nullptr;
        for (const ArenaChunk& chunk : m_chunks) std::free(chunk.memory);
    }
    // A kept chunk of at least `size` bytes (the smallest that fits), or none.
    bool Take(size_t size, ArenaChunk& out) {
        auto best = m_chunks.end();
        for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it)
            if (it->size >= size && (best == m_chunks.end() || it->size < best->size)) best = it;
        if (best == m_chunks.end()) return false;
        out = *best;
        m_bytes -= best->size;
        m_chunks.erase(best);
        return true;
    }
    void Give(const ArenaChunk& chunk) {
        if (m_bytes + chunk.size > kKeptChunkBytes) {
            std::free(chunk.memory);
            return;
        }
        m_bytes += chunk.size;
        m_chunks.push_back(chunk);
    }

private:
    std::vector<ArenaChunk> m_chunks;
    size_t m_bytes = 0;
};

// The chunks of this thread, made on first use.
KeptChunks& ThreadChunks() {
    thread_local KeptChunks chunks;
    return chunks;
}

class NodeArena {
public:
    explicit NodeArena(size_t expectedBytes)
        : m_nextSize(std::clamp(expectedBytes, kSmallestChunk, kLargestChunk)) {}

    void* Allocate(size_t size) {
        const size_t need = (size + sizeof(NodeBlockHeader) + kNodeAlignment - 1) & ~(kNodeAlignment - 1);
        if (size_t(m_end - m_next) < need) NewChunk(need);
        auto* header = reinterpret_cast<NodeBlockHeader*>(m_next);
        m_next += need;
        header->arena = this;
        ++m_live;
        return header + 1;
    }

    void Hold() { ++m_live; }
    // One block (or the hold) given back; the last frees the arena.
    void Release() noexcept {
        if (--m_live != 0) return;
        for (const ArenaChunk& chunk : m_chunks) {
            if (KeptChunks* kept = t_keptChunks) kept->Give(chunk);
            else std::free(chunk.memory);
        }
        delete this;
    }

private:
    void NewChunk(size_t need) {
        ArenaChunk chunk{nullptr, std::max(m_nextSize, need)};
        if (!ThreadChunks().Take(chunk.size, chunk)) {
            chunk.memory = static_cast<char*>(std::malloc(chunk.size));
            if (!chunk.memory) throw std::bad_alloc();
        }
        m_chunks.push_back(chunk);
        m_next = chunk.memory;
        m_end = chunk.memory + chunk.size;
        m_nextSize = std::min(m_nextSize * 2, kLargestChunk);
    }

    std::vector<ArenaChunk> m_chunks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_nextSize;
    size_t m_live = 0;
};

thread_local NodeArena* t_nodeArena = nullptr;

}  // namespace

void* AllocateNodeMemory(size_t size) {
    if (NodeArena* arena = t_nodeArena) return arena->Allocate(size);
    auto* header = static_cast<NodeBlockHeader*>(std::malloc(size + sizeof(NodeBlockHeader)));
    if (!header) throw std::bad_alloc();
    header->arena = nullptr;
    return header + 1;
}

void FreeNodeMemory(void* memory) noexcept {
    if (!memory) return;
    NodeBlockHeader* header = static_cast<NodeBlockHeader*>(memory) - 1;
    if (NodeArena* arena = header->arena) arena->Release();
    else std::free(header);
}

NodeArenaScope::NodeArenaScope(size_t expectedBytes) : m_arena(new NodeArena(expectedBytes)), m_previous(t_nodeArena) {
    auto* arena = static_cast<NodeArena*>(m_arena);
    arena->Hold();
    t_nodeArena = arena;
}

NodeArenaScope::~NodeArenaScope() {
    t_nodeArena = static_cast<NodeArena*>(m_previous);
    static_cast<NodeArena*>(m_arena)->Release();
}

}  // namespace json::detail
