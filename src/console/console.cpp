#include "console/console.hpp"

#include <charconv>

#include "text/grammar.hpp"

namespace corvel {

namespace {

void write(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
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

namespace {

// Standard input as a cursor of the grammar: one byte looked ahead, and put
// back when the cursor is done, as a "%s" or "%d" read leaves it.
class ConsoleCursor {
 public:
  explicit ConsoleCursor(std::FILE* in) : in_(in) {}
  ConsoleCursor(const ConsoleCursor&) = delete;
  ConsoleCursor& operator=(const ConsoleCursor&) = delete;
  ~ConsoleCursor() {
    if (looked_ && next_ != EOF) std::ungetc(next_, in_);
  }
  int peek() {
    if (!looked_) next_ = std::getc(in_);
    looked_ = true;
    return next_ == EOF ? -1 : next_;
  }
  void take() { looked_ = false; }

 private:
  std::FILE* in_;
  int next_ = EOF;
  bool looked_ = false;
};

}  // namespace

std::size_t read_word(std::FILE* in, char* word, std::size_t capacity) {
  ConsoleCursor c(in);
  skip_blanks(c);
  std::size_t length = 0;
  for (int b = c.peek(); b >= 0 && !is_blank(static_cast<char>(b)); b = c.peek()) {
    if (length < capacity) word[length] = static_cast<char>(b);
    ++length;
    c.take();
  }
  word[length < capacity ? length : capacity] = '\0';
  return length;
}

void read_integer_answer(std::FILE* in, std::int32_t& value) {
  ConsoleCursor c(in);
  skip_blanks(c);
  read_integer(c, value);
}

}  // namespace corvel
