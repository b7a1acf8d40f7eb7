#pragma once
// Which directory of this system the host's main drive stands for, guessed from where the run
// starts: started in /srv/bbs/ODAX with a main directory of C:\ODAX, drive C: is /srv/bbs.

#include <string_view>

#include "platform/dos_paths.h"

namespace tresk::platform {

// Maps the drive of a DOS path such as C:\ODAX to what remains of the current directory once
// the path's own components are taken off its end, and makes it current there. Maps no letter
// when the path has none, the drive is mapped already (then, when the main directory is where
// the run stands, only makes it current), or the components do not match. Started on the
// letterless drive, it also roots that drive where the run stands (or, for a main directory
// such as \ODAX whose components match, at what remains), so that no host path leads above the
// host's tree.
void InferDriveOfMainDir(DosPaths& paths, std::string_view mainDir);

}  // namespace tresk::platform
