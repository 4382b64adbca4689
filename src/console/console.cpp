#include "console/console.hpp"

#include <charconv>
#include <cstring>

#include "platform/files.hpp"
#include "text/grammar.hpp"

namespace corvel {

namespace {

void write(std::FILE* out, std::string_view text) {
  platform::write_console(out, text.data(), text.size());
}

// The format up to its directive, the directive's length and the rest.
struct Directive {
  std::string_view before;
  std::string_view after;
};

Directive find_directive(std::string_view format) {
  const std::size_t at = format.find('%');
  if (at == std::string_view::npos) return {format, {}};
  const std::size_t length = format.substr(at).starts_with("%ld") ? 3 : 2;
  return {format.substr(0, at), format.substr(at + length)};
}

}  // namespace

void say(std::FILE* out, std::string_view format) {
  say(out, format, {});
}

// Each message reaches the stream when it is said, a file or a pipe too,
// so that a console kept in a file shows how far a run got, also one that
// was stopped.
void say(std::FILE* out, std::string_view format, std::initializer_list<std::string_view> texts) {
  const platform::ConsoleMessage whole(out);
  for (const std::string_view text : texts) {
    const Directive d = find_directive(format);
    write(out, d.before);
    write(out, text);
    format = d.after;
  }
  write(out, format);
  std::fflush(out);
}

void say(std::FILE* out, std::string_view format, std::string_view text) {
  say(out, format, {text});
}

void say(std::FILE* out, std::string_view format, std::int64_t number) {
  say(out, format, {Decimal(number).text()});
}

Decimal::Decimal(std::int64_t number)
    : size_(static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, number).ptr -
                                     digits_)) {}

ConsoleInput::ConsoleInput(std::FILE* in, bool utf16_answers)
    : in_(in),
      form_(platform::is_console_window(in) ? Form::kWindow : Form::kUnread),
      utf16_answers_(utf16_answers) {}

bool ConsoleInput::fill(std::size_t k) {
  while (end_ - at_ <= k) {
    // A window's read wants room for a piece of text, any other at most a
    // character of UTF-8 with a mark's bytes before it.
    const std::size_t room = form_ == Form::kWindow ? kWindowPiece : 8;
    if (kBufferBytes - end_ < room) {
      if (at_ == 0) return false;  // looked that far ahead already
      std::memmove(buffer_, buffer_ + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      if (kBufferBytes - end_ < room) return false;
    }
    if (!read_more()) return false;
  }
  return true;
}

bool ConsoleInput::read_more() {
  switch (form_) {
    case Form::kWindow: {
      // A console window hands over what was typed, as UTF-8.
      const std::size_t got =
          platform::read_console_window(in_, buffer_ + end_, kBufferBytes - end_);
      end_ += got;
      return got > 0;
    }
    case Form::kUnread:
      return read_start();
    case Form::kUtf16:
      return read_utf16();
    case Form::kBytes:
      break;
  }
  // A byte at a time: a pipe may hold no more than the answer typed.
  const int c = std::getc(in_);
  if (c == EOF) return false;
  buffer_[end_++] = static_cast<char>(c);
  return true;
}

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16Mark[] = {0xFF, 0xFE};

// One code point as UTF-8 into `out`; returns its bytes.
std::size_t encode_utf8(char32_t c, char* out) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    out[0] = byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = byte(0xC0 | (c >> 6));
    out[1] = byte(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = byte(0xE0 | (c >> 12));
    out[1] = byte(0x80 | ((c >> 6) & 0x3F));
    out[2] = byte(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | (c >> 18));
  out[1] = byte(0x80 | ((c >> 12) & 0x3F));
  out[2] = byte(0x80 | ((c >> 6) & 0x3F));
  out[3] = byte(0x80 | (c & 0x3F));
  return 4;
}

// A UTF-16 little-endian code unit, or -1 at the end of input (an odd
// last byte is dropped with it).
long read_unit(std::FILE* in) {
  const int low = std::getc(in);
  if (low == EOF) return -1;
  const int high = std::getc(in);
  if (high == EOF) return -1;
  return static_cast<long>(low) | static_cast<long>(high) << 8;
}

}  // namespace

