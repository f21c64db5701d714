/* The lantern program itself: a small starter that needs only the C library, so it is running within about a
 * millisecond. It blocks SIGTERM, SIGINT and SIGHUP and starts the show (lantern-show), whose display and sound
 * libraries take several milliseconds more to load; a signal that comes meanwhile waits, blocked, until the show
 * has set its handlers, so a signal at any moment of the run ends it the normal way. */
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef LANTERN_VERSION
#define LANTERN_VERSION "unknown"
#endif

static const char usage[] =
    "Usage: lantern\n"
    "The invitation to the lANtERn'99 party: a full-screen, keyboard-driven show with music.\n"
    "Keys: F1 the invitation text, F2 the English version, F3 the way to the venue, Left and Right the\n"
    "previous or next page or photo, Esc the end (then the credits); Alt+Enter or F11 a window and back.\n"
    "It reads DATA from the current folder, or else the installed data (PREFIX/share/lantern/DATA).\n"
    "LANTERN_DISPLAY=N opens it on display N (numbered from 0).\n"
    "\n"
    "  --help     print this and exit\n"
    "  --version  print the version and exit\n"
    "Any other command line is ignored.\n";

/* Only these two are read; the invitation itself takes no command line. */
static int answered(int argc, char** argv) {
    if (argc < 2) return 0;
    if (strcmp(argv[1], "--help") == 0) {
        fputs(usage, stdout);
        return 1;
    }
    if (strcmp(argv[1], "--version") == 0) {
        puts("lantern " LANTERN_VERSION);
        return 1;
    }
    return 0;
}

/* 0 once standard output has taken everything, else 1 after a line saying why (a full disk, a closed pipe). */
static int outputTaken(void) {
    int error = fflush(stdout) != 0 ? errno : ferror(stdout) ? EIO : 0;
    if (error == 0) return 0;
    fprintf(stderr, "lantern: standard output: cannot write: %s\n", strerror(error));
    return 1;
}

int main(int argc, char** argv) {
    /* A reader that goes away (lantern | head) is a write error, told in one line, not a silent death; the show
     * inherits this. */
    signal(SIGPIPE, SIG_IGN);
    if (answered(argc, argv)) return outputTaken();
    sigset_t closing;
    sigemptyset(&closing);
    sigaddset(&closing, SIGTERM);
    sigaddset(&closing, SIGINT);
    sigaddset(&closing, SIGHUP);
    sigprocmask(SIG_BLOCK, &closing, NULL);

    /* Beside the starter in the build folder, or in PREFIX/lib/lantern for PREFIX/bin/lantern. */
    static const char* const places[] = {"/lantern-show", "/../lib/lantern/lantern-show"};
    char program[PATH_MAX], show[PATH_MAX + 32];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) {
        program[length] = '\0';
        char* slash = strrchr(program, '/');
        if (slash != NULL) *slash = '\0';
        for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
            snprintf(show, sizeof show, "%s%s", program, places[i]);
            if (access(show, X_OK) == 0) {
                char* const arguments[] = {"lantern", NULL};
                execv(show, arguments);
                break;
            }
        }
    }
    fprintf(stderr, "lantern: could not start lantern-show beside the program (in the same folder or in ../lib/lantern)\n");
    return 1;
}
