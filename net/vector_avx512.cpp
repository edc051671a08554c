// The vector kernels for AVX-512 (64 bytes), built with -mavx512f and its DQ,
// BW and VL parts: called only where the processor has them.
#define QUORBEL_VECTOR_SPACE vector_avx512
#define QUORBEL_VECTOR_BYTES 64
#include "net/vector_kernels.h"
#include "net/vector_levels.h"

namespace vector_path::detail {
const Vector_kernels<double>* Avx512_double() { return vector_avx512::Table<double>("avx512"); }
const Vector_kernels<float>* Avx512_float() { return vector_avx512::Table<float>("avx512"); }
}  // namespace vector_path::detail
