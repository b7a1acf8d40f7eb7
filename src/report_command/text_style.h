#pragma once
// How the text format draws: boxed on a terminal, plain elsewhere, in the terminal's character
// set. The character set is a parameter, so whatever chooses it (the locale today) can change.

#include <array>
#include <string>

#include "base/charset.h"

namespace tresk::report_command {

struct TextStyle {
  bool boxed = false;
  base::Charset charset = base::Charset::Ascii;
};

// The pieces of a box and the four shades of the hours grid (lightest first), as bytes of one
// character set.
struct BoxChars {
  std::string horizontal, vertical;
  std::string topLeft, topTee, topRight;
  std::string leftTee, cross, rightTee;
  std::string bottomLeft, bottomTee, bottomRight;
  std::array<std::string, 4> shades;
};

const BoxChars& BoxCharsOf(base::Charset charset);

}  // namespace tresk::report_command
