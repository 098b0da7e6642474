// XmlBytes: views and owned heap copies of node names and texts.
#include "xml/xml_bytes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace gw::xml {

namespace {

// The limit matches the 31-bit size field; a larger request fails with the same std::bad_alloc as
// a failed malloc.
char* AllocateCopy(std::size_t size) {
  if (size > XmlBytes::kMaxSize) throw std::bad_alloc();
  auto* memory = static_cast<char*>(std::malloc(size));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void XmlBytes::FreeOwned() noexcept {
  std::free(const_cast<char*>(data_));
  owned_ = 0;
}

// The old bytes are freed only here, after the caller has finished copying, so Assign and Append
// can read from this object's own bytes.
void XmlBytes::Replace(char* owned, std::size_t size) noexcept {
  Release();
  data_ = owned;
  size_ = static_cast<std::uint32_t>(size);
  owned_ = 1;
}

void XmlBytes::Assign(std::string_view bytes) {
  if (bytes.empty()) {
    Clear();
    return;
  }
  char* copy = AllocateCopy(bytes.size());
  std::memcpy(copy, bytes.data(), bytes.size());
  Replace(copy, bytes.size());
}

void XmlBytes::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  // Checking the new part alone first keeps the sum within 2^32 - 2; AllocateCopy then refuses any
  // total above kMaxSize, for example 2^31 - 10 plus 20, and the object stays unchanged.
  if (bytes.size() > XmlBytes::kMaxSize) throw std::bad_alloc();
  char* joined = AllocateCopy(size_ + bytes.size());
  if (size_ != 0) std::memcpy(joined, data_, size_);  // an empty text may have no bytes at all
  std::memcpy(joined + size_, bytes.data(), bytes.size());
  Replace(joined, size_ + bytes.size());
}

// The fields are swapped one by one because bit-fields cannot be bound to references; ownership
// travels with the pointer.
void XmlBytes::Swap(XmlBytes& other) noexcept {
  const char* data = data_;
  data_ = other.data_;
  other.data_ = data;
  const std::uint32_t size = size_;
  const std::uint32_t owned = owned_;
  size_ = other.size_;
  owned_ = other.owned_;
  other.size_ = size;
  other.owned_ = owned;
}

}  // namespace gw::xml
