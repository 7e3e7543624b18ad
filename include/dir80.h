// SPDX-License-Identifier: MIT
/*
 * dir80: a Z80 disassembler module.
 *
 * The host holds the target's 64 KiB memory image and its symbols; the module
 * reads bytes and asks for names through the two callbacks below, one call at
 * a time. Usage:
 *
 *   vodis_init(read_mem, get_symbol, &reserved);
 *   vodis_options("nosym", &message);            (optional, at any time)
 *   vodis_disassemble(address, &length, line);    (once per instruction)
 *   vodis_ref_code(address, &target);             (where control goes)
 *   vodis_ref_data(address, &value);              (what a pair load loads)
 *
 * Every entry point returns 1 for success and 0 for failure; none throws.
 * Calls must not overlap, and a callback must not call back into the module.
 * Addresses are 16-bit; entry points ignore the high bits of their argument.
 */
#ifndef DIR80_H
#define DIR80_H

#include <stdint.h>

/* The entry points use the Windows API convention on 32-bit Windows (the
 * called side removes the arguments), which gives them the decorated export
 * names _vodis_init@12 and so on; the callbacks are plain C functions. */
#if defined(_WIN32) && !defined(_WIN64)
#define DIR80_CALL __stdcall
#define DIR80_CALLBACK __cdecl
#else
#define DIR80_CALL
#define DIR80_CALLBACK
#endif

/* Only the module's own build exports; hosts see plain declarations. On
 * Windows a module definition file names the exports. */
#if defined(DIR80_BUILDING_MODULE) && !defined(_WIN32)
#define DIR80_EXPORT __attribute__((visibility("default")))
#else
#define DIR80_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Memory callback. Store the byte at `address` (always below 65536) through
 * `value` and return nonzero, or return 0 if the address cannot be read. The
 * module may read an address more than once per instruction; reads must have
 * no effect on the target.
 */
typedef int(DIR80_CALLBACK *dir80_read_mem)(uint32_t address, uint8_t *value);

/*
 * Symbol callback. For a symbol covering `address`, write its NUL-terminated
 * name (at most 198 characters) into `name`, the signed distance of `address`
 * from the symbol into `offset` (0 when the symbol is at the address itself)
 * and return nonzero; return 0 when there is none. `offset` is not preset.
 * Names beginning with "$" are treated as no symbol. Longer names are cut to
 * 198 characters.
 */
typedef int(DIR80_CALLBACK *dir80_get_symbol)(uint32_t address, char *name,
                                              int32_t *offset);

/*
 * Starts a session: stores the callbacks (replacing earlier ones) and makes a
 * fresh decoder. `reserved` must be valid and is left unchanged. Option flags
 * set earlier keep their values. A null callback reads as "refuse every
 * address" or "no symbols". Returns 1.
 */
DIR80_EXPORT int DIR80_CALL vodis_init(dir80_read_mem read_mem,
                                       dir80_get_symbol get_symbol,
                                       int32_t *reserved);

/*
 * Renders the instruction at `address` into `text` as one NUL-terminated line
 * and stores its length in bytes (1 or more, counting prefixes and in-line
 * parameters) in `*length`. `text` must hold 512 characters. Returns 0 when
 * the host refused a byte of the instruction, or before any vodis_init; then
 * `*length` is untouched and `text` undefined.
 */
DIR80_EXPORT int DIR80_CALL vodis_disassemble(uint32_t address,
                                              int32_t *length, char *text);

/*
 * The address a jump, call, relative jump, djnz or restart at `address`
 * transfers control to (for conditional forms, when the condition holds).
 * Returns 1 and stores it (0 to 65535) in `*target`, or returns 0, leaving
 * `*target` untouched, when there is none or a read was refused.
 */
DIR80_EXPORT int DIR80_CALL vodis_ref_code(uint32_t address, int32_t *target);

/*
 * The 16-bit value that a register-pair load at `address` loads: its
 * immediate operand, or the word it fetches from memory. Returns 1 and stores
 * it in `*value`, or returns 0, leaving `*value` untouched.
 */
DIR80_EXPORT int DIR80_CALL vodis_ref_data(uint32_t address, int32_t *value);

/*
 * Applies an option text: words separated by commas and blanks, each one of
 * sym, nosym, op, noop, ill, noill, mtx, nomtx (case-sensitive). Returns 1
 * when all words were applied; otherwise applies the words before the first
 * unknown one, stores a pointer to a constant message in `*message` and
 * returns 0. May be called before vodis_init. Defaults: sym, op, ill, nomtx.
 */
DIR80_EXPORT int DIR80_CALL vodis_options(const char *text,
                                          const char **message);

/* Has no effect; the session goes on working. */
DIR80_EXPORT void DIR80_CALL vodis_term(void);

#ifdef __cplusplus
}
#endif

#endif
