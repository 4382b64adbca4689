#include <algorithm>
#include <cstring>

#include "platform/compiler.hpp"
#include "reader/reader_record.hpp"
#include "text/token_split.hpp"

namespace corvel {

void ReaderDeleter::operator()(ListingReader* reader) const {
  close_listing(*reader);
  delete reader;
}

ReaderHandle make_listing_reader() {
  // Not value-initialised: a block's pages cost memory only once read into.
  return ReaderHandle(new ListingReader);
}

bool open_listing(ListingReader& in, platform::Directory dir, const char* name,
                  const ReadOptions& options, platform::OpenError& error) {
  close_listing(in);
  const Kernel& kernel = options.kernel != nullptr ? *options.kernel : best_kernel();
  const BlockWays ways{options.block_size, &kernel, options.read_ahead, options.mapped};
  if (!open_blocks(in.source, dir, name, ways, error)) {
    return false;
  }
  in.at_start = true;
  return true;
}

namespace {

// No block and no watch: the next read reads the block the source gives.
void restart_reads(ListingReader& in, bool at_start) {
  end_watch(in);
  in.block = nullptr;
  in.next_bytes = nullptr;
  in.pos = in.end = 0;
  in.end_offset = 0;
  in.at_eof = false;
  in.at_start = at_start;
}

}  // namespace

void close_listing(ListingReader& in) {
  close_blocks(in.source);
  restart_reads(in, false);
  in.failed_line = 0;
}

void rewind_listing(ListingReader& in) {
  rewind_blocks(in.source);
  restart_reads(in, true);
}

bool at_first_byte(const ListingReader& in) {
  return in.at_start;
}

std::int64_t failed_at_line(const ListingReader& in) {
  if (in.failed_line != 0) return in.failed_line;
  // The mapped file may have shrunk under the last block read, the run
  // having taken no block after it.
  return static_cast<std::int64_t>(line_of_mapped_failure(in.source));
}

bool is_the_listing(const ListingReader& in, platform::Directory dir, const char* name) {
  return platform::is_open(in.source.fixed.file) &&
         platform::is_same_file(in.source.fixed.file, dir, name);
}

bool has_byte(ListingReader& in) {
  if (in.pos < in.end) return true;
  if (in.at_eof || !platform::is_open(in.source.fixed.file)) return false;
  in.at_start = false;
  const Block& block = next_block(in.source);
  in.next_bytes = in.source.run.next_in_place;
  if (block.size == 0) {
    // Every byte before a failed read has been read: the failure is met,
    // and the listing ends there for the rest of the run.
    if (in.source.run.failed && in.failed_line == 0) {
      in.failed_line = 1 + static_cast<std::int64_t>(in.source.run.line_feeds);
      in.source.run.readable_to = in.source.run.failed_at;
    }
    in.pos = in.end = 0;
    in.at_eof = true;
    return false;
  }
  in.block = &block;
  in.bytes = block.data;
  in.pos = 0;
  in.end = block.size;
  in.end_offset = block.offset + block.size;
  in.next_line = 0;
  return true;
}

bool bytes_left(ListingReader& in) {
  if (in.pos < in.end) return true;
  return !in.at_eof && platform::is_open(in.source.fixed.file) && byte_at(in.source, in.end_offset);
}

namespace {

// Length of a read's text: up to its first NUL, when its block has one.
std::size_t text_length(const char* bytes, std::size_t n, bool may_hold_nul) {
  if (!may_hold_nul) return n;
  const void* nul = std::memchr(bytes, kNul, n);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : n;
}

// A line the watch searches for its fragment, out of line (see notice).
CORVEL_NOINLINE void search_watched_line(ListingReader& in, const LineView& l) {
  if (contains(l.text, in.watch.fragment)) in.watch.on_line(in.watch.context, l.text);
}

// A read the watch sees. Inlined into every read: most lines are known to
// lack the fragment, and this is then a test; the search and the watcher's
// call are out of line, so that a read needs none of their registers.
CORVEL_ALWAYS_INLINE void notice(ListingReader& in, const LineView& l) {
  if (!line_known_without(l, in.watch.fragment)) search_watched_line(in, l);
}

// The first line feed of the index at or after pos, or the index's count.
std::size_t next_indexed_line_feed(ListingReader& in) {
  const LineIndex& index = in.block->lines;
  std::size_t k = in.next_line;
  while (k < index.count && index.end[k] < in.pos)
    ++k;  // other reads moved pos on
  in.next_line = k;
  return k;
}

// Where the read from pos ends in this block: one past its line feed
// (true), or `limit` (pos + 199, or the block's end) when none comes first
// (false). The view's kind is known when the read is a whole indexed line.
bool find_read_end(ListingReader& in, std::size_t limit, std::size_t& end, LineView& view) {
  view.known = false;
  view.kind = 0;
  end = limit;
  const LineIndex& index = in.block->lines;
  const std::size_t k = next_indexed_line_feed(in);
  if (k >= index.count || index.end[k] >= limit) return false;
  if (!in.block->has_nul && line_start(index, k) == in.pos) {
    view.known = true;
    view.kind = index.kind[k];
  }
  end = index.end[k] + 1;
  in.next_line = k + 1;  // the read takes this line feed
  return true;
}

}  // namespace

bool read_line(ListingReader& in, Line& into) {
  std::size_t n = 0;
  bool may_hold_nul = false;
  while (n < kLineChars && has_byte(in)) {
    const char* from = in.bytes + in.pos;
    const std::size_t room = std::min(kLineChars - n, in.end - in.pos);
    const void* lf = std::memchr(from, kLineFeed, room);
    const std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : room;
    std::memcpy(into.text + n, from, take);
    may_hold_nul |= in.block->has_nul;
    n += take;
    in.pos += take;
    if (lf) break;
  }
  if (n == 0) return false;
  into.text[n] = '\0';
  into.size = static_cast<std::uint8_t>(text_length(into.text, n, may_hold_nul));
  if (in.watching) notice(in, LineView{text_of(into)});
  return true;
}

namespace {

// The reads the index does not answer alone: a line that runs into the next
// block or past 199 bytes, a block with a NUL, the block's end. Out of line,
// so that the common read needs none of its registers.
CORVEL_NOINLINE bool read_view_otherwise(ListingReader& in, LineView& view) {
  if (in.pos < in.end) {
    const std::size_t left = in.end - in.pos;
    const std::size_t limit = in.pos + std::min(kLineChars, left);
    std::size_t end = limit;
    // The whole read lies in this block when it ends at a line feed or
    // takes its 199 bytes here; otherwise it runs on into the next block.
    if (find_read_end(in, limit, end, view) || left >= kLineChars) {
      const char* text = in.bytes + in.pos;
      view.text = {text, text_length(text, end - in.pos, in.block->has_nul)};
      in.pos = end;
      if (in.watching) notice(in, view);
      return true;
    }
  }
  if (!read_line(in, in.spill)) return false;
  view = LineView{text_of(in.spill)};
  return true;
}

}  // namespace

bool read_view(ListingReader& in, LineView& view) {
  if (in.pos < in.end) {
    // Nearly every read is the index's next line, whole, from its first
    // byte: it is taken from the index alone.
    const LineIndex& index = in.block->lines;
    const std::size_t k = in.next_line;
    if (k < index.count && line_start(index, k) == in.pos && index.end[k] - in.pos < kLineChars &&
        !in.block->has_nul) {
      const std::size_t end = index.end[k] + 1;
      view = LineView{{in.bytes + in.pos, end - in.pos}, index.kind[k], true};
      // The next block's bytes as far into it as this line is into its
      // own: a line of up to 128 bytes asks for as many as it reads.
      if (in.next_bytes != nullptr) {
        prefetch_for_later(in.next_bytes, in.pos);
        prefetch_for_later(in.next_bytes, in.pos + 64);
      }
      in.pos = end;
      in.next_line = k + 1;
      if (in.watching) notice(in, view);
      return true;
    }
  }
  return read_view_otherwise(in, view);
}

namespace {

// The next read takes all its bytes from the current block: 199 bytes are
// left, or a line feed among them.
bool next_read_in_block(const ListingReader& in) {
  const LineIndex& index = in.block->lines;
  return in.end - in.pos >= kLineChars || (index.count > 0 && index.end[index.count - 1] >= in.pos);
}

// The line where `view` begins, while its bytes are the current block's
// or the spill's.
std::int64_t line_where_read_begins(const ListingReader& in, const LineView& view) {
  if (in.block == nullptr) return 1;
  const LineIndex& index = in.block->lines;
  const auto before_block = static_cast<std::int64_t>(in.source.run.line_feeds - index.count);
  const char* at = view.text.data();
  if (at >= in.bytes && at < in.bytes + in.end) {
    const auto within = static_cast<std::uint32_t>(at - in.bytes);
    const auto feeds = std::lower_bound(index.end, index.end + index.count, within) - index.end;
    return 1 + before_block + feeds;
  }
  // A read that ran on into this block took no line feed of the blocks
  // before it.
  return 1 + before_block;
}

}  // namespace

bool read_second_line(ListingReader& in, LineView& first, LineView& second) {
  const bool in_spill = first.text.data() == in.spill.text;
  if (first.text.data() != in.kept.text && (in_spill || !next_read_in_block(in))) {
    in.kept_line = line_where_read_begins(in, first);
    std::memcpy(in.kept.text, first.text.data(), first.text.size());
    in.kept.text[first.text.size()] = '\0';
    in.kept.size = static_cast<std::uint8_t>(first.text.size());
    first.text = text_of(in.kept);
  }
  return read_view(in, second);
}

int split_row(const ListingReader& in, TokenSlots& slots, std::string_view text, int slot_count) {
  return split_row(*in.source.fixed.kernel, slots, text, slot_count);
}

bool find_first_and_eighth(const ListingReader& in, std::string_view text, std::string_view& first,
                           std::string_view& eighth) {
  return find_first_and_eighth(*in.source.fixed.kernel, text, first, eighth);
}

bool advance_window(ListingReader& in, Line (&window)[kWindowLines]) {
  for (int n = 0; n + 1 < kWindowLines; ++n) {
    std::memcpy(window[n].text, window[n + 1].text, window[n + 1].size + 1U);
    window[n].size = window[n + 1].size;
  }
  return read_line(in, window[kWindowLines - 1]);
}

void watch_lines(ListingReader& in, const LineWatch& watch) {
  in.watch = watch;
  in.watching = true;
}

void end_watch(ListingReader& in) {
  in.watching = false;
}

std::int64_t line_of_read(const ListingReader& in, const LineView& view) {
  if (view.text.data() == in.kept.text) return in.kept_line;
  return line_where_read_begins(in, view);
}

}  // namespace corvel
