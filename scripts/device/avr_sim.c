/* Runs the ATmega firmware of avr_firmware.c in simavr on test images.

     avr-sim MCU FIRMWARE.elf IMAGES

   IMAGES holds images of 784 bytes each, in the IDX file's order. Prints one
   line per image, "DIGIT OUTPUTS CYCLES": the ten outputs as the hexadecimal
   digits of their bits, and the cycles from handing over the image to
   receiving the digit; then "stack BYTES", the deepest the stack went below
   the top of RAM: the RAM is filled with a pattern before the firmware starts,
   and the lowest byte above the static data that no longer holds it marks the
   stack's peak. Exit status 3 when the stack runs into the static data or out
   of the RAM (the build needs more RAM than the device has), 1 when the
   firmware crashes otherwise or an image takes more cycles than any build of
   the network could. */
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum { image_bytes = 784, ask_next = 0xFF, paint = 0xA5 };
/* GPIOR0 and GPIOR1 in data space, the same on the ATmega328P and ATmega2560. */
enum { gpior0 = 0x3E, gpior1 = 0x4A };
static const avr_cycle_count_t cycle_limit = 20000000000ull;

static struct {
    FILE *images;
    long next;
    uint16_t told[4]; /* image, outputs, bytes of one output, end of the static data */
    int told_bytes;
    avr_cycle_count_t started;
    int busy, finished, failed;
} run;

static void on_gpior1(avr_t *avr, avr_io_addr_t addr, uint8_t value, void *param)
{
    (void)param;
    avr->data[addr] = value;
    if (run.told_bytes < 8) {
        run.told[run.told_bytes / 2] |= (uint16_t)(value << (8 * (run.told_bytes % 2)));
        run.told_bytes++;
    }
}

static void on_gpior0(avr_t *avr, avr_io_addr_t addr, uint8_t value, void *param)
{
    (void)param;
    avr->data[addr] = value;
    if (value == ask_next) {
        if (run.told_bytes < 8 || run.told[0] + (unsigned)image_bytes > avr->ramend + 1u ||
            (run.told[2] != 4 && run.told[2] != 8) || run.told[1] + 10u * run.told[2] > avr->ramend + 1u) {
            fprintf(stderr, "avr-sim: the firmware did not say where its image buffer and outputs are\n");
            run.failed = 1;
            return;
        }
        size_t got = fread(avr->data + run.told[0], 1, image_bytes, run.images);
        if (got == 0 && feof(run.images)) {
            run.finished = 1;
            return;
        }
        if (got != image_bytes) {
            fprintf(stderr, "avr-sim: image %ld is cut short\n", run.next + 1);
            run.failed = 1;
            return;
        }
        run.next++;
        run.busy = 1;
        run.started = avr->cycle;
    } else if (run.busy) {
        const avr_cycle_count_t cycles = avr->cycle - run.started;
        printf("%u", value);
        for (int k = 0; k < 10; k++) {
            const uint8_t *bytes = avr->data + run.told[1] + k * run.told[2];
            printf(" ");
            for (int b = run.told[2] - 1; b >= 0; b--) /* the AVR is little-endian */
                printf("%02x", bytes[b]);
        }
        printf(" %llu\n", (unsigned long long)cycles);
        run.busy = 0;
    }
}

/* simavr's messages go to stderr, so that stdout holds only the results. */
static void log_to_stderr(avr_t *avr, const int level, const char *format, va_list arguments)
{
    if (!avr || level <= LOG_WARNING)
        vfprintf(stderr, format, arguments);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: avr-sim MCU FIRMWARE.elf IMAGES\n");
        return 2;
    }
    run.images = fopen(argv[3], "rb");
    if (!run.images) {
        perror(argv[3]);
        return 1;
    }
    avr_global_logger_set(log_to_stderr);
    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[2], &firmware) != 0) {
        fprintf(stderr, "avr-sim: cannot read %s\n", argv[2]);
        return 1;
    }
    avr_t *avr = avr_make_mcu_by_name(argv[1]);
    if (!avr) {
        fprintf(stderr, "avr-sim: simavr knows no %s\n", argv[1]);
        return 1;
    }
    avr_init(avr);
    avr->frequency = 16000000;
    avr_load_firmware(avr, &firmware);
    const unsigned ram_start = avr->ioend + 1;
    memset(avr->data + ram_start, paint, avr->ramend + 1 - ram_start);
    avr_register_io_write(avr, gpior0, on_gpior0, NULL);
    avr_register_io_write(avr, gpior1, on_gpior1, NULL);

    while (!run.finished && !run.failed) {
        int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            unsigned sp = avr->data[R_SPL] | (unsigned)avr->data[R_SPH] << 8;
            if (run.told_bytes == 8 && (sp < run.told[3] || sp > avr->ramend)) {
                fprintf(stderr, "avr-sim: the stack ran out of RAM at image %ld\n", run.next);
                return 3;
            }
            fprintf(stderr, "avr-sim: the firmware stopped (state %d) at image %ld\n", state, run.next);
            return 1;
        }
        if (run.busy && avr->cycle - run.started > cycle_limit) {
            fprintf(stderr, "avr-sim: image %ld runs beyond %llu cycles\n", run.next,
                    (unsigned long long)cycle_limit);
            return 1;
        }
    }
    if (run.failed)
        return 1;
    unsigned lowest = run.told[3];
    while (lowest <= avr->ramend && avr->data[lowest] == paint)
        lowest++;
    printf("stack %u\n", avr->ramend + 1 - lowest);
    if (lowest == run.told[3]) {
        fprintf(stderr, "avr-sim: the stack ran into the static data\n");
        return 3;
    }
    return 0;
}
