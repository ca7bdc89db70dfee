// Coverage for libFuzzer from GCC's instrumentation. GCC calls __sanitizer_cov_trace_pc at
// the start of every basic block; libFuzzer wants inline 8-bit counters with a PC table.
// Each (previous block, this block) pair gets its own counter the first time it is seen,
// so the counters are exact edges rather than blocks folded onto each other by address.
// Not instrumented itself, and single-threaded like the parsers it watches.
#include <stddef.h>
#include <stdint.h>

#define SLOTS (1u << 16)
#define MAX_PROBES 64u

static uint8_t counters[SLOTS];
static uintptr_t pc_table[2 * SLOTS];  // (pc, flags) pairs, as the compiler's pc-table gives them
static uintptr_t edge_keys[SLOTS];
static uintptr_t previous_pc;

void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
void __sanitizer_cov_pcs_init(const uintptr_t* start, const uintptr_t* stop);

__attribute__((constructor)) static void register_counters(void) {
    __sanitizer_cov_8bit_counters_init(counters, counters + SLOTS);
    __sanitizer_cov_pcs_init(pc_table, pc_table + 2 * SLOTS);
}

__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc(void) {
    uintptr_t pc = (uintptr_t)__builtin_return_address(0);
    // Never 0, so that 0 can mark an empty slot.
    uintptr_t key = ((previous_pc << 1) ^ pc) | 1u;
    previous_pc = pc;
    uint32_t slot = (uint32_t)((key * 0x9E3779B97F4A7C15ull) >> 48);
    for (uint32_t probe = 0; probe < MAX_PROBES; ++probe, slot = (slot + 1) & (SLOTS - 1)) {
        if (edge_keys[slot] == key) {
            counters[slot]++;
            return;
        }
        if (edge_keys[slot] == 0) {
            edge_keys[slot] = key;
            pc_table[2 * slot] = pc;
            counters[slot]++;
            return;
        }
    }
    // A crowded table folds the rest onto one counter rather than losing the run.
    counters[slot]++;
}

// GCC also traces floating-point comparisons, which libFuzzer has no use for.
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float a, float b) {
    (void)a;
    (void)b;
}
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double a, double b) {
    (void)a;
    (void)b;
}
