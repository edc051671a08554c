// The complete MNIST load on the real files: the four files into the arrays, the
// 140 progress texts and the closing view of training digit 22.
#include <benchmark/benchmark.h>

#include <memory>

#include "frame/handlers.h"
#include "app/headless_window.h"
#include "tests/test_support.h"

namespace {

void Mnist_complete_load(benchmark::State& state) {
    test_support::Working_directory inside(test_support::Real_mnist_folder());
    const auto s = Make_network_state();
    const auto cache = std::make_unique<Hidden_cache>();
    Headless_window window;
    window.Record_calls = false;
    Program program(*s, window, *cache);
    program.Picture_bitmap.Set_size(280, 280);
    for (auto _ : state) {
        s->Mnist_pending = true;
        Load_mnist_buttonClick(program);
        benchmark::DoNotOptimize(s->Train_images[N_train][784]);
    }
    if (s->Mnist_pending) state.SkipWithError("the load did not complete");
}
BENCHMARK(Mnist_complete_load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
