pixmill_family(copyfill
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/copy_image.cpp ${CMAKE_CURRENT_LIST_DIR}/fill.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/copyfill_exports.cpp ${CMAKE_CURRENT_LIST_DIR}/copy_descriptors.cpp
  EXPORTS SetPixels32=1 CopyImage8=2 CopyImage32=3)

# Instruction checks for the audit: the string moves and stores of the
# ordinary-store paths of tiers 4 and 5, and the masked byte store of the
# short ordinary fill runs in tier 5.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "movs:4,5:StringMove" --require "stos:4,5:StringStore"
             --require "vmovdqu8:5:WriterOrdinary")
