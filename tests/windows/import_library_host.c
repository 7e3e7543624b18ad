// SPDX-License-Identifier: MIT
// A Windows host written in C against dir80.h and linked against the import
// library libdir80.dll.a at build time, as a host's own build would: the
// entry points are called by their plain names, not looked up. It also reads
// dir80.dll's version resource.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "dir80.h"
#include "dir80_version.h"

static uint8_t memory[65536];

static int DIR80_CALLBACK read_mem(uint32_t address, uint8_t *value) {
    *value = memory[address & 0xffff];
    return 1;
}

static int DIR80_CALLBACK get_symbol(uint32_t address, char *name, int32_t *offset) {
    if (address != 0x8000) return 0;
    strcpy(name, "buffer");
    *offset = 0;
    return 1;
}

static int failures = 0;

static void expect_text(const char *what, const char *actual, const char *expected) {
    if (strcmp(actual, expected) == 0) return;
    printf("%s: \"%s\", expected \"%s\"\n", what, actual, expected);
    failures++;
}

static void check_entry_points(void) {
    static const char *const expected[] = {"@210080   ld      hl,0x8000{buffer}",
                                           "@c30040   jp      0x4000"};
    int32_t reserved = 0, length = 0, target = -1;
    char line[512];
    const char *message = NULL;
    memcpy(memory + 0x4000, "\x21\x00\x80\xc3\x00\x40", 6);

    if (!vodis_init(read_mem, get_symbol, &reserved)) {
        puts("vodis_init failed");
        failures++;
        return;
    }
    uint32_t pc = 0x4000;
    for (int i = 0; i < 2; i++, pc += (uint32_t)length) {
        if (!vodis_disassemble(pc, &length, line)) {
            printf("vodis_disassemble(0x%04x) failed\n", (unsigned)pc);
            failures++;
            return;
        }
        expect_text("line", line, expected[i]);
    }
    if (!vodis_ref_code(0x4003, &target) || target != 0x4000) {
        printf("vodis_ref_code(0x4003) gave 0x%04x\n", (unsigned)target);
        failures++;
    }
    if (!vodis_ref_data(0x4000, &target) || target != 0x8000) {
        printf("vodis_ref_data(0x4000) gave 0x%04x\n", (unsigned)target);
        failures++;
    }
    if (!vodis_options("noop", &message)) {
        printf("vodis_options(\"noop\") refused: %s\n", message ? message : "");
        failures++;
    }
    if (vodis_disassemble(0x4003, &length, line)) expect_text("line without bytes", line,
                                                              "jp      0x4000");
    vodis_term();
}

static void check_version_resource(void) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(GetModuleHandleA("dir80.dll"), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        puts("dir80.dll is not loaded");
        failures++;
        return;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    static char info[16384];
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(path, 0, size, info)) {
        puts("dir80.dll has no version resource");
        failures++;
        return;
    }
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixed_size = 0;
    if (!VerQueryValueA(info, "\\", (void **)&fixed, &fixed_size) || !fixed) {
        puts("dir80.dll's version resource has no fixed part");
        failures++;
        return;
    }
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", (unsigned)HIWORD(fixed->dwFileVersionMS),
             (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
             (unsigned)LOWORD(fixed->dwFileVersionLS));
    expect_text("file version", numbers, PROJECT_VERSION ".0");
    snprintf(numbers, sizeof numbers, "%u.%u.%u.%u",
             (unsigned)HIWORD(fixed->dwProductVersionMS),
             (unsigned)LOWORD(fixed->dwProductVersionMS),
             (unsigned)HIWORD(fixed->dwProductVersionLS),
             (unsigned)LOWORD(fixed->dwProductVersionLS));
    expect_text("product version", numbers, PROJECT_VERSION ".0");
    for (int i = 0; i < 2; i++) {
        const char *name = i == 0 ? "\\StringFileInfo\\040904b0\\FileVersion"
                                  : "\\StringFileInfo\\040904b0\\ProductVersion";
        char *text = NULL;
        UINT text_size = 0;
        if (!VerQueryValueA(info, name, (void **)&text, &text_size) || !text) {
            printf("no %s in the version resource\n", name);
            failures++;
            continue;
        }
        expect_text(name, text, PROJECT_VERSION);
    }
    expect_text("DIR80_VERSION_STRING", DIR80_VERSION_STRING, PROJECT_VERSION);
}

int main(void) {
    check_entry_points();
    check_version_resource();
    if (failures == 0) puts("import library host: entry points and version resource as expected");
    return failures == 0 ? 0 : 1;
}
