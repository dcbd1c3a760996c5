// Per-tier compilation vocabulary.
//
// Every source of a family is compiled once per tier with that tier's flags and
// PIXMILL_TIER=n. Everything it defines lives in pixmill::tierN so that inline
// functions and template instances of different tiers never share a mangled
// name (the linker would keep one of them and a tier-0 caller could end up in
// AVX2 code).
#pragma once

#ifndef PIXMILL_TIER
#error "per-tier source compiled without PIXMILL_TIER"
#endif

#if defined(PIXMILL_TIER5_EMULATED)
#define PIXMILL_TIER_NS tier5emu
#elif PIXMILL_TIER == 0
#define PIXMILL_TIER_NS tier0
#elif PIXMILL_TIER == 1
#define PIXMILL_TIER_NS tier1
#elif PIXMILL_TIER == 2
#define PIXMILL_TIER_NS tier2
#elif PIXMILL_TIER == 3
#define PIXMILL_TIER_NS tier3
#elif PIXMILL_TIER == 4
#define PIXMILL_TIER_NS tier4
#elif PIXMILL_TIER == 5
#define PIXMILL_TIER_NS tier5
#else
#error "PIXMILL_TIER must be 0..5"
#endif

#include <immintrin.h>

#if defined(PIXMILL_TIER5_EMULATED)
// Tier-5 logic built for a processor without AVX-512: the AVX-512 intrinsics
// are supplied by a portable emulation so the same source can be run and
// checked here. Never linked into a shipped library.
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#include "frame/avx512_shims.h"
#endif

namespace pixmill {
namespace PIXMILL_TIER_NS {
constexpr int kTier = PIXMILL_TIER;
}  // namespace PIXMILL_TIER_NS
}  // namespace pixmill
