/* Runs an Arduino sketch's firmware in simavr and copies what it writes on the
   serial port (UART0, the Uno's and the Mega's Serial) to stdout.

     avr-serial MCU FIRMWARE.elf LAST_TEXT SECONDS STATIC_BYTES

   It stops after the first line that contains LAST_TEXT, with status 0, and
   fails (status 1) when the firmware stops or crashes first, or when SECONDS
   of the device's time (at 16 MHz) pass without that line. Then it prints on
   stderr "stack BYTES", the deepest the stack went below the top of RAM: the
   RAM is painted before the firmware starts, and the lowest byte above the
   STATIC_BYTES of data and bss that lost its paint marks the stack's peak. */
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { paint = 0xA5 };

static struct {
    const char *last_text;
    char line[256];
    size_t length;
    int done;
} out;

static void on_byte(struct avr_irq_t *irq, uint32_t value, void *param)
{
    (void)irq;
    (void)param;
    char c = (char)value;
    putchar(c);
    if (c == '\n') {
        out.line[out.length] = '\0';
        if (strstr(out.line, out.last_text))
            out.done = 1;
        out.length = 0;
    } else if (out.length + 1 < sizeof out.line) {
        out.line[out.length++] = c;
    }
}

/* simavr's own messages go to stderr, so that stdout holds the serial port's alone. */
static void log_to_stderr(avr_t *avr, const int level, const char *format, va_list arguments)
{
    if (!avr || level <= LOG_WARNING)
        vfprintf(stderr, format, arguments);
}

int main(int argc, char **argv)
{
    if (argc != 6 || atof(argv[4]) <= 0 || atoi(argv[5]) < 0) {
        fprintf(stderr, "usage: avr-serial MCU FIRMWARE.elf LAST_TEXT SECONDS STATIC_BYTES\n");
        return 2;
    }
    out.last_text = argv[3];
    avr_global_logger_set(log_to_stderr);
    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[2], &firmware) != 0) {
        fprintf(stderr, "avr-serial: cannot read %s\n", argv[2]);
        return 1;
    }
    avr_t *avr = avr_make_mcu_by_name(argv[1]);
    if (!avr) {
        fprintf(stderr, "avr-serial: simavr knows no %s\n", argv[1]);
        return 1;
    }
    avr_init(avr);
    avr->frequency = 16000000;
    avr_load_firmware(avr, &firmware);
    const avr_cycle_count_t limit = (avr_cycle_count_t)(atof(argv[4]) * avr->frequency);
    const unsigned ram_start = avr->ioend + 1, static_end = ram_start + (unsigned)atoi(argv[5]);
    if (static_end > avr->ramend) {
        fprintf(stderr, "avr-serial: %s bytes of static data do not fit the RAM\n", argv[5]);
        return 1;
    }
    memset(avr->data + ram_start, paint, avr->ramend + 1 - ram_start);

    /* Neither simavr's console copy of the port nor its pause while the
       firmware waits for input: the bytes come here, as fast as simulated. */
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(uint32_t)(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), on_byte, NULL);

    while (!out.done) {
        int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            fflush(stdout);
            fprintf(stderr, "avr-serial: the firmware stopped (state %d) after %.3f s\n", state,
                    (double)avr->cycle / avr->frequency);
            return 1;
        }
        if (avr->cycle > limit) {
            fflush(stdout);
            fprintf(stderr, "avr-serial: no line with \"%s\" within %s s\n", out.last_text, argv[4]);
            return 1;
        }
    }
    unsigned lowest = static_end;
    while (lowest <= avr->ramend && avr->data[lowest] == paint)
        lowest++;
    fprintf(stderr, "stack %u\n", avr->ramend + 1 - lowest);
    return 0;
}
