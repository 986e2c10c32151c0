#include "plugin/work_buffers.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace vantrel {

WorkBuffer::WorkBuffer(WorkBuffer&& other) noexcept
    : pool_(other.pool_), data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.pool_ = nullptr;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

WorkBuffer& WorkBuffer::operator=(WorkBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        std::swap(pool_, other.pool_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    return *this;
}

WorkBuffer::~WorkBuffer() {
    Release();
}

void WorkBuffer::Release() noexcept {
    if (data_ != nullptr) {
        if (pool_ == nullptr || !pool_->Give(WorkBufferPool::Block{data_, capacity_})) {
            std::free(data_);
        }
    }
    pool_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

WorkBuffer WorkBuffer::Lease(WorkBufferPool* pool, std::size_t bytes) {
    WorkBuffer lease;
    if (bytes == 0) return lease;
    if (bytes > kMaxBlockBytes) throw std::bad_alloc();
    WorkBufferPool::Block block = pool != nullptr ? pool->Take(bytes) : WorkBufferPool::Block{};
    if (block.data == nullptr) {
        block.data = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (block.data == nullptr) throw std::bad_alloc();
        block.capacity = bytes;
    }
    lease.pool_ = pool;
    lease.data_ = block.data;
    lease.size_ = bytes;
    lease.capacity_ = block.capacity;
    return lease;
}

WorkBufferPool::~WorkBufferPool() {
    for (std::size_t i = 0; i < idleCount_; ++i) std::free(idle_[i].data);
}

std::size_t WorkBufferPool::IdleBlocks() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return idleCount_;
}

std::size_t WorkBufferPool::IdleBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return idleBytes_;
}

WorkBufferPool::Block WorkBufferPool::Take(std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t best = idleCount_;
    for (std::size_t i = 0; i < idleCount_; ++i) {
        if (idle_[i].capacity >= bytes &&
            (best == idleCount_ || idle_[i].capacity < idle_[best].capacity)) {
            best = i;
        }
    }
    if (best == idleCount_) return Block{};
    const Block block = idle_[best];
    idle_[best] = idle_[idleCount_ - 1];
    idle_[idleCount_ - 1] = Block{};
    --idleCount_;
    idleBytes_ -= block.capacity;
    return block;
}

bool WorkBufferPool::Give(Block block) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idleCount_ == kIdleBlocks || block.capacity > kIdleBytes - idleBytes_) return false;
    idle_[idleCount_++] = block;
    idleBytes_ += block.capacity;
    return true;
}

}  // namespace vantrel
