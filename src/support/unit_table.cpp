// Units are kept in a map by number; closing a unit saves its writer, and a
// unit asked for in the wrong direction is the program's own fault.
#include "support/unit_table.h"

#include "platform/stop.h"

namespace quintrel {

bool UnitTable::name_open(const std::string& name) const {
  for (const auto& [lu, u] : units_) {
    if (u.name == name) return true;
  }
  return false;
}

void UnitTable::attach(int lu, const std::string& name, std::unique_ptr<TextReader> reader,
                       std::unique_ptr<TextWriter> writer) {
  units_[lu] = Unit{name, std::move(reader), std::move(writer)};
}

UnitTable::Unit& UnitTable::unit(int lu, const char* use) {
  auto it = units_.find(lu);
  if (it == units_.end()) {
    stop_run("Internal error: unit " + std::to_string(lu) + " is not open for " + use);
  }
  return it->second;
}

TextReader& UnitTable::reader(int lu) {
  Unit& u = unit(lu, "reading");
  if (!u.reader)
    stop_run("Internal error: unit " + std::to_string(lu) + " is not open for reading");
  return *u.reader;
}

TextWriter& UnitTable::writer(int lu) {
  Unit& u = unit(lu, "writing");
  if (!u.writer)
    stop_run("Internal error: unit " + std::to_string(lu) + " is not open for writing");
  return *u.writer;
}

std::unique_ptr<TextWriter> UnitTable::take_writer(int lu) {
  writer(lu);  // a unit open for writing, or the run ends
  auto it = units_.find(lu);
  std::unique_ptr<TextWriter> w = std::move(it->second.writer);
  units_.erase(it);
  return w;
}

void UnitTable::close(int lu) {
  auto it = units_.find(lu);
  if (it == units_.end()) return;
  Unit u = std::move(it->second);
  units_.erase(it);
  if (u.writer) u.writer->close();
}

void UnitTable::close_all() {
  while (!units_.empty()) close(units_.begin()->first);
}

}  // namespace quintrel
