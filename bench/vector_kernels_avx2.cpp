// The limit kernels for AVX2 (32 bytes), built with -mavx2 as the program's
// AVX2 file is: called only where the processor has it.
#define QUORBEL_VECTOR_SPACE bench_lanes_avx2
#define QUORBEL_VECTOR_BYTES 32
#include "net/vector_kernels.h"

#include "vector_kernels.h"

namespace vector_kernels {
namespace avx2 {
#include "vector_kernels.inc"
}  // namespace avx2

template <class T>
Kernels<T> Avx2_kernels() {
    return avx2::Lanes<T>::Table("AVX2");
}
template Kernels<double> Avx2_kernels<double>();
template Kernels<float> Avx2_kernels<float>();

}  // namespace vector_kernels
