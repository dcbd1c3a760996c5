pixmill_family(swap
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap_exports.cpp
  EXPORTS SwapChannels3=18 SwapChannels3To4=19)

# Instruction checks for the audit: the byte-3 blend of tiers 2 to 5.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "pblendvb:2:SwapChannels3[(]" --require "vpblendvb:3,4:SwapChannels3[(]"
             --require "vpblendmb:5:SwapChannels3")
