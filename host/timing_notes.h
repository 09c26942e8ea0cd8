// Timing notes for measuring the programs from outside at full size.
//
// When the environment variable VRN_TIMING_FD names an open pipe, the
// terminal back end writes one line to it at each of these events:
//   PID EVENT NANOSECONDS KILOBYTES\n
// NANOSECONDS is the monotonic clock, one clock for every process of the
// machine, so that the notes of a shell and of the module it started
// compare; KILOBYTES is the peak resident size of this program so far
// (VmHWM, which a new program starts afresh) on "exec" and "exit", 0 on
// the others.  Events:
//   wait  the program waits for a key, its screen drawn on the terminal
//   key   a waiting read returned a key
//   exec  the program replaces itself by the next one
//   exit  the program ends
// Each line is one write of less than PIPE_BUF bytes, so the lines of the
// programs of one pipe never mix.  Without the variable (or when it names
// no pipe) the first note finds that out and every note after it costs one
// test of a flag.
#pragma once

namespace host {

enum class TimingEvent : unsigned char { wait, key, exec, exit };

void note_timing(TimingEvent event);

}  // namespace host
