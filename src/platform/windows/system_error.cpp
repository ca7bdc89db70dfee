#include "system_error.h"

#include <winsock2.h>

namespace qlm::platform::windows {

std::error_code error_from(DWORD code) {
    auto generic = [](std::errc e) { return std::make_error_code(e); };
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_ENVVAR_NOT_FOUND: return generic(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return generic(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return generic(std::errc::device_or_resource_busy);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return generic(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return generic(std::errc::no_space_on_device);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return generic(std::errc::not_enough_memory);
    case ERROR_INVALID_HANDLE: return generic(std::errc::bad_file_descriptor);
    case ERROR_DIRECTORY: return generic(std::errc::not_a_directory);
    case ERROR_NOT_SAME_DEVICE: return generic(std::errc::cross_device_link);
    case ERROR_DIR_NOT_EMPTY: return generic(std::errc::directory_not_empty);
    case ERROR_FILENAME_EXCED_RANGE: return generic(std::errc::filename_too_long);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return generic(std::errc::invalid_argument);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return generic(std::errc::broken_pipe);
    case ERROR_CANT_RESOLVE_FILENAME: return generic(std::errc::too_many_symbolic_link_levels);
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return generic(std::errc::executable_format_error);
    case ERROR_FILE_TOO_LARGE: return generic(std::errc::file_too_large);
    case ERROR_TIMEOUT:
    case WAIT_TIMEOUT: return generic(std::errc::timed_out);
    default: return {static_cast<int>(code), std::system_category()};
    }
}

std::error_code last_error() { return error_from(GetLastError()); }

std::error_code socket_error_from(int code) {
    auto generic = [](std::errc e) { return std::make_error_code(e); };
    switch (code) {
    case WSAETIMEDOUT: return generic(std::errc::timed_out);
    case WSAEWOULDBLOCK: return generic(std::errc::operation_would_block);
    case WSAECONNRESET: return generic(std::errc::connection_reset);
    case WSAECONNABORTED: return generic(std::errc::connection_aborted);
    case WSAEADDRINUSE: return generic(std::errc::address_in_use);
    case WSAEACCES: return generic(std::errc::permission_denied);
    case WSAENOTSOCK: return generic(std::errc::not_a_socket);
    case WSAEINVAL: return generic(std::errc::invalid_argument);
    case WSAENOBUFS: return generic(std::errc::no_buffer_space);
    case WSAEMFILE: return generic(std::errc::too_many_files_open);
    case WSAESHUTDOWN:
    case WSAENOTCONN: return generic(std::errc::not_connected);
    default: return {code, std::system_category()};
    }
}

std::error_code last_socket_error() { return socket_error_from(WSAGetLastError()); }

}  // namespace qlm::platform::windows
