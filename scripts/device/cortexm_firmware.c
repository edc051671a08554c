/* Firmware for the Cortex-M boards that qemu emulates (lm3s6965evb with a
   Cortex-M3, netduinoplus2 with a Cortex-M4F). Through semihosting it reads
   the test images from images.bin in qemu's working folder (784 bytes each,
   in the IDX file's order) and writes one digit per line to predictions.txt,
   then "stack BYTES": the deepest the stack went, found from the pattern that
   the start-up code paints below it. */
#include <stdint.h>

int quorbel_classify(const unsigned char pixels[784]);

enum { image_bytes = 784, stack_paint = 0xA5 };
enum { sys_open = 0x01, sys_close = 0x02, sys_write = 0x05, sys_read = 0x06, sys_flen = 0x0C, sys_exit = 0x18 };
enum { mode_read_binary = 1, mode_write = 4 };
enum { exit_ok = 0x20026, exit_error = 0x20023 };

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

static int decimal(uint32_t value, char *text) /* digits and a newline, returns the length */
{
    char reversed[10];
    int n = 0, length = 0;
    do {
        reversed[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        text[length++] = reversed[--n];
    text[length++] = '\n';
    return length;
}

static unsigned char image[image_bytes];

int main(void)
{
    int images = open_file("images.bin", 10, mode_read_binary);
    int predictions = open_file("predictions.txt", 15, mode_write);
    const uint32_t length_block[1] = {(uint32_t)images};
    int count = semihost(sys_flen, length_block) / image_bytes;
    for (int n = 0; n < count; n++) {
        const uint32_t read_block[3] = {(uint32_t)images, (uint32_t)(uintptr_t)image, image_bytes};
        if (semihost(sys_read, read_block) != 0)
            stop(exit_error);
        char line[2] = {(char)('0' + quorbel_classify(image)), '\n'};
        write_text(predictions, line, 2);
    }
    const uint8_t *lowest = &_ebss;
    while (lowest < &_estack && *lowest == stack_paint)
        lowest++;
    char line[16] = "stack ";
    write_text(predictions, line, 6 + decimal((uint32_t)(&_estack - lowest), line + 6));
    const uint32_t close_block[1] = {(uint32_t)predictions};
    semihost(sys_close, close_block);
    stop(exit_ok);
    return 0;
}
