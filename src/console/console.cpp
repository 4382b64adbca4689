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
  write(out, format);
}

void say(std::FILE* out, std::string_view format, std::string_view text) {
  const Directive d = find_directive(format);
  write(out, d.before);
  write(out, text);
  write(out, d.after);
}

void say(std::FILE* out, std::string_view format, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  say(out, format, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

ConsoleInput::ConsoleInput(std::FILE* in) : in_(in), window_(platform::is_console_window(in)) {}

bool ConsoleInput::fill(std::size_t k) {
  while (end_ - at_ <= k) {
    // A window's read wants room for a piece of text, a byte read one byte.
    const std::size_t room = window_ ? kWindowPiece : 1;
    if (kBufferBytes - end_ < room) {
      if (at_ == 0) return false;  // looked that far ahead already
      std::memmove(buffer_, buffer_ + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      if (kBufferBytes - end_ < room) return false;
    }
    if (window_) {
      // A console window hands over what was typed, as UTF-8.
      const std::size_t got =
          platform::read_console_window(in_, buffer_ + end_, kBufferBytes - end_);
      if (got == 0) return false;
      end_ += got;
    } else {
      // A byte at a time: a pipe may hold no more than the answer typed.
      const int c = std::getc(in_);
      if (c == EOF) return false;
      buffer_[end_++] = static_cast<char>(c);
    }
  }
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
