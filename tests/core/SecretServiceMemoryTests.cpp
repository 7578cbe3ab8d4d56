// Reading the password again and again in one process, as `serve` does once per tool call, holds no
// memory: whatever a read's D-Bus replies take is given back. The heap in use is measured at read 100
// (connection, session and caches made) and at read 600. GLib's slice allocator runs on plain malloc
// here (G_SLICE=always-malloc, core.cmake), so every block counts as itself. Under AddressSanitizer
// the count is the sanitizer's own: the freed blocks it holds in quarantine are not in use.

#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"
#include "support/TestPeers.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <iostream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define MOSSGATE_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOSSGATE_HEAP_FROM_ASAN 1
#endif
#endif

#ifdef MOSSGATE_HEAP_FROM_ASAN
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace mossgate;
using mossgate::testsupport::TestPeers;

namespace {

// Bytes the program holds on the heap now, in every thread.
std::size_t heapInUse() {
#ifdef MOSSGATE_HEAP_FROM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace

TEST(SecretServiceMemory, ReadsStopTakingMemoryOnceWarm) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    const KeychainStore& store = KeychainStore::shared();
    const std::string account = "memory-" + std::to_string(::getpid()) + "@icloud.com";
    const std::string password = "abcd-efgh-ijkl-mnop";
    store.save(password, account);

    constexpr int warm = 100, reads = 600;
    std::size_t atWarm = 0;
    for (int i = 1; i <= reads; ++i) {
        const auto read = store.read(account);
        ASSERT_EQ(read, password) << "read " << i;
        if (i == warm) atWarm = heapInUse();
    }
    const auto grown = static_cast<long long>(heapInUse()) - static_cast<long long>(atWarm);
    store.remove(account);
    std::cout << "heap in use grew by " << grown << " bytes from read " << warm << " to read " << reads << "\n";
    // A reply left behind on every read is about 1.5 KB, 750 KB over these reads; what stays is noise.
    EXPECT_LT(grown, 64 * 1024) << "the heap grew by " << grown << " bytes over " << reads - warm << " reads, "
                                << grown / (reads - warm) << " bytes a read";
}
