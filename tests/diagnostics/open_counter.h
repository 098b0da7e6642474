// Counts the files opened whose path holds a given text, through each system's call table
// (linux/ and windows/ implement it), for the scope of the object; the opens go ahead.
#pragma once

#include <memory>
#include <string>

namespace gw::diagnostics {

class OpenCounter {
 public:
  explicit OpenCounter(std::string pathPart);
  ~OpenCounter();
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  int Count() const;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

}  // namespace gw::diagnostics
