// A flag raised for the time of one call, a stop passing through included: what a
// piece of the run checks to tell a call it made itself from one it is asked for.
#pragma once

namespace quintrel {

class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = was_; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace quintrel
