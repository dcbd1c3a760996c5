pixmill_family(swap
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/swap_exports.cpp
  EXPORTS SwapChannels3=18 SwapChannels3To4=19)
