/* The firmware's side of avr_sim.c's protocol at start: GPIOR1 carries four
   16-bit values to the host, the image buffer, the outputs, the bytes of one
   output, and the end of the static data (where the stack may grow down to). */
#include <avr/io.h>
#include <stdint.h>

extern char __heap_start; /* first byte after .data and .bss */

static void tell_host(uint16_t value)
{
    GPIOR1 = (uint8_t)value;
    GPIOR1 = (uint8_t)(value >> 8);
}

static void tell_host_the_buffers(const void *image, const void *outputs, uint16_t output_bytes)
{
    tell_host((uint16_t)image);
    tell_host((uint16_t)outputs);
    tell_host(output_bytes);
    tell_host((uint16_t)&__heap_start);
}
