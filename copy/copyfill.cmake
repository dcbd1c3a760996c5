pixmill_family(copyfill
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/copy_image.cpp ${CMAKE_CURRENT_LIST_DIR}/fill.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/copyfill_exports.cpp ${CMAKE_CURRENT_LIST_DIR}/copy_descriptors.cpp
  EXPORTS SetPixels32=1 CopyImage8=2 CopyImage32=3)
