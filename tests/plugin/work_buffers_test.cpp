// The scratch-frame pool: blocks come back for the next lease, the idle
// limits hold, exhaustion raises std::bad_alloc, and leases from several
// threads at once neither share a block nor lose one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "plugin/work_buffers.h"

namespace vantrel {
namespace {

TEST(WorkBuffers, AReleasedBlockServesTheNextLease) {
    WorkBufferPool pool;
    const std::uint8_t* first = nullptr;
    {
        const WorkBuffer a = WorkBuffer::Lease(&pool, 4096);
        ASSERT_NE(a.data(), nullptr);
        EXPECT_EQ(a.size(), 4096u);
        first = a.data();
    }
    EXPECT_EQ(pool.IdleBlocks(), 1u);
    const WorkBuffer smaller = WorkBuffer::Lease(&pool, 1000);  // a larger block serves it
    EXPECT_EQ(smaller.data(), first);
    EXPECT_EQ(smaller.size(), 1000u);
    EXPECT_EQ(pool.IdleBlocks(), 0u);
    const WorkBuffer larger = WorkBuffer::Lease(&pool, 8192);  // none large enough: a new one
    EXPECT_NE(larger.data(), first);
}

TEST(WorkBuffers, IdleBlocksStayWithinTheLimits) {
    WorkBufferPool pool;
    {
        std::vector<WorkBuffer> many;
        for (std::size_t i = 0; i < WorkBufferPool::kIdleBlocks + 5; ++i) {
            many.push_back(WorkBuffer::Lease(&pool, 64));
        }
    }
    EXPECT_EQ(pool.IdleBlocks(), WorkBufferPool::kIdleBlocks);
    EXPECT_EQ(pool.IdleBytes(), 64u * WorkBufferPool::kIdleBlocks);
    {
        // A block beyond the byte limit is freed, not kept.
        const WorkBuffer huge = WorkBuffer::Lease(&pool, WorkBufferPool::kIdleBytes);
        EXPECT_NE(huge.data(), nullptr);
    }
    EXPECT_LE(pool.IdleBytes(), WorkBufferPool::kIdleBytes);
    EXPECT_EQ(pool.IdleBlocks(), WorkBufferPool::kIdleBlocks);
}

TEST(WorkBuffers, EmptyLeasesAndExhaustion) {
    WorkBufferPool pool;
    const WorkBuffer none = WorkBuffer::Lease(&pool, 0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_THROW(WorkBuffer::Lease(&pool, WorkBuffer::kMaxBlockBytes + 1), std::bad_alloc);
    EXPECT_THROW(WorkBuffer::Lease(nullptr, std::numeric_limits<std::size_t>::max()),
                 std::bad_alloc);
    const WorkBuffer own = WorkBuffer::Lease(nullptr, 16);  // no pool: freed on release
    EXPECT_NE(own.data(), nullptr);
}

TEST(WorkBuffers, ConcurrentLeasesNeverShareABlock) {
    WorkBufferPool pool;
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<char> clean(kThreads, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &clean, t] {
            for (int round = 0; round < kRounds; ++round) {
                WorkBuffer a = WorkBuffer::Lease(&pool, 256 + 64 * static_cast<std::size_t>(t));
                WorkBuffer b = WorkBuffer::Lease(&pool, 512);
                for (std::size_t i = 0; i < a.size(); ++i) a.data()[i] = static_cast<std::uint8_t>(t);
                for (std::size_t i = 0; i < b.size(); ++i) b.data()[i] = static_cast<std::uint8_t>(t);
                for (std::size_t i = 0; i < a.size(); ++i) {
                    if (a.data()[i] != static_cast<std::uint8_t>(t)) clean[t] = 0;
                }
                for (std::size_t i = 0; i < b.size(); ++i) {
                    if (b.data()[i] != static_cast<std::uint8_t>(t)) clean[t] = 0;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(clean[t]) << "thread " << t;
    EXPECT_LE(pool.IdleBlocks(), WorkBufferPool::kIdleBlocks);
}

}  // namespace
}  // namespace vantrel
