#pragma once
// A JSON value, read from and written to text: what the page's calls carry (arguments, answers)
// and what GitHub's release answer holds. Small on purpose: values, a strict reader that never
// throws, and a writer.
//
// Numbers keep their kind as JSON text gives it: a whole number ≥ 0 is unsigned, a negative whole
// number signed, anything with a fraction or an exponent a double. Object members are kept sorted
// by name, one per name (a repeated name keeps its last value).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace darvia {

class Json {
 public:
  using Array = std::vector<Json>;
  using Member = std::pair<std::string, Json>;
  using Object = std::vector<Member>;  // sorted by name, names unique

  Json() = default;  // null
  Json(const Json&) = default;
  Json(Json&&) noexcept = default;
  Json& operator=(const Json&) = default;
  Json& operator=(Json&&) noexcept = default;
  ~Json();
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>) Json(T n) {
    if constexpr (std::is_signed_v<T>) {
      v_ = static_cast<std::int64_t>(n);
    } else {
      v_ = static_cast<std::uint64_t>(n);
    }
  }
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(const std::map<std::string, std::string>& members);
  // A list of two-element lists that each start with a text is an object; anything else an array.
  Json(std::initializer_list<Json> items);

  static Json array(std::initializer_list<Json> items = {});
  static Json object();
  // The value the text holds, or a discarded value when it is not exactly one JSON value (with
  // optional white space around it) or is not valid UTF-8. Any depth of nesting is read (without
  // recursion), and a value of any depth is destroyed without recursion; copying, comparing and
  // writing recurse, so a caller that takes text from elsewhere limits its depth first or moves.
  static Json parse(std::string_view text);
  static Json parse(std::string_view text, std::nullptr_t, bool /*allow_exceptions*/) { return parse(text); }

  bool is_null() const { return v_.index() == kNull; }
  bool is_discarded() const { return v_.index() == kDiscarded; }
  bool is_boolean() const { return v_.index() == kBool; }
  bool is_number() const { return is_number_integer() || is_number_float(); }
  bool is_number_integer() const { return v_.index() == kInt || v_.index() == kUint; }
  bool is_number_unsigned() const { return v_.index() == kUint; }
  bool is_number_float() const { return v_.index() == kDouble; }
  bool is_string() const { return v_.index() == kString; }
  bool is_array() const { return v_.index() == kArray; }
  bool is_object() const { return v_.index() == kObject; }
  const char* type_name() const;

  // The value as T (bool, a text, a number type, a map of texts); T's zero value when the kind does
  // not fit.
  template <class T>
  T get() const {
    if constexpr (std::same_as<T, bool>) {
      return is_boolean() && std::get<bool>(v_);
    } else if constexpr (std::same_as<T, std::string>) {
      return is_string() ? std::get<std::string>(v_) : std::string();
    } else if constexpr (std::same_as<T, std::map<std::string, std::string>>) {
      T texts;  // the members that are texts
      if (is_object()) {
        for (const auto& [name, value] : members()) {
          if (value.is_string()) texts.emplace(name, std::get<std::string>(value.v_));
        }
      }
      return texts;
    } else if constexpr (std::floating_point<T>) {
      return static_cast<T>(asDouble());
    } else {
      static_assert(std::integral<T>);
      if (v_.index() == kInt) return static_cast<T>(std::get<std::int64_t>(v_));
      if (v_.index() == kUint) return static_cast<T>(std::get<std::uint64_t>(v_));
      if (v_.index() == kDouble) return static_cast<T>(std::get<double>(v_));
      return T{};
    }
  }
  template <class T>
  requires std::same_as<T, const std::string&>
  const std::string& get_ref() const { return std::get<std::string>(v_); }

  // The object's member as T, or `fallback` when there is no such member or it is null.
  template <class T>
  T value(std::string_view name, T fallback) const {
    const Json* member = find(name);
    return member && !member->is_null() ? member->get<T>() : fallback;
  }
  std::string value(std::string_view name, const char* fallback) const {
    return value<std::string>(name, fallback);
  }

  // Elements of an array, members of an object; 0 for anything else.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The array's element (the array must be that long).
  const Json& operator[](std::size_t i) const { return std::get<Array>(v_)[i]; }
  Json& operator[](std::size_t i) { return std::get<Array>(v_)[i]; }
  // The object's member, added as null when missing; a null value becomes an object first.
  Json& operator[](std::string_view name);
  // The object's member; null when missing or when this is not an object.
  const Json& operator[](std::string_view name) const;
  // The object's member, or end() (nullptr) when missing or when this is not an object.
  const Json* find(std::string_view name) const;
  Json* find(std::string_view name) { return const_cast<Json*>(std::as_const(*this).find(name)); }
  const Json* end() const { return nullptr; }
  // Appends to an array (a null value becomes an array first).
  void push_back(Json item);
  const Array& elements() const { return std::get<Array>(v_); }
  const Object& members() const { return std::get<Object>(v_); }

  // Compact JSON text. With ensureAscii every character past ASCII is written as \uXXXX. Bytes that
  // are not valid UTF-8 in a text become U+FFFD.
  std::string dump(bool ensureAscii = false) const;

  // Numbers compare by value whatever their kind; objects by their members.
  friend bool operator==(const Json& a, const Json& b);

 private:
  struct Discarded {
    bool operator==(const Discarded&) const = default;
  };
  enum Kind : std::size_t { kNull, kBool, kInt, kUint, kDouble, kString, kArray, kObject, kDiscarded };
  double asDouble() const;
  // Sorts the members by name; of members with one name the last one stays.
  static void settle(Object& o);
  friend class JsonReader;

  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object,
               Discarded>
      v_{nullptr};
};

}  // namespace darvia
