// Whether the calling thread is the process's only thread, so that counts and locks need no
// atomic read-modify-write: glibc's flag, which turns false before a second thread starts
// (a thread created later sees every write made before its creation). Where the C library
// does not tell, never assumed.
#pragma once

#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define KV_HAVE_LIBC_SINGLE_THREADED 1
#endif
#endif

inline bool kvSingleThreaded() noexcept
{
#if defined(KV_HAVE_LIBC_SINGLE_THREADED)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}
