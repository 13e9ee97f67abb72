// The JSON value: construction, access, comparison. Reading is core/json_reader.cpp, writing
// core/json_writer.cpp.
#include "core/json.h"

#include <algorithm>

namespace darvia {

namespace {

Json::Object::const_iterator lowerBound(const Json::Object& o, std::string_view name) {
  return std::lower_bound(o.begin(), o.end(), name,
                          [](const Json::Member& m, std::string_view n) { return m.first < n; });
}

}  // namespace

// Sorts the members by name; of members with one name the last one stays. The sort is a stable
// merge sort written out, bottom up: std::stable_sort's instantiations for members would be 3.5 KB
// of the executable.
void Json::settle(Object& o) {
  const std::size_t n = o.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    Json::Object merged;
    merged.reserve(n);
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid;
      while (a < mid && b < hi) merged.push_back(std::move(o[b].first < o[a].first ? o[b++] : o[a++]));
      while (a < mid) merged.push_back(std::move(o[a++]));
      while (b < hi) merged.push_back(std::move(o[b++]));
    }
    o.swap(merged);
  }
  Json::Object kept;
  kept.reserve(o.size());
  for (std::size_t i = 0; i < o.size(); ++i) {
    if (i + 1 < o.size() && o[i + 1].first == o[i].first) continue;
    kept.push_back(std::move(o[i]));
  }
  o = std::move(kept);
}

Json::~Json() {
  // The elements of nested arrays and objects are taken apart here, one level at a time, so that
  // destroying a deeply nested value does not recurse.
  if (!is_array() && !is_object()) return;
  if (size() == 0) return;
  std::vector<Json> pending;
  const auto takeChildren = [&pending](Json& j) {
    if (j.is_array()) {
      for (Json& e : std::get<Array>(j.v_)) pending.push_back(std::move(e));
      std::get<Array>(j.v_).clear();
    } else if (j.is_object()) {
      for (Member& m : std::get<Object>(j.v_)) pending.push_back(std::move(m.second));
      std::get<Object>(j.v_).clear();
    }
  };
  takeChildren(*this);
  while (!pending.empty()) {
    Json last = std::move(pending.back());
    pending.pop_back();
    takeChildren(last);
  }
}

Json::Json(const std::map<std::string, std::string>& members) {
  Object o;
  o.reserve(members.size());
  for (const auto& [name, value] : members) o.emplace_back(name, Json(value));
  v_ = std::move(o);  // a map is sorted already
}

Json::Json(std::initializer_list<Json> items) {
  const bool isObject = std::all_of(items.begin(), items.end(), [](const Json& e) {
    return e.is_array() && e.size() == 2 && e[0].is_string();
  });
  if (isObject) {
    Object o;
    for (const Json& e : items) o.emplace_back(e[0].get_ref<const std::string&>(), e[1]);
    settle(o);
    v_ = std::move(o);
  } else {
    v_ = Array(items);
  }
}

Json Json::array(std::initializer_list<Json> items) {
  Json j;
  j.v_ = Array(items);
  return j;
}

Json Json::object() {
  Json j;
  j.v_ = Object();
  return j;
}

const char* Json::type_name() const {
  switch (v_.index()) {
    case kNull:
      return "null";
    case kBool:
      return "boolean";
    case kString:
      return "string";
    case kArray:
      return "array";
    case kObject:
      return "object";
    case kDiscarded:
      return "discarded";
    default:
      return "number";
  }
}

double Json::asDouble() const {
  switch (v_.index()) {
    case kInt:
      return static_cast<double>(std::get<std::int64_t>(v_));
    case kUint:
      return static_cast<double>(std::get<std::uint64_t>(v_));
    case kDouble:
      return std::get<double>(v_);
    default:
      return 0;
  }
}

std::size_t Json::size() const {
  if (is_array()) return std::get<Array>(v_).size();
  if (is_object()) return std::get<Object>(v_).size();
  return 0;
}

Json& Json::operator[](std::string_view name) {
  if (is_null()) v_ = Object();
  Object& o = std::get<Object>(v_);
  auto at = o.begin() + (lowerBound(o, name) - o.cbegin());
  if (at == o.end() || at->first != name) at = o.emplace(at, std::string(name), Json());
  return at->second;
}

const Json& Json::operator[](std::string_view name) const {
  static const Json none;
  const Json* found = find(name);
  return found ? *found : none;
}

const Json* Json::find(std::string_view name) const {
  if (!is_object()) return nullptr;
  const Object& o = std::get<Object>(v_);
  const auto at = lowerBound(o, name);
  return at != o.end() && at->first == name ? &at->second : nullptr;
}

void Json::push_back(Json item) {
  if (is_null()) v_ = Array();
  std::get<Array>(v_).push_back(std::move(item));
}

bool operator==(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float()) return a.asDouble() == b.asDouble();
    if (a.is_number_unsigned() != b.is_number_unsigned()) {
      const Json& s = a.is_number_unsigned() ? b : a;  // the signed one
      const Json& u = a.is_number_unsigned() ? a : b;
      const std::int64_t n = std::get<std::int64_t>(s.v_);
      return n >= 0 && static_cast<std::uint64_t>(n) == std::get<std::uint64_t>(u.v_);
    }
  }
  return a.v_ == b.v_;
}

}  // namespace darvia
