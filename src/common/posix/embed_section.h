// The sections around qlm_embed's generated assembly on ELF: read-only data, then back to
// whatever section came before.
#pragma once

#define QLM_EMBED_SECTION ".section .rodata\n"
#define QLM_EMBED_SECTION_END ".previous\n"
