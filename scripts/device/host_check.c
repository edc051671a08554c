/* The host build of an exported network: classifies the images of IMAGES
   (784 bytes each, in the IDX file's order) and prints one digit per line,
   for comparison with the devices. */
#include <stdio.h>

int quorbel_classify(const unsigned char pixels[784]);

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
    while (fread(image, 1, sizeof image, images) == sizeof image)
        printf("%d\n", quorbel_classify(image));
    return ferror(images) ? 1 : 0;
}
