/* Firmware for the simulated ATmega: the host program (avr_sim.c) writes each
   test image into `image` and reads the digit back.

   GPIOR1 carries two 16-bit addresses to the host at start: the image buffer
   and the end of the static data (where the stack may grow down to).
   Writing 0xFF to GPIOR0 asks for the next image; the host copies it into
   `image` during that write, or ends the simulation when none is left.
   Writing a digit to GPIOR0 hands over the prediction. */
#include <avr/io.h>
#include <stdint.h>

int quorbel_classify(const unsigned char pixels[784]);

unsigned char image[784];
extern char __heap_start; /* first byte after .data and .bss */

static void tell_host(uint16_t value)
{
    GPIOR1 = (uint8_t)value;
    GPIOR1 = (uint8_t)(value >> 8);
}

int main(void)
{
    tell_host((uint16_t)image);
    tell_host((uint16_t)&__heap_start);
    for (;;) {
        GPIOR0 = 0xFF;
        /* The host has changed `image` behind the compiler's back. */
        __asm__ __volatile__("" ::: "memory");
        uint8_t digit = (uint8_t)quorbel_classify(image);
        GPIOR0 = digit;
    }
}
