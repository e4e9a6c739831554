/*
 * Wraps dlopen and dlsym; RTLD_NOW makes unresolved functions fail at load, not mid-call.
 */
#include "base/library.h"

#include <dlfcn.h>

void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }
