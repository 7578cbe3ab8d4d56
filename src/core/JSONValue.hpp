#pragma once

// JSONValue: the one JSON tree of the MCP server, the helper and the app's configuration snippet.
// An immutable tagged union (bool, int, double, string, array, object, null). Arrays and objects
// share their storage between copies. Reading goes through nlohmann/json's SAX parser with a
// nesting bound; both written forms (compact for the wire, pretty for people) are our own.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mossgate {

// Why a JSON text could not be read.
class JSONDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JSONValue {
  public:
    using Array = std::vector<JSONValue>;
    // Keys are unique; the map's order is byte order, which is code-point order for UTF-8.
    using Object = std::map<std::string, JSONValue, std::less<>>;

    enum class Kind { boolean, integer, floating, string, array, object, null };

    // Deeper input is refused as a decoding error, so no line can exhaust the stack.
    static constexpr std::size_t maxNestingDepth = 512;

    JSONValue() noexcept : storage_(std::monostate{}) {}
    JSONValue(std::nullptr_t) noexcept : storage_(std::monostate{}) {}
    JSONValue(bool b) noexcept : storage_(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t))) JSONValue(T i)
    noexcept : storage_(static_cast<std::int64_t>(i)) {}
    JSONValue(double d) noexcept : storage_(d) {}
    JSONValue(std::string s) : storage_(std::move(s)) {}
    JSONValue(std::string_view s) : storage_(std::string(s)) {}
    JSONValue(const char* s) : storage_(std::string(s)) {}
    // Any other pointer would silently become a bool.
    template <typename T>
    JSONValue(T*) = delete;
    JSONValue(Array a) : storage_(std::make_shared<const Array>(std::move(a))) {}
    JSONValue(Object o) : storage_(std::make_shared<const Object>(std::move(o))) {}

    // Optional payloads: present gives the value, absent gives null.
    static JSONValue of(const std::optional<std::string>& s) { return s ? JSONValue(*s) : JSONValue(); }
    static JSONValue of(std::optional<std::int64_t> i) { return i ? JSONValue(*i) : JSONValue(); }
    static JSONValue of(bool b) { return JSONValue(b); }
    static JSONValue of(std::optional<double> d) { return d ? JSONValue(*d) : JSONValue(); }
    // An array of strings in the given order.
    static JSONValue strings(const std::vector<std::string>& list);

    // Reads one JSON value (any alternative at the top level). Throws JSONDecodingError.
    static JSONValue parse(std::string_view text);
    // The same, with every error turned into none.
    static std::optional<JSONValue> decode(std::string_view text) noexcept;

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    // Accessors never fail; a wrong alternative gives none.
    std::optional<std::string> stringValue() const;
    const std::string* stringRef() const noexcept;   // the same without a copy; nullptr unless a string
    std::optional<bool> boolValue() const noexcept;  // bool as is; int: not 0
    // int as is; a finite double in [-2^63, 2^63) truncated toward zero; a string of one optional
    // sign and ASCII digits within range.
    std::optional<std::int64_t> intValue() const noexcept;
    std::optional<double> doubleValue() const noexcept;  // double as is; int converted
    const Array* arrayValue() const noexcept;            // nullptr unless an array
    const Object* objectValue() const noexcept;          // nullptr unless an object
    // The member of an object; none when missing or when this is no object.
    std::optional<JSONValue> operator[](std::string_view key) const;

    // Compact wire form: no white space, slashes unescaped, valid UTF-8; "null" when the tree
    // holds a non-finite number.
    std::string serialized() const;
    // Human form: two-space indentation, " : " between key and value, keys sorted, slashes
    // unescaped; "{}" when the tree holds a non-finite number.
    std::string prettyString() const;

    // Same alternative and equal payloads: doubles by IEEE equality, strings by canonical
    // equivalence; int 1 and double 1.0 differ.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

  private:
    using Storage = std::variant<bool, std::int64_t, double, std::string, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Object>, std::monostate>;
    Storage storage_;
};

}  // namespace mossgate
