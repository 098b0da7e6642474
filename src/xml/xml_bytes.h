// XmlBytes: the bytes of a node's name or text, either a view of memory that outlives the
// node (the buffer of the parse that made it, or the node's other text form) or a heap
// copy of its own. A parse makes views only, so that it copies no names or values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gw::xml {

// Twelve bytes, aligned to four, so that a node's three texts and two lists pack tightly:
// a large document has many nodes, and their size decides how much memory a parse touches.
#pragma pack(push, 4)

class XmlBytes {
 public:
  XmlBytes() = default;
  ~XmlBytes() { Release(); }
  XmlBytes(const XmlBytes&) = delete;
  XmlBytes& operator=(const XmlBytes&) = delete;

  // The longest text a node holds; longer ones are refused as out of memory.
  static constexpr std::size_t kMaxSize = (std::size_t{1} << 31) - 1;

  std::string_view View() const { return {data_, size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // Views `bytes` (at most kMaxSize of them), which must outlive this object or the next
  // change of it.
  void Refer(std::string_view bytes) noexcept {
    Release();
    data_ = bytes.data();
    size_ = static_cast<std::uint32_t>(bytes.size());
  }
  // Copies `bytes` (which may lie in this object); throws std::bad_alloc, also when the
  // result would be longer than kMaxSize.
  void Assign(std::string_view bytes);
  // Copies the present bytes followed by `bytes`; throws std::bad_alloc as Assign does.
  void Append(std::string_view bytes);
  void Clear() noexcept { Refer({}); }
  void Swap(XmlBytes& other) noexcept;

 private:
  void Release() noexcept {
    if (owned_) FreeOwned();
  }
  void FreeOwned() noexcept;
  void Replace(char* owned, std::size_t size) noexcept;

  const char* data_ = "";
  std::uint32_t size_ : 31 = 0;
  std::uint32_t owned_ : 1 = 0;
};
#pragma pack(pop)

}  // namespace gw::xml
