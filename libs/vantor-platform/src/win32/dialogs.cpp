/*
 * Shows Win32 message boxes and file and folder pickers. run_open_dialog sets up a COM apartment
 * on the calling thread and creates the common open dialog. It then merges options, lets a
 * caller's lambda add a start folder or filters, and shows the dialog modal to the owner,
 * returning the chosen file-system path or nothing. show_message_box tries a task dialog and falls
 * back to MessageBoxW.
 */
#include "vantor/platform/dialogs.h"

#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shobjidl.h>

#include "vantor/platform/wide_string.h"
#include "win32/owner.h"
#include "win32/wide.h"

namespace vantor::platform {

namespace {

// This thread's single-threaded COM apartment, released when the dialog is done.
struct ComApartment {
  // hr is set when the object is built. On failure, such as a thread already in a multithreaded
  // apartment, the destructor skips CoUninitialize.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// Releases a COM interface when it goes.
template <class T>
struct ComRef {
  // Filled through &p by CoCreateInstance, GetResult and similar calls.
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// Runs a file-open dialog that `setup` prepares; the chosen item's file-system path.
template <class Setup>
std::optional<std::filesystem::path> run_open_dialog(const std::string& title, const ui::NativeHandle& owner,
                                                     FILEOPENDIALOGOPTIONS options, Setup setup) {
  ComApartment apartment;
  // S_FALSE (already initialised) passes this check, and its CoUninitialize is still owed.
  if (FAILED(apartment.hr)) return std::nullopt;
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog.p))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS current = 0;
  // Existing options are kept. FOS_FORCEFILESYSTEM restricts choices to items that have a
  // SIGDN_FILESYSPATH name.
  if (FAILED(dialog->GetOptions(&current)) || FAILED(dialog->SetOptions(current | options | FOS_FORCEFILESYSTEM)))
    return std::nullopt;
  auto wide_title = to_wide_string(title);
  dialog->SetTitle(detail::wide(wide_title));
  setup(*dialog.p);
  if (FAILED(dialog->Show(detail::owner_window(owner)))) return std::nullopt;  // cancelled too
  ComRef<IShellItem> item;
  if (FAILED(dialog->GetResult(&item.p))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::filesystem::path out(path);
  // The path is copied into out before the shell's buffer is freed.
  CoTaskMemFree(path);
  return out;
}

}  // namespace

void show_message_box(const MessageBoxRequest& request) {
  auto title = to_wide_string(request.title);
  auto text = to_wide_string(request.text);
  // Null when the handle is not a Win32 one, and then both dialogs have no parent.
  HWND owner = detail::owner_window(request.owner);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = detail::wide(title);
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = detail::wide(text);
  // The task dialog needs version 6 of the common controls; without it the plain message box
  // shows the same text.
  if (FAILED(TaskDialogIndirect(&config, nullptr, nullptr, nullptr)))
    MessageBoxW(owner, detail::wide(text), detail::wide(title), MB_OK | MB_ICONWARNING);
}

std::optional<std::filesystem::path> pick_folder(const FolderPickerRequest& request) {
  return run_open_dialog(request.title, request.owner, FOS_PICKFOLDERS, [&](IFileOpenDialog& dialog) {
    if (request.start_folder.empty()) return;
    ComRef<IShellItem> folder;
    // A start folder that cannot be opened is left out.
    if (SUCCEEDED(SHCreateItemFromParsingName(request.start_folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder.p))))
      dialog.SetFolder(folder.p);
  });
}

std::optional<std::filesystem::path> pick_file(const FilePickerRequest& request) {
  // Names and joined patterns ("*.csv;*.dat") outlive the call that takes pointers to them.
  std::vector<std::vector<char16_t>> names, patterns;
  for (const auto& filter : request.filters) {
    std::string joined;
    // For the extensions {"a", "tar.gz"} this builds "*.a;*.tar.gz".
    for (const auto& extension : filter.extensions) joined += (joined.empty() ? "*." : ";*.") + extension;
    names.push_back(to_wide_string(filter.name));
    patterns.push_back(to_wide_string(joined));
  }
  // With no filters, a single "All Files" entry matching "*.*" is offered.
  if (request.filters.empty()) {
    names.push_back(to_wide_string("All Files"));
    patterns.push_back(to_wide_string("*.*"));
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  // specs point into names and patterns, which must not be resized until the dialog is done.
  for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({detail::wide(names[i]), detail::wide(patterns[i])});
  std::vector<char16_t> default_extension;
  // The first extension of the first filter, for example "csv", becomes the default extension.
  if (!request.filters.empty() && !request.filters.front().extensions.empty())
    default_extension = to_wide_string(request.filters.front().extensions.front());
  return run_open_dialog(request.title, request.owner, FOS_FILEMUSTEXIST, [&](IFileOpenDialog& dialog) {
    dialog.SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    if (!default_extension.empty()) dialog.SetDefaultExtension(detail::wide(default_extension));
  });
}

// The pickers here run in-process, so there are no child processes to end.
void end_dialog_processes() {}

}  // namespace vantor::platform
