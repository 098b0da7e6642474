// XmlBytes: the bytes of a node's name or text, either a view of memory that outlives the
// node (the buffer of the parse that made it, or the node's other text form) or a heap
// copy of its own. A parse makes views only, so that it copies no names or values.
#pragma once

#include <cstddef>
#include <string_view>

class XmlBytes {
 public:
  XmlBytes() = default;
  ~XmlBytes() { Release(); }
  XmlBytes(const XmlBytes&) = delete;
  XmlBytes& operator=(const XmlBytes&) = delete;

  std::string_view View() const { return {data_, size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // Views `bytes`, which must outlive this object or the next change of it.
  void Refer(std::string_view bytes) noexcept {
    Release();
    data_ = bytes.data();
    size_ = bytes.size();
  }
  // Copies `bytes` (which may lie in this object); throws std::bad_alloc.
  void Assign(std::string_view bytes);
  // Copies the present bytes followed by `bytes`; throws std::bad_alloc.
  void Append(std::string_view bytes);
  void Clear() noexcept { Refer({}); }
  void Swap(XmlBytes& other) noexcept;

 private:
  void Release() noexcept {
    if (owned_) FreeOwned();
  }
  void FreeOwned() noexcept;
  void Replace(char* owned, std::size_t size) noexcept;

  // Sixteen bytes: a large document has three of these in each of its many nodes.
  const char* data_ = "";
  std::size_t size_ : 63 = 0;
  std::size_t owned_ : 1 = 0;
};
