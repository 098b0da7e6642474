// XmlBytes: views and owned heap copies of node names and texts.
#include "xml/xml_bytes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace gw::xml {

namespace {

char* AllocateCopy(std::size_t size) {
  if (size > XmlBytes::kMaxSize) throw std::bad_alloc();
  auto* memory = static_cast<char*>(std::malloc(size));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void XmlBytes::FreeOwned() noexcept {
  std::free(const_cast<char*>(data_));
  sizeAndOwned_ &= ~kOwned;
}

void XmlBytes::Replace(char* owned, std::size_t size) noexcept {
  Release();
  data_ = owned;
  sizeAndOwned_ = static_cast<std::uint32_t>(size) | kOwned;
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
  if (bytes.size() > XmlBytes::kMaxSize) throw std::bad_alloc();
  const std::size_t size = this->size();
  char* joined = AllocateCopy(size + bytes.size());
  if (size != 0) std::memcpy(joined, data_, size);  // an empty text may have no bytes at all
  std::memcpy(joined + size, bytes.data(), bytes.size());
  Replace(joined, size + bytes.size());
}

void XmlBytes::Swap(XmlBytes& other) noexcept {
  const char* data = data_;
  data_ = other.data_;
  other.data_ = data;
  const std::uint32_t sizeAndOwned = sizeAndOwned_;
  sizeAndOwned_ = other.sizeAndOwned_;
  other.sizeAndOwned_ = sizeAndOwned;
}

}  // namespace gw::xml
