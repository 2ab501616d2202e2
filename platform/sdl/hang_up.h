#pragma once
// A hang-up (SIGHUP: the terminal that started the program was closed, the
// user logged out) asks the program to quit just as SIGTERM does, so the
// same orderly shutdown runs. SDL itself only hears SIGINT and SIGTERM.

namespace plat::sdl {

// From now on a SIGHUP is passed on to this process as a SIGTERM, which the
// handler of that moment takes (SDL's, which turns it into a quit event, or
// the box's while a box is shown). Nothing changes when SIGHUP is ignored
// (the program was started with nohup) or has a handler already. A hang-up
// takes its default action when SIGTERM has no handler, and in a process
// forked from this one.
void PassHangUpAsTerminate();

// Puts back SIGHUP's default action, if PassHangUpAsTerminate changed it.
void StopPassingHangUp();

}  // namespace plat::sdl
