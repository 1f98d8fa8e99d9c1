// A last line of defence for the layout's recursion: markup nested more deeply than the
// converter can flatten would overflow the stack and kill the process with SIGSEGV. The guard
// turns that into the converter's usual failure: one line on standard error and exit status 3.
#pragma once

namespace stackguard {

// From now on a stack overflow of the calling (main) thread runs `cleanup`, prints `reason` as
// "ebook-convert: <reason>" and exits with status 3. Any other SIGSEGV stays a crash, after
// `cleanup` has run.
void ExitOnStackOverflow(void (*cleanup)(), const char* reason);

} // namespace stackguard
