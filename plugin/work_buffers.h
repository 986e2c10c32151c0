// Frame-sized scratch memory kept between renders.
//
// A 4K deep render needs two 33 MB working frames; allocated afresh every
// call they come from the kernel as new pages each time (above glibc's mmap
// threshold), and faulting them in cost about a third of a float render.
// The pool keeps released blocks for the next render instead.
//
// Purity: a block's bytes are never read before the render that leased it
// has written them (every user overwrites the whole of what it reads), so
// nothing carries from one render to the next but the memory itself.
//
// Threads: several render threads lease at once; the idle list is guarded
// by one mutex, held only to pick or return a block (never while pixels are
// processed). A lease is owned by one render call.
//
// Memory: idle blocks are kept up to kIdleBlocks blocks and kIdleBytes bytes
// in all; a block returned beyond either limit is freed. Blocks come from
// std::malloc (no zero fill, so no pass over fresh pages before use) and
// a failed allocation raises std::bad_alloc. The pool's own bookkeeping is a
// fixed array: leasing and returning allocate nothing else, so a render
// makes the same allocations whether or not the pool had a block ready.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vantrel {

class WorkBufferPool;

// One leased block of at least the bytes asked for; returned to its pool (or
// freed when it has none) on destruction. Move-only.
class WorkBuffer {
public:
    WorkBuffer() = default;
    WorkBuffer(WorkBuffer&& other) noexcept;
    WorkBuffer& operator=(WorkBuffer&& other) noexcept;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }  // the bytes asked for

    // Larger blocks are refused outright (a 32768 x 32768 working frame is
    // 4 GiB; far beyond that no request is a real frame).
    static constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 38;

    // A block of `bytes` bytes (contents unspecified) from pool, or freshly
    // allocated when pool is null or holds none large enough. bytes 0 gives
    // an empty lease. Raises std::bad_alloc when memory is exhausted or bytes
    // is above kMaxBlockBytes.
    static WorkBuffer Lease(WorkBufferPool* pool, std::size_t bytes);

private:
    void Release() noexcept;

    WorkBufferPool* pool_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // the block's real size
};

class WorkBufferPool {
public:
    static constexpr std::size_t kIdleBlocks = 16;
    static constexpr std::size_t kIdleBytes = std::size_t{512} << 20;

    WorkBufferPool() = default;
    WorkBufferPool(const WorkBufferPool&) = delete;
    WorkBufferPool& operator=(const WorkBufferPool&) = delete;
    ~WorkBufferPool();

    // Idle blocks and their bytes now (for tests and diagnostics).
    std::size_t IdleBlocks() const;
    std::size_t IdleBytes() const;

private:
    friend class WorkBuffer;
    struct Block {
        std::uint8_t* data = nullptr;
        std::size_t capacity = 0;
    };
    // The smallest idle block of at least bytes, taken out of the list; an
    // empty Block when there is none.
    Block Take(std::size_t bytes);
    // Keeps block when the limits allow; false: the caller frees it.
    bool Give(Block block);

    mutable std::mutex mutex_;
    std::array<Block, kIdleBlocks> idle_{};
    std::size_t idleCount_ = 0;
    std::size_t idleBytes_ = 0;
};

}  // namespace vantrel
