# What the console's code takes from the system, decided by trying it rather than by the
# system's name. Sets COMFORT_CONSOLE_DEFINITIONS for every target that compiles console/.

include(CheckSymbolExists)
include(CheckCXXSourceRuns)

set(COMFORT_CONSOLE_DEFINITIONS "")

# The signals whose default action differs between systems: each one that exists is raised in
# a child with its default action, and counts as ending the program only if it ended the child.
# A cross build runs the check under CMAKE_CROSSCOMPILING_EMULATOR, or asks for the answers.
foreach(signal_name SIGPOLL SIGIO SIGPWR SIGSTKFLT SIGLOST SIGEMT)
    check_symbol_exists(${signal_name} "signal.h" COMFORT_HAVE_${signal_name})
    set(ends 0)
    if(COMFORT_HAVE_${signal_name})
        check_cxx_source_runs("
            #include <signal.h>
            #include <sys/wait.h>
            #include <unistd.h>
            int main() {
                const pid_t child = fork();
                if (child == 0) {
                    sigset_t all;
                    sigemptyset(&all);
                    sigprocmask(SIG_SETMASK, &all, nullptr);
                    signal(${signal_name}, SIG_DFL);
                    raise(${signal_name});
                    _exit(0);
                }
                int status = 0;
                if (child < 0 || waitpid(child, &status, 0) != child) {
                    return 2;
                }
                return WIFSIGNALED(status) && WTERMSIG(status) == ${signal_name} ? 0 : 1;
            }" COMFORT_DEFAULT_${signal_name}_ENDS)
        if(COMFORT_DEFAULT_${signal_name}_ENDS)
            set(ends 1)
        endif()
    endif()
    list(APPEND COMFORT_CONSOLE_DEFINITIONS COMFORT_ENDS_${signal_name}=${ends})
endforeach()
