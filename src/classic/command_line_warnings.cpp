#include "classic/command_line_warnings.h"

#include <optional>

#include "base/text.h"

namespace tresk::classic {

namespace {

constexpr std::string_view kDaysKey = "DAYS=";

struct Word {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past its last character
};

std::vector<Word> WordsOf(std::string_view tail) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < tail.size();) {
    if (tail[i] == ' ') {
      ++i;
      continue;
    }
    Word word{i, tail.find(' ', i)};
    if (word.end == std::string_view::npos) word.end = tail.size();
    words.push_back(word);
    i = word.end;
  }
  return words;
}

std::size_t WordAt(const std::vector<Word>& words, std::size_t position) {
  std::size_t index = 0;
  while (index + 1 < words.size() && words[index].end <= position) ++index;
  return index;
}

// shown: the words that DAYS= and its number take; number: the number's text; rest: what
// follows the number in its word.
std::optional<std::string> DaysWarning(std::string_view shown, std::string_view number,
                                       std::string_view rest, std::optional<int16_t> used) {
  if (!used) return std::nullopt;
  const std::string usedText = "DAYS=" + base::IntText(*used) + " is used";
  if (number.empty()) {
    std::string text = "DAYS= is not followed by a number";
    if (shown.size() > kDaysKey.size()) text += " in " + std::string(shown);
    return text + "; " + usedText + ", so the scan starts on 1 January";
  }
  if (!rest.empty()) {
    return std::string(shown) + ": \"" + std::string(rest) +
           "\" after the number is not part of it; " + usedText;
  }
  const std::size_t start = number.find_first_not_of(' ');
  if (number.find(' ', start) != std::string_view::npos) {
    return std::string(shown) + ": the blanks inside the number are skipped; " + usedText;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> CommandLineWarnings(std::string_view tail,
                                             std::optional<int16_t> daysUsed) {
  std::vector<std::string> warnings;
  const std::vector<Word> words = WordsOf(tail);
  // The words that the first DAYS= and its number take: blanks inside a number are skipped, so
  // the number may reach into the words after it.
  std::size_t daysFirst = words.size();
  std::size_t daysLast = 0;
  std::optional<std::string> daysWarning;
  if (const std::size_t at = base::FindText(tail, kDaysKey); at > 0) {
    const std::size_t numberAt = at - 1 + kDaysKey.size();
    const base::NumberPrefix number = base::ReadNumberPrefix(tail.substr(numberAt));
    const std::size_t numberEnd = numberAt + number.length;
    daysFirst = WordAt(words, at - 1);
    daysLast = number.length > 0 ? WordAt(words, numberEnd - 1) : daysFirst;
    const std::size_t from = words[daysFirst].begin;
    const std::size_t to = words[daysLast].end;
    daysWarning = DaysWarning(tail.substr(from, to - from), tail.substr(numberAt, number.length),
                              tail.substr(numberEnd, to - numberEnd), daysUsed);
  }

  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i >= daysFirst && i <= daysLast) {
      if (i == daysFirst && daysWarning) warnings.push_back(*daysWarning);
      continue;
    }
    const std::string text(tail.substr(words[i].begin, words[i].end - words[i].begin));
    if (base::FindText(text, "NETWORKID=") > 0) continue;
    if (base::FindText(text, kDaysKey) > 0) {
      warnings.push_back(text + " is ignored: only the first DAYS= counts");
    } else {
      warnings.push_back(text + " is ignored: a run takes only NETWORKID=n and DAYS=n");
    }
  }
  return warnings;
}

}  // namespace tresk::classic
