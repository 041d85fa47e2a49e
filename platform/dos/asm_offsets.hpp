// The macros by which an asm_offsets.cpp hands the assembly routines a C++ structure's layout:
// compiled to assembly only, each OFFSET (a member's offset) and SIZE (the structure's size)
// leaves a "->NAME VALUE" line there, which the build turns into asm_offsets.h
// (tools/asm-offsets).
#pragma once

#include <stddef.h>

#define OFFSET(name, type, member) \
  asm volatile("\n.ascii \"->" #name " %c0\"" : : "i"(offsetof(type, member)))
#define SIZE(name, type) asm volatile("\n.ascii \"->" #name " %c0\"" : : "i"(sizeof(type)))
