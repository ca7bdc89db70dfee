// Counted in the system's handle table: GetProcessHandleCount gives 0 under Wine.
#include "platform/open_handles.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace qlm::testing {

namespace {

// SystemHandleInformation's rows (the class and its layout are not in the SDK's headers).
struct HandleEntry {
    USHORT process_id;
    USHORT creator_back_trace_index;
    UCHAR object_type;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ULONG granted_access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);

}  // namespace

std::ptrdiff_t open_handles() {
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        NTSTATUS status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                                   static_cast<ULONG>(buffer.size()), &needed);
        if (status == static_cast<NTSTATUS>(0xC0000004L) && buffer.size() < (1u << 28)) {  // too small
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) return -1;
        break;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    auto self = static_cast<USHORT>(GetCurrentProcessId());
    std::ptrdiff_t count = 0;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].process_id == self) ++count;
    return count;
}

}  // namespace qlm::testing
