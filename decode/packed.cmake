pixmill_family(packed422
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/packed.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packed_exports.cpp
  EXPORTS YvyuToBgra=14 Yuy2ToBgra=15 UyvyToBgra=16)
