pixmill_family(channels
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels_exports.cpp
  EXPORTS CopyChannel4To1=4 CopyPixels3To4=17)

# Instruction checks for the audit: tier 5's three-to-four copy stores under
# byte masks (mask registers, byte moves) after a dword permute, and no
# longer merges the destination's byte 3 by AND and OR.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "vmovdqu8:5:Pixels3To4" --require "kmovd:5:Pixels3To4" --require "vpermd:5:Pixels3To4"
             --forbid "vpor|vpand|vpternlog[dq]:5:Pixels3To4")
