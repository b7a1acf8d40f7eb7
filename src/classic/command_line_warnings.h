#pragma once
// What a sysop is told about a command line that does not say what it seems to: words that are
// neither option, and a DAYS= whose number is missing, cut short or read across a blank. The
// run itself reads the command line as the host's tools do; these only say what it made of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tresk::classic {

// One text per thing to warn about, in the order of the words concerned, such as
// "DYAS=14 is ignored: a run takes only NETWORKID=n and DAYS=n". daysUsed: the DAYS= value the
// run uses, none when it is out of range (the run then stops on it, and is not warned about it).
std::vector<std::string> CommandLineWarnings(std::string_view commandTail,
                                             std::optional<int16_t> daysUsed);

}  // namespace tresk::classic
