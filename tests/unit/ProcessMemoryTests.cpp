#include "Platform/ProcessMemory.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr long mebibyte = 1024 * 1024;

// The process's resident anonymous memory, from /proc/self/status.
long residentAnonymousBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong() * 1024;
    }
    return -1;
}

// Allocates `bytes`, writes every page and frees it again, in a way the compiler cannot leave out.
void useAndFree(long bytes) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

// A detection pass on a worker thread: a frame-sized buffer and then a smaller one, both freed. Once the
// first has been freed, glibc's own rule would serve the second from the thread's heap and keep it there.
TEST(ProcessMemoryTest, FrameSizedBuffersFreedOnAWorkerThreadLeaveTheProcess) {
    ProcessMemory::returnLargeBlocksToSystem();
    const long before = residentAnonymousBytes();
    ASSERT_GT(before, 0);
    std::thread([] {
        useAndFree(16 * mebibyte);
        useAndFree(8 * mebibyte);
        useAndFree(2 * mebibyte);
    }).join();
    EXPECT_LT(residentAnonymousBytes() - before, 2 * mebibyte);
}

} // namespace
