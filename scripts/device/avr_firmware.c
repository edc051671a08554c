/* Firmware for the simulated ATmega: the host program (avr_sim.c) writes each
   test image into `image` and reads the digit and the ten outputs back.

   GPIOR1 carries four 16-bit values to the host at start: the image buffer, the
   outputs, the bytes of one output, and the end of the static data (where the
   stack may grow down to).
   Writing 0xFF to GPIOR0 asks for the next image; the host copies it into
   `image` during that write, or ends the simulation when none is left.
   Writing a digit to GPIOR0 hands over the prediction; `outputs` then holds
   the image's outputs. */
#include <avr/io.h>
#include <stdint.h>

#include "quorbel_network.h"

unsigned char image[784];
quorbel_output outputs[10];
extern char __heap_start; /* first byte after .data and .bss */

static void tell_host(uint16_t value)
{
    GPIOR1 = (uint8_t)value;
    GPIOR1 = (uint8_t)(value >> 8);
}

int main(void)
{
    tell_host((uint16_t)image);
    tell_host((uint16_t)outputs);
    tell_host(sizeof outputs[0]);
    tell_host((uint16_t)&__heap_start);
    for (;;) {
        GPIOR0 = 0xFF;
        /* The host has changed `image` behind the compiler's back, and reads
           `outputs` behind it. */
        __asm__ __volatile__("" ::: "memory");
        uint8_t digit = (uint8_t)quorbel_outputs(image, outputs);
        __asm__ __volatile__("" ::: "memory");
        GPIOR0 = digit;
    }
}
