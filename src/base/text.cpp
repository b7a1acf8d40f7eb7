/*
 * Searches text without regard to case, trims blanks and paths, and converts numbers to and from
 * text. FindText counts positions from 1, with 0 for not found, and TextBefore and TextAfter turn
 * them back into offsets. The views that these two and Trimmed return point into the caller's
 * text, which must outlive them. Numbers are read through a NumberCursor that passes over blanks
 * and remembers where the number ended.
 */
#include "base/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tresk::base {

std::string UpperCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

std::size_t FindText(std::string_view text, std::string_view key) {
  // The order of these tests matters: an empty text gives 0 even for an empty key, while an empty
  // key is found at 1 in any other text.
  if (text.empty()) return 0;
  if (key.empty()) return 1;
  if (key.size() > text.size()) return 0;
  const std::string foldedKey = UpperCase(key);
  const char first = foldedKey[0];
  // Both cases of the first letter are prepared once, so most starts are ruled out without folding
  // a character of the text.
  const char firstLower = (first >= 'A' && first <= 'Z') ? static_cast<char>(first + 32) : first;
  const std::size_t lastStart = text.size() - key.size();
  for (std::size_t i = 0; i <= lastStart; ++i) {
    const char c = text[i];
    if (c != first && c != firstLower) continue;
    std::size_t k = 1;
    while (k < foldedKey.size() && FoldCase(text[i + k]) == foldedKey[k]) ++k;
    if (k == foldedKey.size()) return i + 1;
  }
  return 0;
}

std::string_view TextBefore(std::string_view text, std::string_view key) {
  const std::size_t p = FindText(text, key);
  return p > 0 ? text.substr(0, p - 1) : text;
}

std::string_view TextAfter(std::string_view text, std::string_view key) {
  const std::size_t p = FindText(text, key);
  // For "a=b" and the key "=", p is 2 and the rest starts at offset 2, "b". Without the key the
  // whole text comes back, as from TextBefore.
  return p > 0 ? text.substr(p - 1 + key.size()) : text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string TrimPath(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == ' ') --end;
  // Blanks go first, so that a backslash in front of them is seen; only one is removed.
  if (end > 0 && path[end - 1] == '\\') --end;
  return std::string(path.substr(0, end));
}

std::string DirSpec(std::string_view path) {
  std::string p = TrimPath(path);
  // A bare drive such as "C:" means the current directory on that drive, so the backslash that
  // TrimPath took from a root is put back.
  if (p.size() == 2 && p[1] == ':') p += '\\';
  return p;
}

std::string IntText(int16_t value) {
  return std::to_string(value);
}

std::string LongText(int32_t value) {
  return std::to_string(value);
}

std::string ZeroPad(int16_t value, int16_t width) {
  std::string s = IntText(value);
  // A negative width must not reach the cast, where it would become a huge size. 7 in width 3
  // gives "007", and a longer number is not cut.
  if (width > 0 && s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  }
  return s;
}

namespace {

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Walks a text while ignoring the characters that never end a number.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) { Skip(); }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The NUL at the end is no digit, sign or letter, so the loops that read through Peek stop there
  // without a test of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Advance() {
    // The end is noted before blanks are skipped: "12 3 x" reads as 123 with its end at 4, not 5.
    end_ = ++pos_;
    Skip();
  }
  // Just after the last character taken, before the blanks that follow it.
  std::size_t End() const { return end_; }

 private:
  void Skip() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

void TakeSign(NumberCursor& cursor, std::string& into) {
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    into += cursor.Peek();
    cursor.Advance();
  }
}

// True when there was a digit to take.
bool TakeDigits(NumberCursor& cursor, std::string& into) {
  const std::size_t before = into.size();
  while (IsDigit(cursor.Peek())) {
    into += cursor.Peek();
    cursor.Advance();
  }
  return into.size() > before;
}

double RadixValue(NumberCursor& cursor, int radix) {
  double value = 0.0;
  for (;;) {
    const char c = FoldCase(cursor.Peek());
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // Stops an octal number at 8 or 9, so "&O18" is 1.
    if (digit >= radix) break;
    value = value * radix + digit;  // exact up to 2^53, far beyond any value the host writes
    cursor.Advance();
  }
  return value;
}

}  // namespace

NumberPrefix ReadNumberPrefix(std::string_view text) {
  NumberCursor cursor(text);
  if (cursor.Peek() == '&') {
    cursor.Advance();
    const char marker = FoldCase(cursor.Peek());
    if (marker == 'H') cursor.Advance();
    if (marker == 'O') cursor.Advance();
    const std::size_t digitsFrom = cursor.End();
    // Without an H the digits are octal, with or without an O: "&H1F" is 31 and "&17" is 15.
    const double value = RadixValue(cursor, marker == 'H' ? 16 : 8);
    // An unmoved end means that no digit followed the marker, which a value of 0 alone could not
    // tell from "&H0".
    if (cursor.End() == digitsFrom) return {};
    return {value, cursor.End()};
  }

  // Collect the significant characters and let strtod give the correctly rounded double.
  std::string number;
  TakeSign(cursor, number);
  bool digits = TakeDigits(cursor, number);
  if (cursor.Peek() == '.') {
    number += '.';
    cursor.Advance();
    // TakeDigits stands first because the other order would skip the call, and so the fraction,
    // whenever digits came before the point.
    digits = TakeDigits(cursor, number) || digits;
  }
  if (!digits) return {};
  // Kept before the exponent is tried: in "12E+" no digit follows, so the value stays 12 and the
  // length 2.
  std::size_t length = cursor.End();
  const char e = FoldCase(cursor.Peek());
  if (e == 'E' || e == 'D') {
    // A "D" exponent is written as "e", the form strtod reads: "1.5D2" gives 150.
    std::string exponent = "e";
    cursor.Advance();
    TakeSign(cursor, exponent);
    if (TakeDigits(cursor, exponent)) {
      number += exponent;
      length = cursor.End();
    }
  }
  // The program never changes LC_NUMERIC, so strtod reads the point as the decimal point.
  return {std::strtod(number.c_str(), nullptr), length};
}

double NumberValue(std::string_view text) {
  return ReadNumberPrefix(text).value;
}

}  // namespace tresk::base
