// The mapped listing on Windows (mapping.hpp): not made. A view of a file
// on a network share that drops fails its reads with an exception that only
// structured exception handling survives, and listings are often read from
// shares; the listing is read in blocks instead (files_windows.cpp).

#include "platform/mapping.hpp"

namespace corvel::platform {

bool map_file(File, std::uint64_t, Mapping& out) {
  out = Mapping{};
  return false;
}

void unmap_file(Mapping& m) {
  m = Mapping{};
}

void map_ahead(const Mapping&, std::uint64_t, std::uint64_t) {}

void release_pages(const Mapping&, std::uint64_t, std::uint64_t) {}

bool mapping_failed(const Mapping&, File, std::uint64_t&) {
  return false;
}

void set_unmap_hook(UnmapHook) {}

bool guards_address(const void*) {
  return false;
}

}  // namespace corvel::platform
