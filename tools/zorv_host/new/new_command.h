// zorv-host new NAME [--dir D]: writes a new script's folder (D, by default ./NAME)
// from the template built into zorv-host (template/, embedded by
// embed_template.cmake): its CMake project and presets, the script class NAME with
// every handler, a panel description, a first scenario, unit tests on
// zorv::test_host, a CI workflow and a README. "@NAME@" in the template's paths and
// texts becomes NAME, and "@SDK_KIND@" in the presets where the preset KIND looks for
// its SDK: $ZORV_SDK/KIND, then the SDK found now (sdk_locations.h). It prints where it
// found each SDK.
//
// It refuses a NAME that cannot be the script's class, module and CMake target (not a
// C identifier, a C++ keyword, a name CMake keeps for itself or one the SDK uses) and
// a folder that exists and is not empty, with exit code 2 and one line naming the
// problem; nothing is written then.
#pragma once

#include <string>
#include <vector>

struct new_options {
    std::string name;
    std::string folder;  // empty: ./NAME
};

struct template_file {
    const char* path;  // inside the new folder, "@NAME@" standing for the name
    const char* text;
};

// The template's files, as built into the program.
const std::vector<template_file>& newScriptTemplate();

// Empty when `name` can name a new script; otherwise why not, as one line.
std::string scriptNameProblem(const std::string& name);

// The template's text with every "@NAME@" replaced by `name`.
std::string withName(const std::string& text, const std::string& name);

int newCommand(const new_options& options);
