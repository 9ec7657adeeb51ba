#pragma once

#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
#else
#include <variant>
#endif

namespace zorvik {

// A value or the error that prevented it. The core returns this instead of throwing; an error
// is returned as `Unexpected(error)`.
#if defined(__cpp_lib_expected)

template <typename T, typename E>
using Expected = std::expected<T, E>;

template <typename E>
constexpr std::unexpected<std::decay_t<E>> Unexpected(E&& error) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

#else

// Clang 14, which the sanitizer and fuzz builds use, cannot compile the standard library's
// <expected>. This is the part of its interface that the code uses, with the same meaning.
template <typename E>
struct UnexpectedError {
  E error;
};

template <typename E>
constexpr UnexpectedError<std::decay_t<E>> Unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <typename T, typename E>
class Expected {
 public:
  template <typename U = T>
  requires std::is_constructible_v<T, U&&> Expected(
      U&& value)  // NOLINT: implicit, as std::expected's
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <typename G>
  Expected(UnexpectedError<G> error)  // NOLINT: implicit, as std::expected's
      : state_(std::in_place_index<1>, std::move(error.error)) {}

  [[nodiscard]] bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

 private:
  std::variant<T, E> state_;
};

#endif

}  // namespace zorvik
