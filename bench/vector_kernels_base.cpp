// The limit kernels in the target's baseline vector unit, 16 bytes wide: SSE2
// on x86-64, the compiler's generic vectors (NEON) elsewhere.
#define QUORBEL_VECTOR_SPACE bench_lanes_base
#define QUORBEL_VECTOR_BYTES 16
#include "net/vector_kernels.h"

#include "vector_kernels.h"

namespace vector_kernels {
namespace base {
#include "vector_kernels.inc"
}  // namespace base

template <class T>
Kernels<T> Base_kernels() {
#if defined(__x86_64__)
    return base::Lanes<T>::Table("SSE2");
#else
    return base::Lanes<T>::Table("generic 16-byte");
#endif
}
template Kernels<double> Base_kernels<double>();
template Kernels<float> Base_kernels<float>();

}  // namespace vector_kernels
