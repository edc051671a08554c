/* Firmware for the simulated ATmega: the host program (avr_sim.c) writes each
   test image into `image` and reads the digit and the ten outputs back.

   At start the firmware tells the host where its buffers are (avr_host.h).
   Writing 0xFF to GPIOR0 asks for the next image; the host copies it into
   `image` during that write, or ends the simulation when none is left.
   Writing a digit to GPIOR0 hands over the prediction; `outputs` then holds
   the image's outputs. */
#include "avr_host.h"
#include "quorbel_network.h"

unsigned char image[784];
quorbel_output outputs[10];

int main(void)
{
    tell_host_the_buffers(image, outputs, sizeof outputs[0]);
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
