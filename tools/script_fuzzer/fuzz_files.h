// What zorv_add_script_fuzzer writes into a source of the fuzzer program, each list
// ended by a null: the files the fuzzer reads its surface from, as absolute paths, and
// the string literals of the script's sources, the texts its code compares with.
#pragma once

extern const char* const zorv_fuzz_panel_files[];
extern const char* const zorv_fuzz_scenario_files[];
extern const char* const zorv_fuzz_words[];
