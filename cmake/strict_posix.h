// Included ahead of every source in src/ by the strict POSIX.1-2008 build
// (GIT_CMSG_PORTABLE_FALLBACKS). g++ and clang++ define _GNU_SOURCE for C++ on
// glibc because libstdc++ is configured with it; that build undefines it, so
// glibc declares POSIX.1-2008 and nothing more. libstdc++'s headers for
// threads and atomic waits (which C++20's <memory> pulls in) still call a few
// glibc extensions, chosen when libstdc++ was configured: declare those for it
// alone. Each follows the libstdc++ macro that says it is used, so with
// another standard library this declares nothing.
#pragma once

#include <version>  // the standard library's configuration macros

#if defined(_GNU_SOURCE) || defined(_DEFAULT_SOURCE) || _POSIX_C_SOURCE != 200809L
#error "src/ is to be compiled as strict POSIX.1-2008"
#endif

#if defined(_GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT) ||  \
    defined(_GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK) || \
    defined(_GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK)
#include <pthread.h>
#include <time.h>
#endif

extern "C" {
#ifdef _GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT
int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
#endif
#ifdef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
int pthread_mutex_clocklock(pthread_mutex_t*, clockid_t, const struct timespec*);
#endif
#ifdef _GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK
int pthread_rwlock_clockrdlock(pthread_rwlock_t*, clockid_t, const struct timespec*);
int pthread_rwlock_clockwrlock(pthread_rwlock_t*, clockid_t, const struct timespec*);
#endif
#ifdef _GLIBCXX_HAVE_LINUX_FUTEX
long syscall(long, ...);  // the futex calls of atomic waits
#endif
}
