// Dispatch tables and export entries.
//
// Every export has a constant table of eight entries: the lazy-initialisation
// entry, the six tier variants and an empty entry. The export reads TierIndex
// and tail-calls entry TierIndex + 1, so before initialisation (-1) the call
// lands in LazyInitEntry, which initialises and dispatches the same call again.
#pragma once
#include <atomic>

#include "frame/features.h"
#include "pixmill.h"

namespace pixmill {

template <typename Fn>
using DispatchTable = Fn* const[8];

template <typename Fn, Fn* Export>
struct LazyInit;

template <typename... Args, Status (*Export)(Args...)>
struct LazyInit<Status(Args...), Export> {
    static Status Entry(Args... args) {
        InitialiseLibrary();
        return Export(args...);
    }
};

template <typename Fn, Fn* Export>
constexpr Fn* LazyInitEntry = &LazyInit<Fn, Export>::Entry;

}  // namespace pixmill

// Declares the six tier variants pixmill::tierN::NAME of export NAME.
#define PIXMILL_DECLARE_TIER_VARIANTS(NAME)       \
    namespace pixmill {                           \
    namespace tier0 { decltype(::NAME) NAME; }    \
    namespace tier1 { decltype(::NAME) NAME; }    \
    namespace tier2 { decltype(::NAME) NAME; }    \
    namespace tier3 { decltype(::NAME) NAME; }    \
    namespace tier4 { decltype(::NAME) NAME; }    \
    namespace tier5 { decltype(::NAME) NAME; }    \
    }

// The usual table: tier n's own variant in entry n + 1.
#define PIXMILL_TIER_ENTRIES(NAME)                                                                 \
    &pixmill::tier0::NAME, &pixmill::tier1::NAME, &pixmill::tier2::NAME, &pixmill::tier3::NAME, \
        &pixmill::tier4::NAME, &pixmill::tier5::NAME

// Defines the table pixmill::tables::NAME with the given six tier entries and
// the exported entry NAME(PARAMS) that dispatches ARGS through it.
#define PIXMILL_DEFINE_EXPORT(NAME, PARAMS, ARGS, ...)                                         \
    namespace pixmill::tables {                                                                \
    extern const DispatchTable<decltype(::NAME)> NAME;                                         \
    const DispatchTable<decltype(::NAME)> NAME = {LazyInitEntry<decltype(::NAME), &::NAME>,    \
                                                  __VA_ARGS__, nullptr};                       \
    }                                                                                          \
    extern "C" PIXMILL_API Status NAME PARAMS {                                                \
        return pixmill::tables::NAME[pixmill::TierIndex.load(std::memory_order_relaxed) + 1] ARGS; \
    }
