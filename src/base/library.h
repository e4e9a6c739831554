#pragma once

// Shared libraries loaded only when first needed, so that start-up maps
// nothing more than the C library. Only for builds that name the library's
// soname; a static build links the calls in instead.

// The library with this soname, loaded with its symbols kept to itself (what
// it brings never stands in for the C library's functions); nullptr when it
// cannot be loaded. It stays loaded for the rest of the run.
void* OpenLibrary(const char* soname);

// The address of symbol name in library, or nullptr.
void* FindSymbol(void* library, const char* name);

// Sets *call to the function name in library; whether it was found.
template <typename F>
bool FindCall(void* library, const char* name, F* call) {
  void* p = library == nullptr ? nullptr : FindSymbol(library, name);
  // POSIX guarantees that a data pointer from dlsym converts to a function.
  *call = reinterpret_cast<F>(p);
  return p != nullptr;
}

// The function name in the library with this soname, loaded on this first
// call; nullptr when it cannot be had.
template <typename F>
F LoadCall(const char* soname, const char* name) {
  F call = nullptr;
  FindCall(OpenLibrary(soname), name, &call);
  return call;
}

// One of utf8proc's functions, for the libraries built to use utf8proc:
// loaded by its soname where the build names one, or linked in (a static
// build). Only its type is taken from the declaration, so that a loading
// build does not link the library.
#ifdef GIT_CMSG_UTF8PROC_SONAME
#define UTF8PROC_CALL(name) LoadCall<decltype(&name)>(GIT_CMSG_UTF8PROC_SONAME, #name)
#else
#define UTF8PROC_CALL(name) LinkedCall(&name)
#endif

// A function linked in, as a value that may be null like a loaded one.
template <typename F>
F LinkedCall(F call) {
  return call;
}
