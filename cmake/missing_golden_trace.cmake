# cmake -DSCENARIO=<file> -DGOLDEN=<file> -DCOMMAND=<text> -DTARGET=<name> -DBUILD=<dir>
#       -P missing_golden_trace.cmake
# The test of a scenario whose golden trace does not exist yet: it fails, saying how
# to make the trace.
message(FATAL_ERROR "${SCENARIO} has no golden trace ${GOLDEN} yet. Make it (and check what it shows) with\n"
                    "  ${COMMAND}\n"
                    "or make every golden trace of the module with\n"
                    "  cmake --build ${BUILD} --target ${TARGET}")
