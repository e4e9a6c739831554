#include "terminal/library.h"

#ifdef GIT_CMSG_EDIT_SONAME
#include "base/library.h"
#endif

// The termcap entry point of the terminal library libedit itself uses
// (ncurses' libtinfo here, the base system's elsewhere): 1 when TERM has an
// entry.
extern "C" int tgetent(char* buffer, const char* name);

namespace {

#ifdef GIT_CMSG_EDIT_SONAME

template <typename F>
bool Find(void* handle, const char* name, F* out) {
  return FindCall(handle, name, out);
}

// Loaded apart: what libedit brings with it (libbsd's helpers on Debian)
// never stands in for the C library's functions in the rest of the program.
EditLibrary Load(bool* ok) {
  EditLibrary lib{};
  void* handle = OpenLibrary(GIT_CMSG_EDIT_SONAME);
  *ok = handle != nullptr && Find(handle, "el_init_fd", &lib.init) &&
        Find(handle, "el_end", &lib.end) && Find(handle, "el_wgets", &lib.gets) &&
        Find(handle, "el_wset", &lib.set) && Find(handle, "el_wget", &lib.get) &&
        Find(handle, "el_wline", &lib.line) && Find(handle, "el_cursor", &lib.cursor) &&
        Find(handle, "el_winsertstr", &lib.insert) && Find(handle, "el_deletestr", &lib.erase) &&
        Find(handle, "history_winit", &lib.historyInit) &&
        Find(handle, "history_w", &lib.history) && Find(handle, "history_wend", &lib.historyEnd) &&
        Find(handle, "tgetent", &lib.termEntry);
  return lib;  // the handle stays open for the rest of the run
}

#else

EditLibrary Load(bool* ok) {
  *ok = true;
  return EditLibrary{el_init_fd, el_end,       el_wgets,      el_wset,      el_wget,
                     el_wline,   el_cursor,    el_winsertstr, el_deletestr, history_winit,
                     history_w,  history_wend, tgetent};
}

#endif

}  // namespace

const EditLibrary* LoadEditLibrary() {
  static bool ok = false;
  static const EditLibrary lib = Load(&ok);
  return ok ? &lib : nullptr;
}
