#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zorvik {

// A read-only array that is either a vector of its own or a view into memory that `keeper`
// keeps alive, such as a mapped file. Copies share the items.
template <typename T>
class SharedArray {
 public:
  SharedArray() = default;
  template <typename Allocator>
  explicit SharedArray(std::vector<T, Allocator> items) {
    auto owned = std::make_shared<const std::vector<T, Allocator>>(std::move(items));
    items_ = std::span<const T>(*owned);
    keeper_ = std::move(owned);
  }
  SharedArray(std::span<const T> items, std::shared_ptr<const void> keeper)
      : items_(items), keeper_(std::move(keeper)) {}

  [[nodiscard]] std::size_t size() const { return items_.size(); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  [[nodiscard]] const T* data() const { return items_.data(); }
  [[nodiscard]] const T* begin() const { return items_.data(); }
  [[nodiscard]] const T* end() const { return items_.data() + items_.size(); }
  [[nodiscard]] const T& front() const { return items_.front(); }
  [[nodiscard]] const T& back() const { return items_.back(); }
  const T& operator[](std::size_t i) const { return items_[i]; }
  [[nodiscard]] std::span<const T> span() const { return items_; }

 private:
  std::span<const T> items_;
  std::shared_ptr<const void> keeper_;
};

}  // namespace zorvik
