#pragma once
// What the process sets up before anything else runs, so that a standard stream that is closed,
// or whose reader goes away, can neither end the run halfway through its file work nor make the
// program's own files take the stream's place.

namespace tresk::platform {

// Opens the null device on each of standard input, output and error that is closed, so that no
// file opened later takes their number (screen text would go into it, or warnings). False when
// the null device cannot be opened.
bool GuardStandardDescriptors();

// A reader that has gone (output piped into `head`) and a file-size limit no longer end the
// process by a signal: the write fails with an error instead, which takes the program's normal
// path for a failed write.
void IgnoreWriteSignals();

// The scan's worker threads allocate from one shared pool of memory rather than one reserved
// region each (64 MiB of address space per thread with the GNU C library), so that under an
// address-space limit (ulimit -v) many workers do not take the memory the run needs. They
// allocate a few times per chunk, so sharing costs no speed. What they free is kept for the
// next chunk (up to 64 MiB), not given back to the system and taken again. The pool grows
// 64 MiB of address space at a time, backed by large pages where the system gives them (its
// memory is then taken and given back 2 MiB at a time).
void ShareAllocatorAmongThreads();

}  // namespace tresk::platform
