#pragma once
// Filling a print template, as the report's rows are built: a run of "#" (optionally with "." and
// more "#") is a numeric field, a backslash, blanks and a backslash is a text field, and every
// other character is copied as it stands.
//
// Numbers are rounded in decimal, never in binary: a double is first reduced to its 16 most
// significant decimal digits (correctly rounded), and those digits are then rounded to the
// field's decimal places with halves going away from zero. So 0.15 prints as 0.2, as it reads,
// although the double nearest to it lies just below the half.
//
// A number that does not fit its field is never cut:
// - up to 4 positions too wide: "%" and the whole number, and the line grows;
// - 5 or more: "%" and the exponent form: a sign position (blank or "-"), the field's integer
//   positions less one of leading digits, the point and decimals, "D", the exponent's sign and its
//   digits, at least two. A double beyond 1e100 has a three-digit exponent; all three are written
//   (1e300 in "#####.#" is "% 1000.0D+297"), since dropping one would print a wrong number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tresk::classic_report {

// One value for the next field of a template.
class TemplateValue {
 public:
  enum class Kind { NoFigure, Whole, Fraction, Text };

  // No figure (a rate whose divisor is zero): the field shows "-" at its right end, so the
  // columns after it stay in place.
  TemplateValue() = default;
  TemplateValue(double value) : kind_(Kind::Fraction), fraction_(value) {}
  TemplateValue(std::optional<double> value)
      : kind_(value ? Kind::Fraction : Kind::NoFigure), fraction_(value.value_or(0.0)) {}
  TemplateValue(int32_t value) : kind_(Kind::Whole), whole_(value) {}
  TemplateValue(int64_t value) : kind_(Kind::Whole), whole_(value) {}
  TemplateValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
  TemplateValue(const char* text) : kind_(Kind::Text), text_(text) {}

  Kind kind() const { return kind_; }
  double fraction() const { return fraction_; }
  int64_t whole() const { return whole_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_ = Kind::NoFigure;
  double fraction_ = 0.0;
  int64_t whole_ = 0;
  std::string_view text_;
};

// A numeric field: "#####.#" has 5 integer positions, a point and 1 decimal place.
struct NumericField {
  int integerPositions = 1;
  int decimals = 0;
  bool hasPoint = false;
  int width() const { return integerPositions + (hasPoint ? 1 + decimals : 0); }
};

// A double in a numeric field, by the rules above. NaN and infinities have no digits and are
// shown like a missing figure, never as letters.
std::string FormatFraction(double value, const NumericField& field);
// The same by digit strings, the way that takes any magnitude, which FormatFraction shortens for
// the figures of an ordinary report: for checking the two against each other.
std::string FormatFractionByDigitStrings(double value, const NumericField& field);
// An integer in a numeric field, taken exactly (all its digits, no 16-digit reduction).
std::string FormatWhole(int64_t value, const NumericField& field);
// The missing-figure marker: "-" right-aligned in the field's width.
std::string FormatNoFigure(const NumericField& field);
// A text left-aligned in width characters: filled with blanks, or cut to its first width.
std::string FormatText(std::string_view text, std::size_t width);

// The template filled with the values, one per field, left to right. Literal characters are
// copied up to each field; after the last value the literal characters up to the next field (or
// the end) follow. Values beyond the template's last field are not printed. A text given to a
// numeric field, or a number to a text field, is a "Type mismatch" RunError.
std::string FillTemplate(std::string_view pattern, const std::vector<TemplateValue>& values);

}  // namespace tresk::classic_report
