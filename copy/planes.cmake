pixmill_family(planes
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/planes.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/planes_exports.cpp
  EXPORTS MergePlanes4=5 SplitPlanes4=6)

# Test-only: the streaming runs of every tier by tier number, so the unit
# tests reach them on processors where production never streams. Linked into
# the static archive only (with the other test-only objects), never into a
# shared library.
add_library(pixmill_planes_streamed OBJECT ${CMAKE_CURRENT_LIST_DIR}/planes_streamed.cpp)
target_link_libraries(pixmill_planes_streamed PRIVATE pixmill_build)
if(PIXMILL_TIER5_EMULATION)
  target_compile_definitions(pixmill_planes_streamed PRIVATE PIXMILL_WITH_TIER5EMU)
endif()
set_property(GLOBAL APPEND PROPERTY PIXMILL_EMU_OBJECT_LIBS pixmill_planes_streamed)

# Instruction checks for the audit: tier 5's exact-length split blocks use
# byte- and dword-masked moves; tier 5's merge joins pixels with a word
# permute; the streaming stores are present.
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "vmovdqu8:5:Split" --require "vmovdqu32:5:Split"
             --require "vpermw:5:Merge" --require "movntdq:2:Split" --require "vmovntdq:3,4,5:Split"
             --require "movntdq:0,1,2:Merge" --require "vmovntdq:3,5:Merge")
