#include "Utilities/ProcessMemory.h"
#include "support/ResidentMemory.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr long mebibyte = 1024 * 1024;

// Writes every page of `bytes` at `block`, in a way the compiler cannot leave out.
void touch(void* block, long bytes) {
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");
}

// A detection pass on a worker thread, as glibc keeps it: once a frame-sized buffer has been freed, the
// next one comes from the thread's heap, and a small block that outlives it keeps it from the heap's top.
TEST(ProcessMemoryTest, FreeMemoryHeldInAWorkerThreadsHeapGoesBackToTheSystem) {
    if (!usesGlibcAllocator())
        GTEST_SKIP() << "a sanitizer's allocator";
    const long before = residentAnonymousBytes();
    ASSERT_GT(before, 0);
    void* survivor = nullptr;
    std::thread([&survivor] {
        void* frame = std::malloc(16 * mebibyte);
        touch(frame, 16 * mebibyte);
        std::free(frame);
        void* buffer = std::malloc(8 * mebibyte);
        touch(buffer, 8 * mebibyte);
        survivor = std::malloc(64);
        std::free(buffer);
    }).join();
    ASSERT_GT(residentAnonymousBytes() - before, 6 * mebibyte) << "the heap no longer holds freed blocks";
    ProcessMemory::returnFreeMemory();
    EXPECT_LT(residentAnonymousBytes() - before, 2 * mebibyte);
    std::free(survivor);
}

} // namespace
