#include "vantor/platform/shell.h"

#include <string>

#include <windows.h>
#include <shellapi.h>

#include "vantor/platform/wide_string.h"
#include "win32/wide.h"

namespace vantor::platform {

namespace {

Result<void> execute(const wchar_t* target) {
  if (!target || !*target) return fail(ErrorKind::InvalidArgument, 0, "empty target");
  // Values above 32 mean success; the others are the old error codes of WinExec.
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return fail(ErrorKind::Io, static_cast<std::uint64_t>(rc), "ShellExecuteW");
  return {};
}

}  // namespace

Result<void> shell_open(const std::filesystem::path& target) { return execute(target.c_str()); }

Result<void> shell_open_link(std::string_view url) {
  auto wide_url = to_wide_string(url);
  return execute(detail::wide(wide_url));
}

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders as well as files.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(ErrorKind::Io, GetLastError(), "CreateFileW");
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = 0;
  for (;;) {
    n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    // Too small a buffer: the answer is the size needed, with the closing NUL.
    if (n < buffer.size() || n == 0) break;
    buffer.resize(n);
  }
  DWORD error = GetLastError();
  CloseHandle(file);
  if (n == 0) return fail(ErrorKind::Io, error, "GetFinalPathNameByHandleW");
  buffer.resize(n);
  return std::filesystem::path(std::move(buffer));
}

}  // namespace vantor::platform
