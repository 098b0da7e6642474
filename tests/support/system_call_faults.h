// Makes a chosen call of the platform layer's system-call table fail: the Nth file write,
// rename, socket send or receive, optionally on one descriptor or one thread only,
// optionally after a short first part (a disk that fills half-way through a write).
//
// The replacement entry is put in the table when the object is made and taken out when it
// goes: make it before any other thread of the test uses the layer (a scripted server's
// thread, say), as the table itself is not locked. What it counts and when it fails are
// atomic, so Arm may be called while other threads use the layer. One object per kind of
// call at a time.
#pragma once

#include <cerrno>

namespace test_support {

enum class FaultyCall { FileWrite, Rename, Send, Receive };

struct Fault {
  int nth = 0;              // the call that fails, counted from 1 since Arm; 0: none fails
  int error = EIO;          // its errno
  bool halfFirst = false;   // a write or send passes half its bytes; the call after it fails
  bool fromThenOn = false;  // every later call fails too
  int descriptor = -1;      // only calls on this descriptor count; -1: every call
  bool armingThreadOnly = false;  // only calls of the thread that armed it count
};

class SystemCallFaults {
 public:
  explicit SystemCallFaults(FaultyCall call, Fault fault = {});
  ~SystemCallFaults();
  SystemCallFaults(const SystemCallFaults&) = delete;
  SystemCallFaults& operator=(const SystemCallFaults&) = delete;

  // Starts counting again with `fault`.
  void Arm(Fault fault);
  // The calls counted since Arm.
  int Calls() const;

 private:
  FaultyCall call_;
};

}  // namespace test_support
