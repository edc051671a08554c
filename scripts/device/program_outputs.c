/* The program's outputs in the devices' form: reads the CSV that
   quorbel-run --predictions --outputs writes and prints, for each image, the
   digit of Algorithm-3 and its ten outputs as the hexadecimal digits of the
   bits of a float (BYTES 4) or a double (BYTES 8). An output that the type does
   not hold exactly is printed as "inexact", which matches no device's line.

     program-outputs BYTES < predictions.csv */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { most_fields = 64 };

/* Splits `line` at its commas, in place; returns the number of fields. */
static int split(char *line, char *fields[most_fields])
{
    int n = 0;
    line[strcspn(line, "\r\n")] = '\0';
    for (char *field = line; n < most_fields; field++) {
        fields[n++] = field;
        field = strchr(field, ',');
        if (!field)
            break;
        *field = '\0';
    }
    return n;
}

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "4") != 0 && strcmp(argv[1], "8") != 0)) {
        fprintf(stderr, "usage: program-outputs 4|8 < predictions.csv\n");
        return 2;
    }
    const int bytes = atoi(argv[1]);
    static char line[8192];
    char *fields[most_fields];
    int column[11]; /* the digit, then outputs 0 to 9 */
    for (int k = 0; k < 11; k++)
        column[k] = -1;
    if (!fgets(line, sizeof line, stdin)) {
        fprintf(stderr, "program-outputs: no header line\n");
        return 1;
    }
    const int names = split(line, fields);
    for (int f = 0; f < names; f++) {
        if (strcmp(fields[f], "Algorithm-3") == 0)
            column[0] = f;
        for (int k = 0; k < 10; k++) {
            char name[32];
            snprintf(name, sizeof name, "Algorithm-3 output %d", k);
            if (strcmp(fields[f], name) == 0)
                column[1 + k] = f;
        }
    }
    for (int k = 0; k < 11; k++)
        if (column[k] < 0) {
            fprintf(stderr, "program-outputs: the CSV has no Algorithm-3 outputs (quorbel-run --outputs)\n");
            return 1;
        }
    while (fgets(line, sizeof line, stdin)) {
        if (split(line, fields) != names) {
            fprintf(stderr, "program-outputs: a row of another length than the header\n");
            return 1;
        }
        printf("%s", fields[column[0]]);
        for (int k = 0; k < 10; k++) {
            char *end;
            const char *text = fields[column[1 + k]];
            const double value = strtod(text, &end);
            if (*text == '\0' || *end != '\0') {
                fprintf(stderr, "program-outputs: '%s' is not a number\n", text);
                return 1;
            }
            if (bytes == 4) {
                const float narrow = (float)value;
                uint32_t bits;
                memcpy(&bits, &narrow, 4);
                if ((double)narrow == value)
                    printf(" %08lx", (unsigned long)bits);
                else
                    printf(" inexact");
            } else {
                uint64_t bits;
                memcpy(&bits, &value, 8);
                printf(" %016llx", (unsigned long long)bits);
            }
        }
        printf("\n");
    }
    return ferror(stdin) ? 1 : 0;
}
