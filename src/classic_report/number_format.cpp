#include "classic_report/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/run_error.h"

namespace tresk::classic_report {
namespace {

// A number as decimal digits: digits * 10^exponent. The digits carry no leading zero; zero has
// none at all.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The 16 most significant digits of a finite double, correctly rounded (as printf's "%.15e"
// gives them, by a shorter way than the C library's: a report has a few per node).
Decimal SixteenDigits(double value) {
  Decimal result;
  result.negative = value < 0.0;  // -0.0 is zero and prints without a sign
  if (value == 0.0) return result;
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text - 1, std::fabs(value),
                                                     std::chars_format::scientific, 15);
  *written.ptr = '\0';
  // "d.ddddddddddddddde+XX"
  const char* p = text;
  while (*p != 'e') {
    if (*p >= '0' && *p <= '9') result.digits += *p;
    ++p;
  }
  const int power = std::atoi(p + 1);
  result.exponent = power - 15;
  // Trailing zeros carry nothing; dropping them keeps the digit strings short.
  while (!result.digits.empty() && result.digits.back() == '0') {
    result.digits.pop_back();
    ++result.exponent;
  }
  return result;
}

Decimal ExactDigits(int64_t value) {
  Decimal result;
  result.negative = value < 0;
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (magnitude != 0) {
    result.digits.insert(result.digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  }
  return result;
}

// The magnitude divided by 10^kept and rounded to a whole number, halves away from zero, as
// digits without leading zeros (empty for zero).
std::string RoundedAt(const Decimal& number, int kept) {
  const std::string& digits = number.digits;
  if (digits.empty()) return {};
  if (number.exponent >= kept) {
    return digits + std::string(static_cast<std::size_t>(number.exponent - kept), '0');
  }
  const std::size_t dropped = static_cast<std::size_t>(kept - number.exponent);
  if (dropped > digits.size()) return {};  // the first dropped digit is a leading zero
  std::string result = digits.substr(0, digits.size() - dropped);
  if (digits[digits.size() - dropped] >= '5') {
    std::size_t i = result.size();
    while (i > 0 && result[i - 1] == '9') result[--i] = '0';
    if (i == 0) {
      result.insert(result.begin(), '1');
    } else {
      ++result[i - 1];
    }
  }
  return result;
}

std::string ExponentForm(const Decimal& number, const NumericField& field) {
  // The leading digits hold the integer positions less the sign's; at least one.
  const int lead = std::max(1, field.integerPositions - 1);
  const int decimals = field.hasPoint ? field.decimals : 0;
  int power = static_cast<int>(number.digits.size()) + number.exponent - lead;
  std::string mantissa = RoundedAt(number, power - decimals);
  if (static_cast<int>(mantissa.size()) > lead + decimals) {
    // Rounding carried into a new digit (9999.96D+06 becomes 1000.0D+07).
    mantissa.pop_back();
    ++power;
  }
  std::string out(1, number.negative ? '-' : ' ');
  out += mantissa.substr(0, static_cast<std::size_t>(lead));
  if (field.hasPoint) {
    out += '.';
    out += mantissa.substr(static_cast<std::size_t>(lead));
  }
  out += 'D';
  out += power < 0 ? '-' : '+';
  std::string powerDigits = std::to_string(std::abs(power));
  if (powerDigits.size() < 2) powerDigits.insert(powerDigits.begin(), '0');
  return out + powerDigits;
}

std::string FormatDecimal(const Decimal& number, const NumericField& field) {
  const int decimals = field.hasPoint ? field.decimals : 0;
  const std::string scaled = RoundedAt(number, -decimals);
  const std::size_t places = static_cast<std::size_t>(decimals);
  std::string whole = "0";
  std::string fraction(places, '0');
  if (scaled.size() > places) {
    whole = scaled.substr(0, scaled.size() - places);
    fraction = scaled.substr(scaled.size() - places);
  } else {
    fraction.replace(places - scaled.size(), scaled.size(), scaled);
  }
  // A negative value keeps its sign when it rounds to zero (-0.04 gives -0.0).
  std::string text = number.negative ? "-" : "";
  text += whole;
  const int excess = static_cast<int>(text.size()) - field.integerPositions;
  if (field.hasPoint) {
    text += '.';
    text += fraction;
  }
  if (excess <= 0) {
    return std::string(static_cast<std::size_t>(field.width()) - text.size(), ' ') + text;
  }
  std::string widened = "%";
  widened += excess <= 4 ? text : ExponentForm(number, field);
  return widened;
}

// The field's text for a figure of up to 19 digits once rounded that fits in the field or
// widens it by at most 4 positions (every figure of an ordinary report), by whole numbers in
// place of digit strings; nothing when the figure needs the general way.
std::optional<std::string> FormatOrdinaryFraction(double value, const NumericField& field) {
  static constexpr uint64_t kPowers[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};
  const int decimals = field.hasPoint ? field.decimals : 0;
  if (decimals < 0 || decimals > 18) return std::nullopt;
  const bool negative = value < 0.0;
  // The figure rounded to the field's decimals, as a whole number of its last places.
  uint64_t scaled = 0;
  if (value != 0.0) {
    // "d.ddddddddddddddde+XX": the 16 digits as one number, and the power of the first.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, std::fabs(value),
                                                       std::chars_format::scientific, 15);
    const char* p = text;
    uint64_t digits = static_cast<uint64_t>(*p++ - '0');
    for (++p; *p != 'e'; ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    const bool negativePower = p[1] == '-';
    int power = 0;
    for (p += 2; p < written.ptr; ++p) power = power * 10 + (*p - '0');
    if (negativePower) power = -power;
    const int shift = power - 15 + decimals;  // scaled = digits * 10^shift, rounded
    if (shift > 3) return std::nullopt;       // beyond 10^19
    if (shift >= 0) {
      scaled = digits * kPowers[shift];
    } else if (-shift <= 16) {
      const uint64_t unit = kPowers[-shift];
      scaled = digits / unit;
      // Halves away from zero, by the first digit dropped.
      if (digits % unit >= 5 * kPowers[-shift - 1]) ++scaled;
    }
  }
  const uint64_t whole = scaled / kPowers[decimals];
  const uint64_t fraction = scaled % kPowers[decimals];
  char wholeText[24];
  const char* wholeEnd = std::to_chars(wholeText, wholeText + sizeof wholeText, whole).ptr;
  const int wholeLength = static_cast<int>(wholeEnd - wholeText) + (negative ? 1 : 0);
  const int excess = wholeLength - field.integerPositions;
  if (excess > 4) return std::nullopt;  // the exponent form
  std::string out;
  out.reserve(static_cast<std::size_t>(field.width()) + 1);
  if (excess > 0) {
    out += '%';
  } else {
    out.append(static_cast<std::size_t>(field.integerPositions - wholeLength), ' ');
  }
  if (negative) out += '-';
  out.append(wholeText, static_cast<std::size_t>(wholeEnd - wholeText));
  if (field.hasPoint) {
    out += '.';
    char places[24];
    const char* placesEnd =
        fraction == 0 ? places : std::to_chars(places, places + sizeof places, fraction).ptr;
    out.append(static_cast<std::size_t>(decimals - (placesEnd - places)), '0');
    out.append(places, static_cast<std::size_t>(placesEnd - places));
  }
  return out;
}

}  // namespace

std::string FormatFraction(double value, const NumericField& field) {
  if (!std::isfinite(value)) return FormatNoFigure(field);
  if (std::optional<std::string> text = FormatOrdinaryFraction(value, field)) return *text;
  return FormatDecimal(SixteenDigits(value), field);
}

std::string FormatFractionByDigitStrings(double value, const NumericField& field) {
  if (!std::isfinite(value)) return FormatNoFigure(field);
  return FormatDecimal(SixteenDigits(value), field);
}

std::string FormatWhole(int64_t value, const NumericField& field) {
  return FormatDecimal(ExactDigits(value), field);
}

std::string FormatNoFigure(const NumericField& field) {
  return std::string(static_cast<std::size_t>(std::max(field.width(), 1)) - 1, ' ') + "-";
}

std::string FormatText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string FillTemplate(std::string_view pattern, const std::vector<TemplateValue>& values) {
  std::string out;
  std::size_t next = 0;  // the value for the next field
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '#') {
      if (next == values.size()) break;
      NumericField field;
      std::size_t end = i;
      while (end < pattern.size() && pattern[end] == '#') ++end;
      field.integerPositions = static_cast<int>(end - i);
      if (end + 1 < pattern.size() && pattern[end] == '.' && pattern[end + 1] == '#') {
        field.hasPoint = true;
        std::size_t start = ++end;
        while (end < pattern.size() && pattern[end] == '#') ++end;
        field.decimals = static_cast<int>(end - start);
      }
      const TemplateValue& value = values[next++];
      switch (value.kind()) {
        case TemplateValue::Kind::NoFigure:
          out += FormatNoFigure(field);
          break;
        case TemplateValue::Kind::Whole:
          out += FormatWhole(value.whole(), field);
          break;
        case TemplateValue::Kind::Fraction:
          out += FormatFraction(value.fraction(), field);
          break;
        case TemplateValue::Kind::Text:
          throw base::RunError("Type mismatch", std::string(value.text()));
      }
      i = end;
      continue;
    }
    if (c == '\\') {
      std::size_t end = i + 1;
      while (end < pattern.size() && pattern[end] == ' ') ++end;
      if (end < pattern.size() && pattern[end] == '\\') {
        if (next == values.size()) break;
        const TemplateValue& value = values[next++];
        if (value.kind() != TemplateValue::Kind::Text)
          throw base::RunError("Type mismatch", "text field");
        out += FormatText(value.text(), end - i + 1);
        i = end + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace tresk::classic_report
