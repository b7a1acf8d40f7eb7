#pragma once
// The temporaries a file is written to before it is renamed over its final name, so that the
// name holds the old file or the whole new one, never part of one, and a link at the name is
// replaced rather than written through.

#include <filesystem>
#include <string_view>

#include "platform/owned_descriptor.h"

namespace tresk::platform {

// The directory that a file's name places it in: its parent, or "." for a bare name.
std::filesystem::path DirectoryOf(const std::filesystem::path& file);

// Creates a file afresh beside target, under a name no other file has
// (".<target's name>.<process>-<n>.tmp"), open for writing; none open, with errno set, when
// none can be made. First removes the directory's stale temporaries, those of target's own name
// included.
OwnedDescriptor CreateTemporaryBeside(const std::filesystem::path& target,
                                      std::filesystem::path& temporary);

// A run that is killed leaves its temporaries behind (of day files, the report, the scratch
// list), each as big as what it was writing. Those whose process is gone are removed; one whose
// process still runs (another run writing now, or a process that took over the number) is left
// alone, and so is everything else in the directory. `replaced` names one more file whose
// temporaries count (a report written with --output), as its name in the directory.
void RemoveStaleTemporaries(const std::filesystem::path& directory, std::string_view replaced = {});

}  // namespace tresk::platform
