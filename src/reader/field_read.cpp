// The field read of node rows: the listing's bytes one at a time through
// the number grammar, with the one byte a field stops at left unread.

#include "reader/reader_record.hpp"
#include "text/grammar.hpp"

namespace corvel {

namespace {

// The reader as a cursor: peeking leaves the byte unread, which is the one
// character put back.
struct StreamCursor {
  ListingReader& in;
  int peek() { return has_byte(in) ? static_cast<unsigned char>(in.bytes[in.pos]) : -1; }
  void take() { ++in.pos; }
};

}  // namespace

int read_fields(ListingReader& in, const FieldKind* kinds, int count, FieldValue* values) {
  StreamCursor c{in};
  for (int i = 0; i < count; ++i) {
    skip_blanks(c);
    if (c.peek() < 0) return i == 0 ? kFieldsEof : i;
    const bool converted = kinds[i] == FieldKind::kInteger
                               ? read_integer(c, values[i].integer)
                               : read_decimal(c, ExponentLetters::kE, values[i].real);
    if (!converted) return i;
  }
  return count;
}

}  // namespace corvel
