// The readable name of a type as the platform compiler's run-time type information
// decorates it in a type descriptor: ".?AVruntime_error@std@@" is std::runtime_error,
// ".H" is int, ".PBD" is const char*. Classes, structs, unions and enums (their scopes,
// innermost first, reversed; the anonymous namespace as `anonymous namespace'), the
// fundamental types and pointers to any of those are undecorated; for anything else
// (templates, back-references, function types) the decorated name itself is the result.
// Pure text work: the name is never trusted to be well-formed.
#pragma once

#include <string>

std::string undecoratedTypeName(const std::string& decorated);
