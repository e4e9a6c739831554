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
