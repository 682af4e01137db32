// One header field: name, value and the charset of the value's non-ASCII
// words (empty: the environment's default). A value type, copied freely.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mime {

class CMimeField {
 public:
  CMimeField() = default;
  CMimeField(std::string_view name, std::string_view value, std::string_view charset = {})
      : name_(name), value_(value), charset_(charset) {}

  const std::string& GetName() const { return name_; }
  const std::string& GetValue() const { return value_; }
  const std::string& GetCharset() const { return charset_; }
  void SetName(std::string_view name) { name_.assign(name); }
  void SetValue(std::string_view value) { value_.assign(value); }
  void SetCharset(std::string_view charset) { charset_.assign(charset); }

  // The value of the parameter `name` (RFC 2045 section 5.1, compared
  // without case) without surrounding double quotes; empty when absent.
  std::string GetParameter(std::string_view name) const;
  // The same, as a view into the value (valid until the value changes).
  std::string_view ParameterView(std::string_view name) const;
  // Sets the parameter `name` to `value`. The value is put in double quotes
  // (no opening quote when it starts with one; no closing quote when it is
  // at least 2 long and ends with one). An existing parameter of that name
  // has only its value text (quoted string or token) replaced; otherwise
  // "; " name "=" quoted value is appended to the field value.
  // Note the order of the arguments: the value first, then the name.
  void SetParameter(std::string_view value, std::string_view name);

  // The serialised field: name ": " coded value CRLF, the value through the
  // field coder that the environment holds for the name. Store writes
  // nothing and returns 0 when the capacity is below the name length + 4.
  // GetLength (name length + coder estimate + 4) is never below what Store
  // writes.
  std::size_t GetLength() const;
  std::size_t Store(char* out, std::size_t capacity) const;

 private:
  std::string name_;
  std::string value_;
  std::string charset_;
};

}  // namespace mime
