#pragma once
// SDL2 shows a message box on X11 (and through zenity) from a child process
// that it forks and then waits for, retrying the wait whenever a signal
// interrupts it. A SIGINT or SIGTERM then only leaves SDL's quit pending
// while the box stays until somebody answers it.
#include <functional>

namespace plat::sdl {

// Runs `show`, a call that shows a box in that way, so that a SIGINT or
// SIGTERM during it also ends the box's process at once (`show` then reports
// a failure) and any process that `show` forks after the signal ends as soon
// as it starts. Once `show` has returned, the signal is raised again for the
// handler that was installed before (SDL's, which turns it into a quit
// event). Without such a handler (the signal's default action or ignored)
// `show` just runs.
//
// `quitAsked` tells whether the program has been asked to quit already (a
// signal the handler from before took included). It is asked once the
// box's own handlers are in place, so a signal that comes at any moment is
// either seen there or ends the box; when it says yes, `show` is not run and
// the result is -1, as for a box that could not be shown. Otherwise returns
// what `show` returns.
//
// Each process forked during `show` ends when the thread that forked it
// does: a box never outlives the program, however the program ends.
int RunBoxUntilQuitSignal(const std::function<bool()>& quitAsked, const std::function<int()>& show);

}  // namespace plat::sdl
