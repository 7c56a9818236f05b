// Terminals as a test wants them, in place of the system's answers.
#pragma once

#include "platform/console.h"

namespace quintrel::testing {

class FixedTerminals final : public Terminals {
 public:
  FixedTerminals(bool input, bool error) : input_(input), error_(error) {}
  bool input() const override { return input_; }
  bool error() const override { return error_; }

 private:
  bool input_, error_;
};

}  // namespace quintrel::testing
