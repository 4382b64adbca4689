#pragma once
// The console side of a run: its messages, written from fixed formats, and
// the two kinds of answer it reads, a word and a decimal integer, with the
// rules of a "%s" and a "%d" read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "platform/files.hpp"

namespace corvel {

// Writes format with its one directive ("%s", "%d" or "%ld") replaced by the
// argument; a format without a directive is written as it stands. The
// message reaches the stream at once, whole.
void say(std::FILE* out, std::string_view format);
void say(std::FILE* out, std::string_view format, std::string_view text);
void say(std::FILE* out, std::string_view format, std::int64_t number);
// A format with several directives, each replaced by the next text.
void say(std::FILE* out, std::string_view format, std::initializer_list<std::string_view> texts);

// A number in decimal, as a directive's text.
class Decimal {
 public:
  explicit Decimal(std::int64_t number);
  std::string_view text() const { return {digits_, size_}; }

 private:
  char digits_[24];
  std::size_t size_;
};

inline constexpr std::string_view kFailedToOpenFile = " Failed to open file: %s \n";

// Standard input as the dialog reads it, for the whole dialog: a cursor of
// the number grammar (text/grammar.hpp) that can also look a line ahead,
// for a quoted name. From a console window on Windows it reads what was
// typed as UTF-8 (platform::read_console_window); from anything else, the
// bytes as they come, one at a time, so that it never waits for more than
// the answer being read. What it has looked at and not taken stays for the
// next read.
//
// What a saved file of answers may start with is passed over: a UTF-8 byte
// order mark on every system; and where `utf16_answers` (Windows: what
// Windows PowerShell 5 saves), a UTF-16 little-endian mark, after which the
// input is read as UTF-16 and handed on as UTF-8.
class ConsoleInput {
 public:
  explicit ConsoleInput(std::FILE* in, bool utf16_answers = platform::utf16_answers());
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  int peek() { return at_ < end_ ? static_cast<unsigned char>(buffer_[at_]) : peek_at(0); }
  // The byte k places ahead, or -1 at the end of input or past the
  // look-ahead (over 6000 bytes, more than the longest name).
  int peek_at(std::size_t k);
  void take();

 private:
  static constexpr std::size_t kBufferBytes = 8192;
  static constexpr std::size_t kWindowPiece = 1536;  // what one read of a window may bring
  enum class Form : std::uint8_t { kUnread, kBytes, kUtf16, kWindow };
  bool fill(std::size_t k);  // true when the byte k places ahead is here
  bool read_more();          // appends what one read brings; false at the end of input
  bool read_start();         // the first read: passes over a mark, settles the form
  bool read_utf16();         // one character of UTF-16 input, as UTF-8

  std::FILE* in_;
  Form form_;
  bool utf16_answers_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  char buffer_[kBufferBytes];
};

// A "%s" read: skips blanks, then takes bytes up to the next blank or the
// end of input; the blank that ends the word stays unread. A word that
// begins with a double quote runs to the next double quote on its line,
// blanks included, and the quotes are not part of it (what a drag of a file
// into a console window pastes); without a closing quote on its line it is
// read as any other word. The first `capacity` bytes go into `word`,
// terminated; a longer word is still consumed whole. Returns the word's
// whole length, 0 at end of input.
std::size_t read_word(ConsoleInput& in, char* word, std::size_t capacity);

// A "%d" read: skips blanks, takes an optional sign and decimal digits,
// modulo 2^32. The first byte after them stays unread. Without digits
// `value` is left as it is (a sign taken before stays consumed).
void read_integer_answer(ConsoleInput& in, std::int32_t& value);

// A window made for this run alone (a double-click on the program in
// Explorer) closes when the run ends, before the user can read it: then,
// and only then, the run waits for Enter. Never with redirected input or
// output, and never from a console other programs share.
bool holds_window_open(bool input_is_window, bool output_is_window, unsigned processes);
void hold_own_window_open(std::FILE* in, std::FILE* out);

}  // namespace corvel
