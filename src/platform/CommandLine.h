// The answers every program gives before it touches a window system: "--help" and "--version" work on a
// console without a display.
#pragma once

namespace praxo::platform {

// Prints `help` for -h, --help or -?, or `versionLine` for -v or --version, whichever comes first before a
// "--", and returns the exit status 0; returns -1 when the command line asks for neither.
int answerHelpOrVersion(int argc, char **argv, const char *help, const char *versionLine);

} // namespace praxo::platform
