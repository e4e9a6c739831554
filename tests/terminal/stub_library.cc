// A shared library that loads but holds none of the calls the program looks
// up: put under a library's soname on the library path, it makes that
// library unusable, and the program takes its fallback.
extern "C" int git_cmsg_stub_library() { return 0; }
