// The sections around qlm_embed's generated assembly on PE/COFF: read-only data, then the
// code section named again, as this assembler keeps no section stack for ".previous".
#pragma once

#define QLM_EMBED_SECTION ".section .rdata,\"dr\"\n"
#define QLM_EMBED_SECTION_END ".text\n"
