#pragma once

// The engine's vector paths: AVX2 code is compiled for x86 processors
// without raising the build's instruction set and chosen at run time. Every
// vector path has a portable twin that gives the same result; the tests
// run both.

#if defined(__x86_64__) || defined(__i386__)
#define OSTREL_ENGINE_AVX2 1
// A function compiled for AVX2 (called only when VectorInstructionsInUse()).
#define OSTREL_AVX2 __attribute__((target("avx2")))
#endif

// name##Avx2(...) when the vector instructions are in use, else name(...):
// the two twins of a loop written once (see OSTREL_INLINE).
#ifdef OSTREL_ENGINE_AVX2
#define OSTREL_VECTOR_OR_PORTABLE(name, ...) \
    (VectorInstructionsInUse() ? name##Avx2(__VA_ARGS__) : name(__VA_ARGS__))
#else
#define OSTREL_VECTOR_OR_PORTABLE(name, ...) name(__VA_ARGS__)
#endif

// Inlined into every caller, so that a loop written once is compiled both
// for the portable path and inside an OSTREL_AVX2 function (where the
// compiler vectorises it for AVX2).
#define OSTREL_INLINE [[gnu::always_inline]] inline

// The table building, the voting and the extraction stages use AVX2 where
// the processor has it; false makes them take the paths every processor
// runs (same results; tests compare the two). Not for use while matching or
// extracting.
void SetVectorInstructions(bool enabled);
bool VectorInstructionsInUse();

// The voting and the alignment's lists of consistent pairs also use the
// lane masks of AVX-512 where the processor has them and the vector
// instructions are in use; false keeps them to AVX2 (same votes and
// scores; tests compare the paths). Not for use while matching.
void SetWideVectorInstructions(bool enabled);
bool WideVectorInstructionsInUse();
