#pragma once
// A listing read in place: the file mapped into memory, so that its bytes
// are read where the system's cache holds them rather than copied out.
// mapping_posix.cpp implements it with mmap; on other systems no file is
// mapped and the listing is read (files.hpp).
//
// A mapped file can shrink while it is read (a solver still writing it, a
// copy cut short), and a mapped network file can fail: a read of a byte the
// file no longer holds would end the process with a bus error. A read of a
// mapping made here does not: the page it touched reads as zeros from then
// on, and mapping_failed() tells the reader where, which counts that as a
// read error. A shrink reads as zeros up to the end of the new last page
// without any fault; mapping_failed() finds that from the file's size. This takes the process's bus
// error signal; a bus error anywhere else is left to the handler that was there before (by default,
// the end of the process, as without it).

#include <cstdint>

#include "platform/files.hpp"

namespace corvel::platform {

struct Mapping {
  const char* bytes = nullptr;  // null: nothing mapped
  std::uint64_t size = 0;
  int guard = -1;  // its entry among the guarded mappings
};

// Maps the first `size` bytes of the open file for reading. False (nothing
// mapped, the file is read instead) where the system maps no files, the
// size is 0 or too large for the address space, or the mapping cannot be
// made or guarded.
bool map_file(File f, std::uint64_t size, Mapping& out);
void unmap_file(Mapping& m);

// The pages of the bytes from `from` to `to` are not needed for now: they
// leave the process's memory (the system's file cache keeps them, and a
// later read maps them again), so that a run's memory does not grow with
// the listing it has read.
void release_pages(const Mapping& m, std::uint64_t from, std::uint64_t to);

// The pages of the bytes from `from` to `to` are put in the page tables
// now, so that a processor's asks for those bytes ahead of reading them
// (which a missing page entry drops) reach memory. Where the system cannot
// (Linux before 5.14, other systems), nothing is done. Never a fault: a
// page the file no longer backs is left out.
void map_ahead(const Mapping& m, std::uint64_t from, std::uint64_t to);

// The mapped file `f` no longer holds all the mapping's bytes: it shrank,
// or a read of the mapping met a byte it could not get. `first_zero` is
// then the offset of the first byte that may read as zero: every byte
// before it that was read was the file's. With `f` open, its size is asked
// (a system call); with none, only the faults are.
bool mapping_failed(const Mapping& m, File f, std::uint64_t& first_zero);

// A seam for tests, null in a real run: called in unmap_file right after
// the mapping's addresses are given back to the system, with where they
// began. At that moment another mapping may be made there, so a bus error
// there must no longer be taken for the listing's: guards_address says
// whether it would be.
using UnmapHook = void (*)(const void* bytes);
void set_unmap_hook(UnmapHook hook);
bool guards_address(const void* address);

}  // namespace corvel::platform
