# 4:2:0 decoders: NV12 and NV21 (semi-planar) and three-plane YCbCr to BGRA.
pixmill_family(decode420
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/semiplanar.cpp ${CMAKE_CURRENT_LIST_DIR}/planar.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode420_exports.cpp
  EXPORTS Nv12ToBgra=11 Nv21ToBgra=12 YCbCr420ToBgra=13)
