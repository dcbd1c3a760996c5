# 4:2:0 decoders: NV12 and NV21 (semi-planar) and three-plane YCbCr to BGRA.
pixmill_family(decode420
  TIER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/semiplanar.cpp ${CMAKE_CURRENT_LIST_DIR}/planar.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode420_exports.cpp
  EXPORTS Nv12ToBgra=11 Nv21ToBgra=12 YCbCr420ToBgra=13)

# Instruction checks for the audit: the 256-bit runs of tiers 4 and 5 shift
# by a rounding multiply-high (the rounding form of the lane kernel; the
# three-plane decoder in its row-pair converter).
set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
             --require "vpmulhrsw:4,5:Nv12ToBgra" --require "vpmulhrsw:4,5:Nv21ToBgra"
             --require "vpmulhrsw:4,5:::RowPair<")
