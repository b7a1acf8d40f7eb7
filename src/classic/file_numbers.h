#pragma once
// The file numbers a run opens the host's files on, as the host's own tools number them: they
// show in the open trace's Number= lines. The trace itself is on session::kTraceFileNumber.

#include <cstdint>

namespace tresk::classic {

// syspaths.cfg, net.0, each network's definition, and the scratch list zemla.net as it is
// written: each read or written whole and closed before the next.
constexpr int16_t kConfigFileNumber = 1;
// tresk.txt, open from its banner to the end of the run.
constexpr int16_t kReportFileNumber = 1;
// zemla.net read back, with each network's definition opened on kConfigFileNumber meanwhile.
constexpr int16_t kNetListFileNumber = 2;
// A log read for its first call line, and a day file read, while the report is open.
constexpr int16_t kLogFileNumber = 2;
constexpr int16_t kDayFileNumber = 2;

}  // namespace tresk::classic
