#pragma once
// JSON on one line in the shape {"a": 1, "b": [1, 2]}, with ", " and ": " between items.
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

namespace cli {

/// `j` as one line. Strings that are not valid UTF-8 get U+FFFD in place of the bad bytes.
inline std::string JsonLine(const nlohmann::ordered_json& j) {
  const auto scalar = [](const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  std::string out;
  if (j.is_object()) {
    out += "{";
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it != j.begin()) out += ", ";
      out += scalar(nlohmann::ordered_json(it.key())) + ": " + JsonLine(it.value());
    }
    return out + "}";
  }
  if (j.is_array()) {
    out += "[";
    for (size_t i = 0; i < j.size(); ++i) out += (i > 0 ? ", " : "") + JsonLine(j[i]);
    return out + "]";
  }
  return scalar(j);
}

/// A single-precision value as the double with the same shortest decimal text, so that JSON shows
/// 3999.9 for the float 3999.9f rather than all digits of its binary value.
inline double ShortestDouble(float v) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
  double d = v;
  std::from_chars(buffer, written.ptr, d);
  return d;
}

}  // namespace cli
