/* The lantern program itself: a small starter that needs only the C library, so it is running within about a
 * millisecond. It blocks SIGTERM and SIGINT and starts the show (lantern-show), whose display and sound libraries
 * take several milliseconds more to load; a signal that comes meanwhile waits, blocked, until the show has set its
 * handlers, so a signal at any moment of the run ends it the normal way. */
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void) {
    sigset_t closing;
    sigemptyset(&closing);
    sigaddset(&closing, SIGTERM);
    sigaddset(&closing, SIGINT);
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
