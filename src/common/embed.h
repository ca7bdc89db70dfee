// Bytes linked into the executable at build time (qlm_embed in cmake/QlmModule.cmake).
#pragma once

#include <cstddef>
#include <span>

// Declares qlm_embed_<symbol>_begin/_end, placed by the generated assembly.
#define QLM_EMBEDDED_DECLARE(symbol)                          \
    extern "C" const unsigned char qlm_embed_##symbol##_begin[]; \
    extern "C" const unsigned char qlm_embed_##symbol##_end[]

// The embedded bytes of `symbol` as a span; use after QLM_EMBEDDED_DECLARE at file scope.
#define QLM_EMBEDDED(symbol)                                                        \
    std::span<const unsigned char>(qlm_embed_##symbol##_begin,                      \
                                   static_cast<std::size_t>(qlm_embed_##symbol##_end - \
                                                            qlm_embed_##symbol##_begin))
