# What the console's code takes from the system, decided by trying it rather than by the
# system's name. Sets COMFORT_CONSOLE_DEFINITIONS for every target that compiles console/.

include(CheckSymbolExists)
include(CheckCXXSourceRuns)

set(COMFORT_CONSOLE_DEFINITIONS "")
set(COMFORT_CONSOLE_LIBRARIES "")

# The signals whose default action differs between systems: each one that exists is raised in
# a child with its default action, and counts as ending the program only if it ended the child.
# A cross build runs the child under CMAKE_CROSSCOMPILING_EMULATOR. Without an emulator nothing
# built for the target can run here (and CMake 3.25 crashes trying), so the answers come from
# the cache variables COMFORT_ENDS_<signal>, 1 or 0: on Linux every one of these signals ends a
# process, which is the default there; for another system the build stops and asks for them.
set(assume_signals OFF)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(assume_signals ON)
endif()
set(assumed_answers "")
set(missing_answers "")
foreach(signal_name SIGPOLL SIGIO SIGPWR SIGSTKFLT SIGLOST SIGEMT)
    check_symbol_exists(${signal_name} "signal.h" COMFORT_HAVE_${signal_name})
    set(ends 0)
    if(COMFORT_HAVE_${signal_name} AND assume_signals)
        if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
            set(COMFORT_ENDS_${signal_name} 1 CACHE BOOL
                "In a cross build without an emulator: ${signal_name}'s default action ends a process")
        endif()
        if(NOT DEFINED COMFORT_ENDS_${signal_name})
            list(APPEND missing_answers "-DCOMFORT_ENDS_${signal_name}=1 or 0")
        elseif(COMFORT_ENDS_${signal_name})
            set(ends 1)
            list(APPEND assumed_answers "${signal_name} ends")
        else()
            list(APPEND assumed_answers "${signal_name} does not end")
        endif()
    elseif(COMFORT_HAVE_${signal_name})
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
if(missing_answers)
    list(JOIN missing_answers ", " missing_answers)
    message(FATAL_ERROR "A cross build for ${CMAKE_SYSTEM_NAME} without "
        "CMAKE_CROSSCOMPILING_EMULATOR cannot try which signals end a process there; say it: "
        "${missing_answers} (see CONTRIBUTING.md, \"Other targets\").")
endif()
if(assumed_answers)
    list(JOIN assumed_answers ", " assumed_answers)
    message(STATUS "Signals' default actions assumed, not tried (a cross build without an "
        "emulator; COMFORT_ENDS_<signal> changes them): ${assumed_answers}")
endif()

# pipe2() opens the wake-up pipe non-blocking and closed on exec in one call; where it is
# missing, pipe() and fcntl() do the same in several.
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(pipe2 "unistd.h;fcntl.h" COMFORT_HAVE_PIPE2)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(COMFORT_HAVE_PIPE2)
    list(APPEND COMFORT_CONSOLE_DEFINITIONS COMFORT_HAVE_PIPE2=1)
else()
    list(APPEND COMFORT_CONSOLE_DEFINITIONS COMFORT_HAVE_PIPE2=0)
endif()

# timer_create() lets the signals' handlers cut short a write that blocked after their signal
# had come (console/signals/wait.h); where it is missing (macOS), the program goes without.
check_symbol_exists(timer_create "signal.h;time.h" COMFORT_HAVE_TIMER_CREATE)
if(NOT COMFORT_HAVE_TIMER_CREATE)
    set(CMAKE_REQUIRED_LIBRARIES rt)
    check_symbol_exists(timer_create "signal.h;time.h" COMFORT_HAVE_TIMER_CREATE_IN_RT)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(COMFORT_HAVE_TIMER_CREATE_IN_RT)
        set(COMFORT_HAVE_TIMER_CREATE ON)
        set(COMFORT_CONSOLE_LIBRARIES rt)
    endif()
endif()
if(COMFORT_HAVE_TIMER_CREATE)
    list(APPEND COMFORT_CONSOLE_DEFINITIONS COMFORT_HAVE_TIMER_CREATE=1)
else()
    list(APPEND COMFORT_CONSOLE_DEFINITIONS COMFORT_HAVE_TIMER_CREATE=0)
endif()
