/* Firmware for the Cortex-M boards that qemu emulates (lm3s6965evb with a
   Cortex-M3, netduinoplus2 with a Cortex-M4F). Through semihosting it reads
   the test images from images.bin in qemu's working folder (784 bytes each,
   in the IDX file's order) and writes to predictions.txt:
     "ticks-per-2000 N": SysTick's ticks while 2000 instructions run, measured
       on a loop of known length;
     a line per image, "DIGIT OUTPUTS TICKS": the ten outputs as the
       hexadecimal digits of their bits, and SysTick's ticks over the call;
     "stack BYTES": the deepest the stack went, found from the pattern that
       the start-up code paints below it.
   Under qemu -icount the virtual clock advances by a fixed time per
   instruction, so the ticks give the instructions exactly (with a time per
   instruction several ticks long). */
#include <stdint.h>
#include <string.h>

#include "quorbel_network.h"

enum { image_bytes = 784, stack_paint = 0xA5 };
enum { sys_open = 0x01, sys_close = 0x02, sys_write = 0x05, sys_read = 0x06, sys_flen = 0x0C, sys_exit = 0x18 };
enum { mode_read_binary = 1, mode_write = 4 };
enum { exit_ok = 0x20026, exit_error = 0x20023 };

#define SYST_CSR (*(volatile uint32_t *)0xE000E010)
#define SYST_RVR (*(volatile uint32_t *)0xE000E014)
#define SYST_CVR (*(volatile uint32_t *)0xE000E018)

extern uint8_t _ebss, _estack;

static int semihost(int operation, const void *argument)
{
    register int r0 __asm__("r0") = operation;
    register const void *r1 __asm__("r1") = argument;
    __asm__ __volatile__("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

static void stop(int reason)
{
    semihost(sys_exit, (const void *)(uintptr_t)reason);
    for (;;) {
    }
}

static int open_file(const char *name, int length, int mode)
{
    const uint32_t block[3] = {(uint32_t)(uintptr_t)name, (uint32_t)mode, (uint32_t)length};
    int handle = semihost(sys_open, block);
    if (handle < 0)
        stop(exit_error);
    return handle;
}

static void write_text(int handle, const char *text, int length)
{
    const uint32_t block[3] = {(uint32_t)handle, (uint32_t)(uintptr_t)text, (uint32_t)length};
    if (semihost(sys_write, block) != 0)
        stop(exit_error);
}

static int decimal(uint64_t value, char *text) /* the digits, returns their count */
{
    char reversed[20];
    int n = 0, length = 0;
    do {
        reversed[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        text[length++] = reversed[--n];
    return length;
}

static int hex(const void *value, int bytes, char *text) /* little-endian bytes, highest first */
{
    static const char digits[] = "0123456789abcdef";
    const uint8_t *b = value;
    int length = 0;
    for (int k = bytes - 1; k >= 0; k--) {
        text[length++] = digits[b[k] >> 4];
        text[length++] = digits[b[k] & 15];
    }
    return length;
}

/* SysTick counts down from 2^24 - 1 at the core clock; each wrap adds 2^24. */
static volatile uint32_t wraps;
void SysTick_Handler(void) { wraps++; }

static uint64_t ticks(void)
{
    uint32_t w, value;
    do {
        w = wraps;
        value = SYST_CVR;
    } while (w != wraps);
    return ((uint64_t)w << 24) + (0xFFFFFFu - value);
}

static void start_ticks(void)
{
    SYST_RVR = 0xFFFFFF;
    SYST_CVR = 0;
    SYST_CSR = 7; /* the core clock, the interrupt, enabled */
}

/* The ticks of `n` turns of a two-instruction loop, with a fixed overhead. */
static uint64_t loop_ticks(uint32_t n)
{
    const uint64_t before = ticks();
    __asm__ __volatile__("1: subs %0, %0, #1\n\tbne 1b" : "+r"(n) : : "cc");
    return ticks() - before;
}

static unsigned char image[image_bytes];

int main(void)
{
    start_ticks();
    int images = open_file("images.bin", 10, mode_read_binary);
    int predictions = open_file("predictions.txt", 15, mode_write);
    char line[16 + 10 * 17 + 24];
    int length;
    /* The overhead cancels: 1000 more turns are 2000 more instructions. */
    loop_ticks(1000);
    const uint64_t calibration = loop_ticks(2000) - loop_ticks(1000);
    memcpy(line, "ticks-per-2000 ", 15);
    length = 15 + decimal(calibration, line + 15);
    line[length++] = '\n';
    write_text(predictions, line, length);

    const uint32_t length_block[1] = {(uint32_t)images};
    int count = semihost(sys_flen, length_block) / image_bytes;
    quorbel_output outputs[10];
    for (int n = 0; n < count; n++) {
        const uint32_t read_block[3] = {(uint32_t)images, (uint32_t)(uintptr_t)image, image_bytes};
        if (semihost(sys_read, read_block) != 0)
            stop(exit_error);
        const uint64_t before = ticks();
        const int digit = quorbel_outputs(image, outputs);
        const uint64_t spent = ticks() - before;
        length = 0;
        line[length++] = (char)('0' + digit);
        for (int k = 0; k < 10; k++) {
            line[length++] = ' ';
            length += hex(&outputs[k], sizeof outputs[k], line + length);
        }
        line[length++] = ' ';
        length += decimal(spent, line + length);
        line[length++] = '\n';
        write_text(predictions, line, length);
    }
    const uint8_t *lowest = &_ebss;
    while (lowest < &_estack && *lowest == stack_paint)
        lowest++;
    memcpy(line, "stack ", 6);
    length = 6 + decimal((uint32_t)(&_estack - lowest), line + 6);
    line[length++] = '\n';
    write_text(predictions, line, length);
    const uint32_t close_block[1] = {(uint32_t)predictions};
    semihost(sys_close, close_block);
    stop(exit_ok);
    return 0;
}
