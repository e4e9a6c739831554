# What the system offers beyond POSIX.1-2008. Each result is 1 or 0 and src/
# gets it as a definition of the same name; 0 means the source takes its
# fallback. GIT_CMSG_PORTABLE_FALLBACKS sets every result to 0, so this
# machine runs the code a system without the call would run.
#   HAVE_PIPE2          pipe2; else pipe, then FD_CLOEXEC on both ends
#   HAVE_GETENTROPY     getentropy; else a read of /dev/urandom
#   HAVE_SYS_RANDOM_H   <sys/random.h>, where some systems declare getentropy
#   HAVE_MADV_HUGEPAGE  madvise(MADV_HUGEPAGE); else no advice
#   HAVE_WCOREDUMP      WCOREDUMP; else no " (core dumped)" after a signal
#   USE_STRSIGNAL_TEXTS strsignal's own texts where they have the plain form;
#                       else the standard signals' names from our own table
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)
include(CheckIncludeFiles)

set(GIT_CMSG_PLATFORM_CHECKS
  HAVE_PIPE2 HAVE_GETENTROPY HAVE_SYS_RANDOM_H HAVE_MADV_HUGEPAGE HAVE_WCOREDUMP)

if(GIT_CMSG_PORTABLE_FALLBACKS)
  foreach(check ${GIT_CMSG_PLATFORM_CHECKS})
    set(${check} 0)
  endforeach()
  set(USE_STRSIGNAL_TEXTS 0)
else()
  check_cxx_symbol_exists(pipe2 "fcntl.h;unistd.h" HAVE_PIPE2)
  # Some systems' <sys/random.h> uses size_t without declaring it.
  check_include_files("sys/types.h;sys/random.h" HAVE_SYS_RANDOM_H LANGUAGE CXX)
  if(HAVE_SYS_RANDOM_H)
    check_cxx_symbol_exists(getentropy "sys/types.h;unistd.h;sys/random.h" HAVE_GETENTROPY)
  else()
    check_cxx_symbol_exists(getentropy "unistd.h" HAVE_GETENTROPY)
  endif()
  check_cxx_source_compiles([[
    #include <sys/mman.h>
    int main() { static char page[1]; return madvise(page, 0, MADV_HUGEPAGE); }
  ]] HAVE_MADV_HUGEPAGE)
  check_cxx_symbol_exists(WCOREDUMP "sys/wait.h" HAVE_WCOREDUMP)
  set(USE_STRSIGNAL_TEXTS 1)
endif()

set(GIT_CMSG_PLATFORM_DEFINITIONS USE_STRSIGNAL_TEXTS=${USE_STRSIGNAL_TEXTS})
foreach(check ${GIT_CMSG_PLATFORM_CHECKS})
  if(${check})
    list(APPEND GIT_CMSG_PLATFORM_DEFINITIONS ${check}=1)
  else()
    list(APPEND GIT_CMSG_PLATFORM_DEFINITIONS ${check}=0)
  endif()
endforeach()
