// Date and time of day, behind an interface so tests can fix them.
#pragma once

namespace quintrel {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
};

/// Local time of the machine.
class SystemClock : public Clock {
 public:
  DateTime now() override;
};

/// Always the same moment.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime t) : t_(t) {}
  DateTime now() override { return t_; }

 private:
  DateTime t_;
};

}  // namespace quintrel
