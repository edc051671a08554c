#pragma once
// The tables of each instruction set's vector kernels, defined in its own file
// (net/vector_base.cpp, vector_avx2.cpp, vector_avx512.cpp); only declarations
// here, so that no code of a wider set is shared with the rest of the program.
#include "net/vector_table.h"

namespace vector_path::detail {

#if defined(__aarch64__)
inline constexpr const char Base_isa_name[] = "neon";
#elif defined(__x86_64__) || defined(_M_X64)
inline constexpr const char Base_isa_name[] = "sse2";
#else
inline constexpr const char Base_isa_name[] = "generic";
#endif

const Vector_kernels<double>* Base_double();
const Vector_kernels<float>* Base_float();
#ifdef QUORBEL_VECTOR_X86_WIDE
const Vector_kernels<double>* Avx2_double();
const Vector_kernels<float>* Avx2_float();
const Vector_kernels<double>* Avx512_double();
const Vector_kernels<float>* Avx512_float();
#endif

}  // namespace vector_path::detail