bool ConsoleInput::read_start() {
  form_ = Form::kBytes;
  // The bytes of a mark are read only while they match it, so that input
  // without one loses nothing; what was read and is no mark is kept.
  const auto matches = [&](const unsigned char* mark, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const int c = std::getc(in_);
      if (c == EOF) return false;
      buffer_[end_++] = static_cast<char>(c);
      if (c != mark[i]) return false;
    }
    end_ -= n;
    return true;
  };
  const int first = std::getc(in_);
  if (first == EOF) return false;
  std::ungetc(first, in_);
  if (first == kUtf8Mark[0]) {
    if (matches(kUtf8Mark, sizeof kUtf8Mark)) return read_more();
  } else if (first == kUtf16Mark[0] && utf16_answers_) {
    if (matches(kUtf16Mark, sizeof kUtf16Mark)) {
      form_ = Form::kUtf16;
      return read_more();
    }
  }
  return end_ > 0 || read_more();
}

bool ConsoleInput::read_utf16() {
  constexpr char32_t kReplacement = 0xFFFD;
  const long unit = read_unit(in_);
  if (unit < 0) return false;
  auto c = static_cast<char32_t>(unit);
  if (unit >= 0xD800 && unit < 0xDC00) {
    const long low = read_unit(in_);
    c = low >= 0xDC00 && low < 0xE000
            ? 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                  (static_cast<char32_t>(low) - 0xDC00)
            : kReplacement;  // the unit after a lone high surrogate is lost with it
  } else if (unit >= 0xDC00 && unit < 0xE000) {
    c = kReplacement;
  }
  end_ += encode_utf8(c, buffer_ + end_);
  return true;
}

int ConsoleInput::peek_at(std::size_t k) {
  return fill(k) ? static_cast<unsigned char>(buffer_[at_ + k]) : -1;
}

void ConsoleInput::take() {
  if (at_ < end_) ++at_;
}

namespace {

constexpr char kQuote = '"';

// A quoted name: the bytes between the quote at the cursor and the next
// quote on its line, when there is one within the look-ahead; its length
// after the opening quote, or 0.
std::size_t closing_quote(ConsoleInput& in) {
  for (std::size_t k = 1;; ++k) {
    const int c = in.peek_at(k);
    if (c == kQuote) return k;
    if (c < 0 || c == '\n') return 0;
  }
}

}  // namespace

std::size_t read_word(ConsoleInput& in, char* word, std::size_t capacity) {
  skip_blanks(in);
  std::size_t length = 0;
  const auto keep = [&](int c) {
    if (length < capacity) word[length] = static_cast<char>(c);
    ++length;
  };
  if (in.peek() == kQuote) {
    if (const std::size_t close = closing_quote(in); close > 0) {
      in.take();
      for (std::size_t k = 1; k < close; ++k, in.take())
        keep(in.peek());
      in.take();
      word[length < capacity ? length : capacity] = '\0';
      return length;
    }
  }
  for (int c = in.peek(); c >= 0 && !is_blank(static_cast<char>(c)); c = in.peek()) {
    keep(c);
    in.take();
  }
  word[length < capacity ? length : capacity] = '\0';
  return length;
}

void read_integer_answer(ConsoleInput& in, std::int32_t& value) {
  skip_blanks(in);
  read_integer(in, value);
}

bool holds_window_open(bool input_is_window, bool output_is_window, unsigned processes) {
  return input_is_window && output_is_window && processes == 1;
}

void hold_own_window_open(std::FILE* in, std::FILE* out) {
  if (!holds_window_open(platform::is_console_window(in), platform::is_console_window(out),
                         platform::console_window_processes())) {
    return;
  }
  say(out, "\n Press Enter to close this window. \n");
  std::fflush(out);
  ConsoleInput input(in);
  for (int c = input.peek(); c >= 0 && c != '\n'; c = input.peek())
    input.take();
}

}  // namespace corvel
