// The vector kernels for AVX2 (32 bytes), built with -mavx2 and no FMA:
// called only where the processor has AVX2.
#define QUORBEL_VECTOR_SPACE vector_avx2
#define QUORBEL_VECTOR_BYTES 32
#include "net/vector_kernels.h"
#include "net/vector_levels.h"

namespace vector_path::detail {
const Vector_kernels<double>* Avx2_double() { return vector_avx2::Table<double>("avx2"); }
const Vector_kernels<float>* Avx2_float() { return vector_avx2::Table<float>("avx2"); }
}  // namespace vector_path::detail
