// The workbook library, loaded when a run first writes a workbook: most runs
// write none, and loading it (with the libraries it needs in turn) at every
// start would cost every run memory and time for nothing.
#pragma once

#include <xlsxwriter.h>

#include <string>

namespace quintrel {

/// The library's functions the workbook uses, taken from the loaded library.
class XlsxLibrary {
 public:
  /// Loads the library; on failure `ok()` is false and `error()` tells why.
  XlsxLibrary();
  ~XlsxLibrary();
  XlsxLibrary(const XlsxLibrary&) = delete;
  XlsxLibrary& operator=(const XlsxLibrary&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::lxw_workbook_free) lxw_workbook_free = nullptr;
  decltype(&::format_set_num_format) format_set_num_format = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
  decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
  decltype(&::lxw_strerror) lxw_strerror = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace quintrel
