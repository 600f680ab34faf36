// The answers every program gives before it touches a window system.
#include "CommandLine.h"

#include <cstdio>
#include <string_view>

namespace praxo::platform {

int answerHelpOrVersion(int argc, char **argv, const char *help, const char *versionLine)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-?") {
            std::fputs(help, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::fputs(versionLine, stdout);
            return 0;
        }
    }
    return -1;
}

} // namespace praxo::platform
