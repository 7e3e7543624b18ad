// SPDX-License-Identifier: MIT
/*
 * dir80: the version of the module this header belongs to. Macros only, so
 * that the module's entry points stay the six of dir80.h. The major version
 * changes when the entry points do; libdir80.so.MAJOR is its file name.
 */
#ifndef DIR80_VERSION_H
#define DIR80_VERSION_H

#define DIR80_VERSION_MAJOR 1
#define DIR80_VERSION_MINOR 0
#define DIR80_VERSION_PATCH 0
#define DIR80_VERSION_STRING "1.0.0"

#endif
