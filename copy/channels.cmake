pixmill_family(channels
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels_exports.cpp
  EXPORTS CopyChannel4To1=4 CopyPixels3To4=17)
