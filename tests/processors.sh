#!/bin/sh
# How many processors the builds and tests may use: those this process may run on (nproc), or,
# where there is no nproc, those the system has.
nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null ||
    echo 2
