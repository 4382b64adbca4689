#pragma once
// The listing reader: the one input stream of a run and the common rules by
// which every scan and pass reads it. A scan or pass sees lines, views of
// lines, tokens and fields; the reader's blocks, line index and helper
// thread stay behind this interface (reader_record.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "bytes/kernel.hpp"
#include "platform/files.hpp"
#include "text/fragments.hpp"
#include "text/line.hpp"
#include "text/token_split.hpp"

namespace corvel {

struct ListingReader;

// A reader, owned by whoever runs it: its blocks are reserved once, when it
// is made, and its helper thread, if any, is joined when the listing is
// closed or the reader destroyed.
struct ReaderDeleter {
  void operator()(ListingReader* reader) const;
};
using ReaderHandle = std::unique_ptr<ListingReader, ReaderDeleter>;
ReaderHandle make_listing_reader();

// How the reader reads; every way gives the same lines. Tests vary them.
struct ReadOptions {
  std::size_t block_size = 0;      // bytes per read of the file; 0 (or more) for the usual 128 KiB
  bool read_ahead = true;          // a helper thread reads the next blocks meanwhile
  bool mapped = true;              // the listing is mapped where the system can, not copied
  const Kernel* kernel = nullptr;  // the byte kernel; null for the processor's best
};

// Opens `name` in `dir` as raw bytes, only when it is a regular file (see
// platform::open_listing_file); `error` says why not. Closes whatever was
// open before.
bool open_listing(ListingReader& in, platform::Directory dir, const char* name,
                  const ReadOptions& options, platform::OpenError& error);
void close_listing(ListingReader& in);

// Back to the first byte, with the end-of-file state cleared.
void rewind_listing(ListingReader& in);

// The line of the listing (1 + the line feeds before it) that holds the
// first byte a read needed and could not get because of an error, or 0
// while no read has failed. The listing then ends before that byte for the
// rest of the run: every later read, also after a rewind, reports the end
// of the file there, so that every pass reads the same listing whether the
// passes over time share a read or not, and none reads past the failure.
std::int64_t failed_at_line(const ListingReader& in);

// The open listing is the file `name` in `dir`, by whatever name or link.
bool is_the_listing(const ListingReader& in, platform::Directory dir, const char* name);

// Opened or rewound, and nothing read since.
bool at_first_byte(const ListingReader& in);

// Bytes of the listing are left to read: a loop that stops at its read
// limit now stops before the end of the file.
bool bytes_left(ListingReader& in);

// The next bytes up to and including the next line feed, or 199 bytes,
// whichever comes first, copied into `into`. False at end of file, with
// `into` untouched.
bool read_line(ListingReader& in, Line& into);

// The same read in place: `view` is valid until the next read.
bool read_view(ListingReader& in, LineView& view);

// The second line of a row pair: reads into `second` and keeps `first` (the
// view read just before) valid until the read after this one, copying its
// text where this read would move the block under it.
bool read_second_line(ListingReader& in, LineView& first, LineView& second);

// The row split (token_split.hpp) with the reader's kernel: every byte
// of a run goes through the one kernel its reader was opened with.
int split_row(const ListingReader& in, TokenSlots& slots, std::string_view text, int slot_count);
bool find_first_and_eighth(const ListingReader& in, std::string_view text, std::string_view& first,
                           std::string_view& eighth);

// L1 into L0, L2 into L1, L3 into L2, then a read into L3. At end of file
// the shift has happened and L3 keeps its text.
bool advance_window(ListingReader& in, Line (&window)[kWindowLines]);

// Tests on a view: a line whose kind is known answers at once where it can,
// others read the text. A line known to hold no marker capital lacks every
// fragment that holds one.
inline bool line_known_without(const LineView& line, const Fragment& fragment) {
  return line.known && fragment.has_marker_capital && (line.kind & kMarkerCapital) == 0;
}
inline bool line_holds(const LineView& line, const Fragment& fragment) {
  return !line_known_without(line, fragment) && contains(line.text, fragment);
}
inline bool is_numeric_row(std::string_view text) {  // contains "E-" or "E+"
  return holds_exponent_sign(text);
}
inline bool is_numeric_row(const LineView& l) {
  return l.known ? (l.kind & kExponentSign) != 0 : is_numeric_row(l.text);
}
inline bool holds_marker_capital(const LineView& l) {
  return l.known ? (l.kind & kMarkerCapital) != 0 : holds_marker_capital(l.text);
}

// A watch over every line the reader reads from now on: each that holds
// `fragment` goes to on_line(context, text), its text valid during the
// call, before the read returns. One watch at a time; it ends when the
// listing is closed or rewound, or by end_watch.
struct LineWatch {
  Fragment fragment;
  void (*on_line)(void* context, std::string_view text);
  void* context;
};
void watch_lines(ListingReader& in, const LineWatch& watch);
void end_watch(ListingReader& in);

// The line of the listing (1 + the line feeds before it) where `view`
// begins: the view of the last read, or the first line of a row pair after
// read_second_line.
std::int64_t line_of_read(const ListingReader& in, const LineView& view);

// Node rows: fields read straight from the byte stream, skipping blanks
// (line ends included) before each, until one does not convert. The byte a
// field stopped at stays unread; a sign, point or exponent letter before it
// stays consumed. Returns the number of fields converted, or kFieldsEof when
// the stream ends before the first one.
enum class FieldKind : std::uint8_t { kInteger, kReal };
union FieldValue {
  std::int32_t integer;
  double real;
};
inline constexpr int kFieldsEof = -1;
int read_fields(ListingReader& in, const FieldKind* kinds, int count, FieldValue* values);

}  // namespace corvel
