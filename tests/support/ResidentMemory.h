#pragma once

// The process's resident anonymous memory in bytes, from /proc/self/status; -1 when it cannot be read.
long residentAnonymousBytes();

// Whether the allocator is glibc's own: sanitizers replace it with one that keeps freed memory for a while,
// so tests of memory going back to the system mean nothing under them.
constexpr bool usesGlibcAllocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}
