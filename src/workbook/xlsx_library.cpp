// The library is opened by the name its version gives it, as the program's
// own build found it; every function must be there, or none is used.
#include "workbook/xlsx_library.h"

#include <dlfcn.h>

namespace quintrel {

namespace {

// Sets `f` only when the library has the function; otherwise `error` names the one it lacks and
// `f` is left as it was.
template <typename F>
bool take(void* handle, const char* name, F& f, std::string& error) {
  void* p = dlsym(handle, name);
  if (!p) {
    error = std::string("the workbook library lacks ") + name;
    return false;
  }
  f = reinterpret_cast<F>(p);
  return true;
}

}  // namespace

XlsxLibrary::XlsxLibrary() {
  // RTLD_NOW binds every symbol at once, so an unmet dependency fails here and not in the middle
  // of a workbook.
  void* h = dlopen("libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror may give null, from which no std::string can be made.
    const char* why = dlerror();
    error_ = why ? why : "the workbook library could not be loaded";
    return;
  }
  // The chain stops at the first function not found, so `error_` names that one.
  bool all = take(h, "workbook_new_opt", workbook_new_opt, error_) &&
             take(h, "workbook_add_worksheet", workbook_add_worksheet, error_) &&
             take(h, "workbook_add_format", workbook_add_format, error_) &&
             take(h, "workbook_close", workbook_close, error_) &&
             take(h, "lxw_workbook_free", lxw_workbook_free, error_) &&
             take(h, "format_set_num_format", format_set_num_format, error_) &&
             take(h, "worksheet_write_string", worksheet_write_string, error_) &&
             take(h, "worksheet_write_number", worksheet_write_number, error_) &&
             take(h, "worksheet_freeze_panes", worksheet_freeze_panes, error_) &&
             take(h, "worksheet_set_column", worksheet_set_column, error_) &&
             take(h, "lxw_strerror", lxw_strerror, error_);
  // `handle_` stays null, so `ok()` is false; it must be asked before any call through the
  // pointers.
  if (!all) {
    dlclose(h);
    return;
  }
  handle_ = h;
}

XlsxLibrary::~XlsxLibrary() {
  if (handle_) dlclose(handle_);
}

}  // namespace quintrel
