// The report's number formatting given arbitrary doubles, integers, fields and texts: a field is
// exactly its width unless it overflows (then it starts with "%"), never shows letters for NaN or
// infinity, and reads back as the value it stands for. A row line is 73 bytes while no field
// overflows. Arbitrary templates never crash.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "classic_report/number_format.h"
#include "classic_report/report_lines.h"
#include "fuzz_support.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

bool OnlyNumberCharacters(std::string_view text) {
  return text.find_first_not_of(" -+.0123456789%D") == std::string_view::npos;
}

std::string Describe(double value, const classic_report::NumericField& field,
                     const std::string& out) {
  char text[160];
  std::snprintf(text, sizeof text, "value %.17g field %d.%d%s -> ", value, field.integerPositions,
                field.decimals, field.hasPoint ? "" : " (no point)");
  return text + Shown(out);
}

// What the printed text reads as: the field's characters with "%" dropped and "D" read as "e".
// In long double, so a mantissa rounded up past the largest double still reads back.
long double ReadBack(std::string text) {
  if (!text.empty() && text.front() == '%') text.erase(0, 1);
  for (char& c : text) {
    if (c == 'D') c = 'e';
  }
  return std::strtold(text.c_str(), nullptr);
}

void CheckField(const std::string& out, const classic_report::NumericField& field,
                const std::string& what) {
  FUZZ_CHECK(OnlyNumberCharacters(out), what);
  if (out.empty() || out.front() != '%') {
    FUZZ_CHECK(out.size() == static_cast<std::size_t>(field.width()), what);
  } else {
    FUZZ_CHECK(out.size() > static_cast<std::size_t>(field.width()), what + ": needless %");
  }
}

void CheckFraction(double value, const classic_report::NumericField& field) {
  const std::string out = classic_report::FormatFraction(value, field);
  const std::string what = Describe(value, field, out);
  CheckField(out, field, what);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(out == classic_report::FormatNoFigure(field), what);
    return;
  }
  // The printed digits stand for the value rounded at the last place shown (in decimal, from 16
  // significant digits): off by at most half a unit there, plus the 16-digit reduction.
  const long double back = ReadBack(out);
  const std::size_t d = out.find('D');
  int lastPlace = field.hasPoint ? -field.decimals : 0;
  if (d != std::string::npos) lastPlace += std::atoi(out.c_str() + d + 1);
  const long double unit = std::pow(10.0L, lastPlace);
  const long double allowed = 0.5L * unit * (1 + 1e-9L) + std::fabs(value) * 1e-15L + 1e-300L;
  FUZZ_CHECK(std::fabs(back - value) <= allowed, what);
}

void CheckWhole(int64_t value, const classic_report::NumericField& field) {
  const std::string out = classic_report::FormatWhole(value, field);
  char text[160];
  std::snprintf(text, sizeof text, "whole %lld field %d.%d -> ", static_cast<long long>(value),
                field.integerPositions, field.decimals);
  const std::string what = text + Shown(out);
  CheckField(out, field, what);
  if (out.find('D') == std::string::npos) {
    // Taken exactly: the integer part reads back as the value, and the decimals are zeros.
    std::string digits = out.substr(out[0] == '%' ? 1 : 0);
    const std::size_t point = digits.find('.');
    if (point != std::string::npos) {
      FUZZ_CHECK(digits.find_first_not_of('0', point + 1) == std::string::npos, what);
      digits.erase(point);
    }
    FUZZ_CHECK(std::strtoll(digits.c_str(), nullptr, 10) == value, what);
  }
}

classic_report::NumericField FieldFrom(FuzzedDataProvider& in) {
  classic_report::NumericField field;
  field.integerPositions = in.ConsumeIntegralInRange<int>(1, 24);
  field.hasPoint = in.ConsumeBool();
  field.decimals = field.hasPoint ? in.ConsumeIntegralInRange<int>(0, 12) : 0;
  return field;
}

double DoubleFrom(FuzzedDataProvider& in) {
  // Raw bit patterns reach NaNs, infinities and subnormals; the provider's doubles reach the
  // ordinary range evenly.
  return in.ConsumeBool() ? std::bit_cast<double>(in.ConsumeIntegral<uint64_t>())
                          : in.ConsumeFloatingPoint<double>();
}

