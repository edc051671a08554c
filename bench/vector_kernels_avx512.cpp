// The limit kernels for AVX-512 (64 bytes), built with the program's AVX-512
// flags: called only where the processor has them.
#define QUORBEL_VECTOR_SPACE bench_lanes_avx512
#define QUORBEL_VECTOR_BYTES 64
#include "net/vector_kernels.h"

#include "vector_kernels.h"

namespace vector_kernels {
namespace avx512 {
#include "vector_kernels.inc"
}  // namespace avx512

template <class T>
Kernels<T> Avx512_kernels() {
    return avx512::Lanes<T>::Table("AVX-512");
}
template Kernels<double> Avx512_kernels<double>();
template Kernels<float> Avx512_kernels<float>();

}  // namespace vector_kernels
