/* STM32F405 (Cortex-M4F) of the Netduino Plus 2: flash at 0x08000000, RAM at
   0x20000000. The chip has 1 MB of flash and 128 KB of RAM (its 64 KB of
   core-coupled RAM stay unused); the regions below are larger so that a build
   too big for the chip still links and can be measured (the device check
   compares its size with the chip). The stack starts at the top of the RAM. */
MEMORY
{
    FLASH (rx)  : ORIGIN = 0x08000000, LENGTH = 16M
    RAM   (rwx) : ORIGIN = 0x20000000, LENGTH = 16M
}
_estack = 0x20000000 + 128K;
ENTRY(Reset_Handler)

SECTIONS
{
    .text :
    {
        KEEP(*(.isr_vector))
        *(.text*)
        *(.rodata*)
        . = ALIGN(4);
    } > FLASH
    .ARM.exidx : { *(.ARM.exidx*) } > FLASH
    _sidata = LOADADDR(.data);
    .data :
    {
        _sdata = .;
        *(.data*)
        . = ALIGN(4);
        _edata = .;
    } > RAM AT > FLASH
    .bss (NOLOAD) :
    {
        _sbss = .;
        *(.bss*)
        *(COMMON)
        . = ALIGN(4);
        _ebss = .;
    } > RAM
}
