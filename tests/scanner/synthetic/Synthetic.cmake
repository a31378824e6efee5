# The synthetic fingerprint generator, shared by the engine's tests and
# benchmarks. Optimised in every build: growing a finger is heavy arithmetic.
if(NOT TARGET ostrel_synthetic_fingerprint)
  add_library(ostrel_synthetic_fingerprint STATIC ${CMAKE_CURRENT_LIST_DIR}/SyntheticFingerprint.cpp)
  target_include_directories(ostrel_synthetic_fingerprint PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(ostrel_synthetic_fingerprint PRIVATE ${OSTREL_WARNINGS} -O2)
endif()
