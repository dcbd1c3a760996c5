pixmill_family(packed422
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/packed.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packed_exports.cpp
  EXPORTS YvyuToBgra=14 Yuy2ToBgra=15 UyvyToBgra=16)

# Instruction checks for the audit: tiers 4 and 5 shift by a rounding
# multiply-high; tier 5 exchanges the words of each dword with a rotate
# (tier 4 with a byte shuffle) and joins 128-bit halves with vshufi32x4.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "vpmulhrsw:4,5:(Yuy2|Yvyu|Uyvy)ToBgra" --require "vprold:5:(Yuy2|Yvyu|Uyvy)ToBgra"
             --require "vshufi32x4:5:(Yuy2|Yvyu)ToBgra")