std::optional<double> FigureFrom(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return std::nullopt;
  return DoubleFrom(in);
}

void CheckRow(FuzzedDataProvider& in) {
  const int64_t node = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(1, 9999)
                                        : in.ConsumeIntegral<int64_t>();
  classic_report::NodeFigures figures;
  figures.kbSentPerDay = FigureFrom(in);
  figures.kbReceivedPerDay = FigureFrom(in);
  figures.callsPerDay = FigureFrom(in);
  figures.failureRate = FigureFrom(in);
  figures.netCps = FigureFrom(in);
  figures.costShare = FigureFrom(in);
  const int64_t maxPacket = in.ConsumeIntegral<int64_t>();
  const std::string lastCall = in.ConsumeRandomLengthString(40);

  const std::string line = classic_report::RowLine(node, lastCall, figures, maxPacket);
  const std::string plain = classic_report::RowLine(node, "XXXXXXXXXX", figures, maxPacket);
  const std::string what = Shown(line);

  // The fields one by one, as the template lays them out.
  const classic_report::NumericField nodeField{4, 0, false};
  const classic_report::NumericField wide{5, 1, true};
  const classic_report::NumericField rate{4, 1, true};
  const classic_report::NumericField packet{7, 0, false};
  auto fraction = [](const std::optional<double>& v, const classic_report::NumericField& f) {
    return v ? classic_report::FormatFraction(*v, f) : classic_report::FormatNoFigure(f);
  };
  const std::string nodeText = classic_report::FormatWhole(node, nodeField);
  const std::string bar = "\xB3";
  const std::string expected =
      "\xBA" + nodeText + bar + classic_report::FormatText(lastCall, 10) + bar +
      fraction(figures.kbSentPerDay, wide) + bar + fraction(figures.kbReceivedPerDay, wide) + bar +
      fraction(figures.callsPerDay, wide) + bar + fraction(figures.failureRate, rate) + "%" + bar +
      fraction(figures.netCps, wide) + bar + classic_report::FormatWhole(maxPacket, packet) + bar +
      fraction(figures.costShare, rate) + "%\xBA";
  FUZZ_CHECK(line == expected, what + " expected " + Shown(expected));

  // Overflow shows as a longer line, never as a cut one; with every field in range it is 73.
  const bool overflow = plain.size() != 73;
  FUZZ_CHECK(plain.size() >= 73, what);
  const auto percents = static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '%'));
  FUZZ_CHECK(overflow == (percents > 2), what);
  // Apart from the stand-in date, no letters but the exponent's D.
  std::string rest = plain;
  rest.erase(1 + nodeText.size() + 1, 10);
  for (char c : rest) FUZZ_CHECK(!(std::isalpha(static_cast<unsigned char>(c)) && c != 'D'), what);
}

void CheckTemplate(FuzzedDataProvider& in) {
  const std::string pattern = in.ConsumeRandomLengthString(120);
  std::vector<std::string> texts;
  std::vector<classic_report::TemplateValue> values;
  const int count = in.ConsumeIntegralInRange<int>(0, 12);
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        values.emplace_back();
        break;
      case 1:
        values.emplace_back(in.ConsumeIntegral<int64_t>());
        break;
      case 2:
        values.emplace_back(DoubleFrom(in));
        break;
      default:
        texts.push_back(in.ConsumeRandomLengthString(40));
        values.emplace_back(std::string_view(texts.back()));
        break;
    }
  }
  try {
    (void)classic_report::FillTemplate(pattern, values);
  } catch (const base::RunError& error) {
    FUZZ_CHECK(error.failure() == "Type mismatch", error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
      const classic_report::NumericField field = FieldFrom(in);
      CheckFraction(DoubleFrom(in), field);
      break;
    }
    case 1: {
      const classic_report::NumericField field = FieldFrom(in);
      CheckWhole(in.ConsumeIntegral<int64_t>(), field);
      break;
    }
    case 2:
      CheckRow(in);
      break;
    default:
      CheckTemplate(in);
      break;
  }
  return 0;
}
