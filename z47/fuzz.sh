#!/bin/sh
# Fuzzes the small editor's settings files (Z47SETUP.DEF and NAME.PGR) for
# $1 seconds (default 60); see cmake/fuzz.sh.
exec sh "$(dirname "$0")/../cmake/fuzz.sh" z47_fuzz z47/fuzz_seeds "${1:-60}"
