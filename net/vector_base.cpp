// The vector kernels in the target's baseline vector unit, 16 bytes wide: SSE2
// on x86-64, NEON (Advanced SIMD) on ARM64.
#define QUORBEL_VECTOR_SPACE vector_base
#define QUORBEL_VECTOR_BYTES 16
#include "net/vector_kernels.h"
#include "net/vector_levels.h"

namespace vector_path::detail {
const Vector_kernels<double>* Base_double() { return vector_base::Table<double>(Base_isa_name); }
const Vector_kernels<float>* Base_float() { return vector_base::Table<float>(Base_isa_name); }
}  // namespace vector_path::detail
