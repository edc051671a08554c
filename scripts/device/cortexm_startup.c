/* Start-up for the Cortex-M3 and M4F: the vector table, copying .data,
   clearing .bss and painting the free RAM below the stack so that the firmware
   can tell how deep the stack went. Any fault ends the run with an error under
   qemu. */
#include <stdint.h>

int main(void);

extern uint32_t _sidata, _sdata, _edata, _sbss, _ebss;
extern uint8_t _estack;

static void semihost_exit_error(void)
{
    register int r0 __asm__("r0") = 0x18;
    register int r1 __asm__("r1") = 0x20023;
    __asm__ __volatile__("bkpt 0xAB" : : "r"(r0), "r"(r1) : "memory");
    for (;;) {
    }
}

void Fault_Handler(void) { semihost_exit_error(); }
/* The firmware's own, when it counts SysTick's wraps. */
void SysTick_Handler(void) __attribute__((weak, alias("Fault_Handler")));

void Reset_Handler(void)
{
#if defined(__ARM_FP)
    /* Give the FPU full access (CPACR, coprocessors 10 and 11) before any
       floating-point instruction runs. */
    *(volatile uint32_t *)0xE000ED88 |= 0xFu << 20;
    __asm__ __volatile__("dsb\n\tisb" ::: "memory");
#endif
    const uint32_t *from = &_sidata;
    for (uint32_t *to = &_sdata; to < &_edata;)
        *to++ = *from++;
    for (uint32_t *to = &_sbss; to < &_ebss;)
        *to++ = 0;
    uint8_t *sp;
    __asm__ __volatile__("mov %0, sp" : "=r"(sp));
    /* Leave this function's own frame alone. */
    for (volatile uint8_t *p = (uint8_t *)&_ebss; p < sp - 64; p++)
        *p = 0xA5;
    main();
    semihost_exit_error();
}

__attribute__((section(".isr_vector"), used)) static void (*const vectors[16])(void) = {
    (void (*)(void))(uintptr_t)&_estack, Reset_Handler, Fault_Handler, Fault_Handler,
    Fault_Handler, Fault_Handler, Fault_Handler, 0, 0, 0, 0, Fault_Handler, Fault_Handler, 0,
    Fault_Handler, SysTick_Handler,
};
