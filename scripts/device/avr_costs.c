/* Firmware for the simulated ATmega that measures what each operation of a
   float export costs, in the protocol of avr_sim.c: for image n it runs
   benchmark n, `repeats` times the same operation on operands read from a
   volatile table, and avr-sim prints the cycles it took. Benchmark 0 does the
   reads and the store alone: subtracted from the others, it leaves the
   operation. Built with an export's quorbel_network.c included, for its own
   sine and exponential.

     0 the loop alone   2 addition (or subtraction)   4 int to float   6 sine
     1 multiplication   3 division                    5 float to long  7 exponential */
#include "avr_host.h"
#include "quorbel_network.c"

enum { repeats = 64, benchmarks = 8 };

unsigned char image[784];
quorbel_output outputs[10];

/* Values of the sizes the network works with: weights, pixels, sums, angles. */
static volatile float operand[8] = {0.3f, -0.71f, 0.0392f, 1.25f, -0.26f, 0.93f, 2.9f, -1.6f};
static volatile int whole[8] = {1, 97, 250, 511, 784, 3, 402, 655};
static volatile float sink;
static volatile long long_sink;

static void run(uint8_t benchmark)
{
    uint8_t n;
    for (n = 0; n < repeats; n++) {
        const float x = operand[n & 7], y = operand[(n + 3) & 7];
        const int i = whole[n & 7];
        switch (benchmark) {
            case 0: sink = x; long_sink = i; break;
            case 1: sink = x * y; long_sink = i; break;
            case 2: sink = x + y; long_sink = i; break;
            case 3: sink = x / y; long_sink = i; break;
            case 4: sink = (float)i; long_sink = i; break;
            case 5: sink = x; long_sink = (long)x; break;
            case 6: sink = quorbel_sin(x); long_sink = i; break;
            default: sink = quorbel_exp(x); long_sink = i; break;
        }
    }
}

int main(void)
{
    uint8_t benchmark = 0;
    tell_host_the_buffers(image, outputs, sizeof outputs[0]);
    for (;;) {
        GPIOR0 = 0xFF;
        run(benchmark);
        GPIOR0 = benchmark;
        benchmark = (uint8_t)((benchmark + 1) % benchmarks);
    }
}
