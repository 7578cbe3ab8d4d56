/*
 * Turns JSON text into JSONValue trees and back. parse refuses NUL bytes, then feeds nlohmann's
 * SAX events to TreeBuilder, which keeps a stack of open arrays and objects and attaches each
 * finished value to the top frame or, with none open, makes it the root. Writer walks a tree
 * recursively into compact or indented text and stops at a non-finite double; serialized and
 * prettyString then return a fixed fallback instead. The accessors read the variant loosely,
 * converting between integer, double, bool and digit strings wherever the value fits.
 */
#include "core/JSONValue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/JSONText.hpp"
#include "core/Text.hpp"

namespace mossgate {
namespace {

// 2^63 exactly, which a double holds, so int64's range as doubles is [-2^63, 2^63), open at the
// top.
constexpr double kTwoTo63 = 9223372036854775808.0;

// A finite double inside this range converts to int64 with no undefined behaviour; NaN fails both
// comparisons and so is outside.
bool inInt64Range(double d) {
    return d >= -kTwoTo63 && d < kTwoTo63;
}

// Builds a JSONValue from nlohmann's SAX events, refusing input nested deeper than the bound.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::optional<JSONValue> root;
    std::string error;

    bool null() override { return put(JSONValue()); }
    bool boolean(bool b) override { return put(JSONValue(b)); }
    bool number_integer(number_integer_t i) override { return put(JSONValue(static_cast<std::int64_t>(i))); }
    // Values above INT64_MAX, such as 18446744073709551615, become doubles and lose precision
    // rather than wrapping negative.
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return put(JSONValue(static_cast<std::int64_t>(u)));
        return put(JSONValue(static_cast<double>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override {
        // JSON has no infinities; a literal too large for a double is as unreadable as bad syntax.
        if (!std::isfinite(d)) return fail("Number out of range");
        // A float literal with no fraction, such as 3.0 or 1e3, is stored as the integer 3 or
        // 1000, so a parsed tree does not keep the int/double difference that operator== makes.
        if (std::trunc(d) == d && inInt64Range(d)) return put(JSONValue(static_cast<std::int64_t>(d)));
        return put(JSONValue(d));
    }
    bool string(string_t& s) override { return put(JSONValue(std::move(s))); }
    bool binary(binary_t&) override { return fail("Unsupported JSON value"); }

    bool start_object(std::size_t) override {
        // Depth counts the open frames: with 512 open, a 513th array or object is refused, and
        // parsing stops because fail returns false.
        if (stack_.size() >= JSONValue::maxNestingDepth) return fail("JSON nested too deeply");
        stack_.emplace_back(true);
        return true;
    }
    bool key(string_t& k) override {
        // The key waits in its frame until put consumes the value that follows it.
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override {
        // The finished container is moved out before its frame is popped, so put then attaches it
        // to the parent frame or makes it the root.
        JSONValue value(std::move(stack_.back().object));
        stack_.pop_back();
        return put(std::move(value));
    }
    bool start_array(std::size_t) override {
        if (stack_.size() >= JSONValue::maxNestingDepth) return fail("JSON nested too deeply");
        stack_.emplace_back(false);
        return true;
    }
    bool end_array() override {
        JSONValue value(std::move(stack_.back().array));
        stack_.pop_back();
        return put(std::move(value));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // Goes through fail, which keeps only the first message, so an earlier reason such as the
        // depth bound is not replaced.
        return fail(e.what());
    }

  private:
    struct Frame {
        explicit Frame(bool o) : isObject(o) {}
        bool isObject;
        JSONValue::Array array;
        JSONValue::Object object;
        std::string key;
    };
    std::vector<Frame> stack_;

    bool put(JSONValue v) {
        // With no frame open this value is the whole document; in an object, insert_or_assign lets
        // a duplicate key's later value win.
        if (stack_.empty()) {
            root = std::move(v);
        } else if (Frame& f = stack_.back(); f.isObject) {
            f.object.insert_or_assign(std::move(f.key), std::move(v));
        } else {
            f.array.push_back(std::move(v));
        }
        return true;
    }
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
};

// Appends a JSONValue to out recursively; level is the nesting depth and matters only for
// indentation in pretty mode.
class Writer {
  public:
    explicit Writer(bool pretty) : pretty_(pretty) {}

    // False when the tree holds a non-finite number.
    bool write(const JSONValue& v, std::size_t level) {
        switch (v.kind()) {
            case JSONValue::Kind::boolean:
                out += *v.boolValue() ? "true" : "false";
                return true;
            case JSONValue::Kind::integer:
                appendJSONInteger(out, *v.intValue());
                return true;
            case JSONValue::Kind::floating:
                return writeDouble(*v.doubleValue());
            case JSONValue::Kind::string:
                writeString(*v.stringRef());
                return true;
            case JSONValue::Kind::array: {
                const JSONValue::Array& a = *v.arrayValue();
                if (a.empty()) {
                    out += "[]";
                    return true;
                }
                out += '[';
                bool first = true;
                for (const JSONValue& element : a) {
                    // Commas precede every element but the first; in pretty mode each element
                    // starts on its own line, one level deeper than its bracket.
                    if (!first) out += ',';
                    first = false;
                    newline(level + 1);
                    if (!write(element, level + 1)) return false;
                }
                newline(level);
                out += ']';
                return true;
            }
            case JSONValue::Kind::object: {
                const JSONValue::Object& o = *v.objectValue();
                if (o.empty()) {
                    out += "{}";
                    return true;
                }
                out += '{';
                bool first = true;
                for (const auto& [key, member] : o) {
                    if (!first) out += ',';
                    first = false;
                    newline(level + 1);
                    writeString(key);
                    out += pretty_ ? " : " : ":";
                    if (!write(member, level + 1)) return false;
                }
                newline(level);
                out += '}';
                return true;
            }
            case JSONValue::Kind::null:
                out += "null";
                return true;
        }
        // All seven kinds return inside the switch; this only satisfies compilers that do not see
        // the switch as exhaustive.
        return true;
    }

    std::string out;

  private:
    bool pretty_;

    void newline(std::size_t level) {
        if (!pretty_) return;
        out += '\n';
        // Two spaces per level, so level 2 indents by four spaces.
        out.append(level * 2, ' ');
    }

    bool writeDouble(double d) {
        if (!std::isfinite(d)) return false;
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        // Shortest round-trip form; a double keeps a fraction mark so it reads as one to people.
        const bool integral = std::find_if(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; }) == r.ptr;
        out.append(buf, r.ptr);
        if (integral) out += ".0";
        return true;
    }

    void writeString(const std::string& s) {
        // Strings built in code may hold stray bytes; what we emit is always valid UTF-8.
        if (!text::isValidUTF8(s)) {
            appendJSONString(out, text::decodeUTF8(s));
        } else {
            appendJSONString(out, s);
        }
    }
};

}  // namespace

JSONValue JSONValue::strings(const std::vector<std::string>& list) {
    Array a;
    a.reserve(list.size());
    // Each string is copied into its own string JSONValue; reserving first avoids regrowth.
    for (const std::string& s : list) a.emplace_back(s);
    return JSONValue(std::move(a));
}

JSONValue JSONValue::parse(std::string_view text) {
    // nlohmann's lexer takes a NUL byte for the end of the input, so whatever follows one would go
    // unread. JSON has no place for a raw NUL: outside a string it is no token, inside one it is a
    // control character that must be escaped.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw JSONDecodingError("NUL byte at offset " + std::to_string(nul));
    TreeBuilder builder;
    // Strict mode makes the whole input a single value with nothing after it but white space;
    // comments are refused.
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    // Either a false result or a missing root is an error, reported with the first recorded
    // message when there is one.
    if (!ok || !builder.root) throw JSONDecodingError(builder.error.empty() ? "Unsupported JSON value" : builder.error);
    return std::move(*builder.root);
}

std::optional<JSONValue> JSONValue::decode(std::string_view text) noexcept {
    try {
        // Catches anything parse throws, allocation failures included, so noexcept holds.
        return parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> JSONValue::stringValue() const {
    if (const auto* s = stringRef()) return *s;
    return std::nullopt;
}

const std::string* JSONValue::stringRef() const noexcept {
    return std::get_if<std::string>(&storage_);
}

std::optional<bool> JSONValue::boolValue() const noexcept {
    if (const auto* b = std::get_if<bool>(&storage_)) return *b;
    // An integer counts as a bool, 0 false and any other value true; doubles and strings give
    // none.
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i != 0;
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const noexcept {
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
    if (const auto* d = std::get_if<double>(&storage_)) {
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2; 1e19 lies outside the range and
        // gives none.
        if (std::isfinite(*d) && inInt64Range(*d)) return static_cast<std::int64_t>(*d);
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&storage_)) {
        std::string_view digits = *s;
        bool negative = false;
        // One leading sign is allowed; "+" or "-" alone leaves no digits and gives none.
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        if (digits.empty()) return std::nullopt;
        for (char c : digits)
            if (c < '0' || c > '9') return std::nullopt;
        // Accumulate negatively so that -2^63 fits.
        std::int64_t value = 0;
        for (char c : digits) {
            const int digit = c - '0';
            // value must not fall below (INT64_MIN + digit) / 10, so value * 10 - digit cannot
            // overflow. For "9223372036854775808" the running value reaches -922337203685477580,
            // which equals that bound for the last digit 8, and the result is exactly INT64_MIN.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
            value = value * 10 - digit;
        }
        if (negative) return value;
        // Only a magnitude of 2^63 reaches INT64_MIN here; without a minus sign it is one past
        // INT64_MAX and gives none.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        return -value;
    }
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const noexcept {
    if (const auto* d = std::get_if<double>(&storage_)) return *d;
    // Integers beyond 2^53 round to the nearest double.
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
    return std::nullopt;
}

const JSONValue::Array* JSONValue::arrayValue() const noexcept {
    // Arrays and objects sit behind a shared_ptr, so the pointer stays valid while this value or
    // any copy of it lives.
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&storage_)) return a->get();
    return nullptr;
}

const JSONValue::Object* JSONValue::objectValue() const noexcept {
    if (const auto* o = std::get_if<std::shared_ptr<const Object>>(&storage_)) return o->get();
    return nullptr;
}

std::optional<JSONValue> JSONValue::operator[](std::string_view key) const {
    const Object* o = objectValue();
    if (!o) return std::nullopt;
    // Heterogeneous lookup through std::less<> finds the key without building a std::string.
    auto it = o->find(key);
    if (it == o->end()) return std::nullopt;
    // Returns a copy of the member; an array or object copy shares its storage with the original.
    return it->second;
}

std::string JSONValue::serialized() const {
    Writer w(false);
    // A NaN or infinity anywhere, however deep, makes the whole result "null".
    if (!w.write(*this, 0)) return "null";
    return std::move(w.out);
}

std::string JSONValue::prettyString() const {
    Writer w(true);
    if (!w.write(*this, 0)) return "{}";
    return std::move(w.out);
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // Kinds must match first, so integer 1 and double 1.0 are unequal before any payload is
    // compared.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::boolean:
            return std::get<bool>(a.storage_) == std::get<bool>(b.storage_);
        case JSONValue::Kind::integer:
            return std::get<std::int64_t>(a.storage_) == std::get<std::int64_t>(b.storage_);
        case JSONValue::Kind::floating:
            // IEEE comparison: NaN never equals itself, and 0.0 equals -0.0.
            return std::get<double>(a.storage_) == std::get<double>(b.storage_);
        case JSONValue::Kind::string:
            return text::canonicallyEquivalent(std::get<std::string>(a.storage_), std::get<std::string>(b.storage_));
        // No shortcut on shared storage: a NaN inside must still make a copy unequal.
        case JSONValue::Kind::array:
            // Vector and map equality call this operator for each element and member value; map
            // keys compare byte for byte.
            return *a.arrayValue() == *b.arrayValue();
        case JSONValue::Kind::object:
            return *a.objectValue() == *b.objectValue();
        case JSONValue::Kind::null:
            return true;
    }
    return false;
}

}  // namespace mossgate
