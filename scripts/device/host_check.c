/* The host build of an exported network: classifies the images of IMAGES
   (784 bytes each, in the IDX file's order) and prints one line per image, the
   digit and the ten outputs, each as the hexadecimal digits of its bits (the
   form every device prints, for comparison bit for bit). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "quorbel_network.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: host-check IMAGES\n");
        return 2;
    }
    FILE *images = fopen(argv[1], "rb");
    if (!images) {
        perror(argv[1]);
        return 1;
    }
    unsigned char image[784];
    quorbel_output outputs[10];
    while (fread(image, 1, sizeof image, images) == sizeof image) {
        printf("%d", quorbel_outputs(image, outputs));
        for (int k = 0; k < 10; k++) {
            if (sizeof outputs[k] == 4) {
                uint32_t bits;
                memcpy(&bits, &outputs[k], 4);
                printf(" %08lx", (unsigned long)bits);
            } else {
                uint64_t bits;
                memcpy(&bits, &outputs[k], 8);
                printf(" %016llx", (unsigned long long)bits);
            }
        }
        printf("\n");
    }
    return ferror(images) ? 1 : 0;
}
