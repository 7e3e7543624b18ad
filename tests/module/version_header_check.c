// SPDX-License-Identifier: MIT
// dir80_version.h agrees with the version the project is built as, number by
// number and as a string.
#include <stdio.h>
#include <string.h>

#include "dir80_version.h"

int main(void) {
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%d.%d.%d", DIR80_VERSION_MAJOR, DIR80_VERSION_MINOR,
             DIR80_VERSION_PATCH);
    int status = 0;
    if (strcmp(numbers, PROJECT_VERSION) != 0) {
        printf("dir80_version.h numbers %s, project version %s\n", numbers, PROJECT_VERSION);
        status = 1;
    }
    if (strcmp(DIR80_VERSION_STRING, PROJECT_VERSION) != 0) {
        printf("DIR80_VERSION_STRING %s, project version %s\n", DIR80_VERSION_STRING,
               PROJECT_VERSION);
        status = 1;
    }
    if (status == 0) printf("dir80_version.h: %s\n", DIR80_VERSION_STRING);
    return status;
}
