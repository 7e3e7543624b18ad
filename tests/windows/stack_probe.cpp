// SPDX-License-Identifier: MIT
#include "windows/stack_probe.h"

// Written in assembly because the compiler, which knows each callee's
// convention from its type, would otherwise hide a mismatch. The stack
// pointer before the pushes is kept in edi, which every convention on
// 32-bit Windows preserves, and is restored whatever the callee removed.
asm(R"(
    .text
    .globl _stack_probe_call
_stack_probe_call:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
    movl  %esp, %edi
1:  testl %ecx, %ecx
    jz    2f
    decl  %ecx
    pushl (%esi,%ecx,4)
    jmp   1b
2:  call  *8(%ebp)
    movl  20(%ebp), %ecx
    movl  %eax, (%ecx)
    movl  %esp, %eax
    subl  %edi, %eax
    movl  16(%ebp), %ecx
    leal  (%eax,%ecx,4), %eax
    movl  %edi, %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");
