// Moves (renames) of files whose name ends in a given text refused by the system, through
// each system's call table (linux/ and windows/ implement it), for the scope of the object;
// other moves go ahead. The refusal is a denied access (EACCES).
#pragma once

#include <memory>
#include <string>

namespace gw::enrol {

class RefusedMoves {
 public:
  explicit RefusedMoves(std::string fromSuffix);
  ~RefusedMoves();
  RefusedMoves(const RefusedMoves&) = delete;
  RefusedMoves& operator=(const RefusedMoves&) = delete;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

}  // namespace gw::enrol
