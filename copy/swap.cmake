pixmill_family(swap
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap_exports.cpp
  EXPORTS SwapChannels3=18 SwapChannels3To4=19)

# Instruction checks for the audit: the byte-3 blend of tiers 2 to 4; tier 5
# stores both operations under byte masks (mask registers, byte moves) and
# blends nothing, as it never reads the destination.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "pblendvb:2:SwapChannels3[(]" --require "vpblendvb:3,4:SwapChannels3[(]"
             --require "vmovdqu8:5:SwapChannels3[(]" --require "kmovd:5:SwapChannels3[(]"
             --require "vmovdqu8:5:SwapChannels3To4" --require "kmovd:5:SwapChannels3To4"
             --forbid "v?pblendv?b|vpblendm[bw]:5:SwapChannels3")
