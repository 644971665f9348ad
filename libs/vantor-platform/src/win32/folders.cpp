#include "vantor/platform/folders.h"

#include <optional>
#include <string>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace vantor::platform {

namespace {

// One known folder; the buffer the shell hands out is freed whether the lookup succeeded or not.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR buffer = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &buffer);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && buffer) out = std::filesystem::path(buffer);
  CoTaskMemFree(buffer);
  return out;
}

}  // namespace

Result<std::filesystem::path> roaming_app_data_dir() {
  // Both folders are looked up, always; a profile that lacks either is treated as having none.
  auto local = known_folder(FOLDERID_LocalAppData);
  auto roaming = known_folder(FOLDERID_RoamingAppData);
  if (!local || !roaming) return fail(ErrorKind::Unavailable, 0, "FOLDERID_LocalAppData, FOLDERID_RoamingAppData");
  return std::move(*roaming);
}

Result<std::filesystem::path> executable_path() {
  // GetModuleFileNameW truncates silently (returning the buffer's size): grow until it fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(ErrorKind::Io, GetLastError(), "GetModuleFileNameW");
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(std::move(buffer));
    }
    if (buffer.size() >= 65536) return fail(ErrorKind::TooLarge, buffer.size(), "GetModuleFileNameW");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vantor::platform
