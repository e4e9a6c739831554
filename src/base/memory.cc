#include "base/memory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kLarge = size_t{4} << 20;

void AdviseHugePages(char* data, size_t size) {
#if HAVE_MADV_HUGEPAGE
  // A hint only: where huge pages are off or unsupported nothing changes.
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page * page;
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

void GrowCapacity(std::string* text, size_t extra) {
  size_t need = text->size() + extra;
  if (need <= text->capacity()) {
    return;
  }
  size_t grown = text->capacity() < text->max_size() / 2 ? text->capacity() * 2 : need;
  size_t capacity = need > grown ? need : grown;
  if (capacity < kLarge) {
    text->reserve(capacity);
    return;
  }
  // Advise the new storage before the old bytes are copied into it.
  std::string larger;
  larger.reserve(capacity);
  AdviseHugePages(larger.data(), larger.capacity());
  larger.append(*text);
  text->swap(larger);
}
