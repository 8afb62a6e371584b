// Link names and the basic integer types shared by every unit.
//
// Every interpreter function and variable that another unit may use is
// declared once, in its subsystem's header, with the link name Vesk_<name>
// while the source keeps the short name:
//     void sv_setsv(SV *dst, SV *src) VESK_LINK(sv_setsv);
// The label is a GCC asm label, so no macro rewrites identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

#define VESK_LINK(name) __asm__("Vesk_" #name)

typedef int64_t IV;     // signed integer value
typedef uint64_t UV;    // unsigned integer value
typedef double NV;      // floating value
typedef size_t STRLEN;  // string length
typedef int32_t I32;
typedef uint32_t U32;
typedef int16_t I16;
typedef uint16_t U16;
typedef int8_t I8;
typedef uint8_t U8;

struct SV;
struct MG;
struct op_base;
struct op_stmt;
struct GSLOT;
struct HENT;
struct compiled_pattern;

// Aggregates, code values, globs and handles are value heads like any other;
// the names document which body type the head is expected to carry.
typedef SV AV;
typedef SV HV;
typedef SV CV;
typedef SV GV;
typedef SV IO;
typedef op_base OP;
typedef op_stmt COP;
