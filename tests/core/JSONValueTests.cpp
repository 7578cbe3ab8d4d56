/*
 * Tests a JSON value type with null, bool, integer, floating, string, array and object kinds. It
 * covers the typed accessors and their conversions, the of and strings builders, reading through
 * parse, which throws JSONDecodingError, and decode, which returns an empty optional, then
 * equality and the compact and pretty writers. Read integral numbers become integers when they fit
 * in int64 and doubles otherwise. Further tests pin refusal of raw NUL bytes, a nesting-depth
 * bound, replacement of invalid UTF-8 on output, whole-encoding failure on non-finite numbers, and
 * copies sharing array storage.
 */
#include "core/JSONValue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using mossgate::JSONValue;
using Kind = JSONValue::Kind;

namespace {

// Uses the throwing parse, so a bad literal fails the test by exception.
JSONValue read(std::string_view text) {
    return JSONValue::parse(text);
}

}  // namespace

TEST(JSONValue, IntValueConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        JSONValue value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {JSONValue(7), 7},
        {JSONValue(3.9), 3},
        {JSONValue(-3.9), -3},
        {JSONValue(1e19), std::nullopt},
        {JSONValue(9223372036854775808.0), std::nullopt},
        {JSONValue(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
        {JSONValue(nan), std::nullopt},
        {JSONValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {JSONValue("+5"), 5},
        {JSONValue("-0"), 0},
        {JSONValue("42"), 42},
        {JSONValue("-9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
        {JSONValue("9223372036854775807"), std::numeric_limits<std::int64_t>::max()},
        {JSONValue("9223372036854775808"), std::nullopt},
        {JSONValue(" 5"), std::nullopt},
        {JSONValue("5 "), std::nullopt},
        {JSONValue("5.0"), std::nullopt},
        {JSONValue(""), std::nullopt},
        {JSONValue("-"), std::nullopt},
        {JSONValue("+-5"), std::nullopt},
        {JSONValue("0x10"), std::nullopt},
        {JSONValue("1e3"), std::nullopt},
        {JSONValue(true), std::nullopt},
        {JSONValue(), std::nullopt},
        {JSONValue(JSONValue::Array{}), std::nullopt},
    };
    // Finite doubles truncate toward zero and must fit int64, so 2^63 fails while -2^63 fits;
    // strings convert only when they are a bare decimal integer with at most one sign and in
    // range, so spaces, fractions, exponents, hex and lone signs fail; bool, null and arrays give
    // nothing.
    for (const Case& c : cases) EXPECT_EQ(c.value.intValue(), c.expected) << c.value.serialized();
}

TEST(JSONValue, BoolAndDoubleAccessors) {
    // Integers serve as truth values, nonzero true, but doubles and strings do not.
    EXPECT_EQ(JSONValue(2).boolValue(), true);
    EXPECT_EQ(JSONValue(0).boolValue(), false);
    EXPECT_EQ(JSONValue(false).boolValue(), false);
    EXPECT_EQ(JSONValue(1.0).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue("true").boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue(3).doubleValue(), 3.0);
    EXPECT_EQ(JSONValue(2.5).doubleValue(), 2.5);
    // doubleValue widens integers but does not parse strings.
    EXPECT_EQ(JSONValue("3").doubleValue(), std::nullopt);
    EXPECT_EQ(JSONValue(3).stringValue(), std::nullopt);
    EXPECT_EQ(JSONValue("x").stringValue(), "x");
    EXPECT_EQ(JSONValue(1).arrayValue(), nullptr);
    EXPECT_EQ(JSONValue(1).objectValue(), nullptr);
    // Subscripting a non-object gives nullopt, just as a missing key does.
    EXPECT_EQ(JSONValue(1)["a"], std::nullopt);

    const JSONValue object = JSONValue::Object{{"a", 1}, {"n", nullptr}};
    EXPECT_EQ(object["a"], JSONValue(1));
    // A member holding null is present as a null JSONValue, which differs from nullopt for a
    // missing key.
    EXPECT_EQ(object["n"], JSONValue());  // a null member is present
    EXPECT_EQ(object["missing"], std::nullopt);
}

TEST(JSONValue, Builders) {
    // An empty optional becomes JSON null and a present one the wrapped value.
    EXPECT_EQ(JSONValue::of(std::optional<std::string>{}), JSONValue());
    EXPECT_EQ(JSONValue::of(std::optional<std::string>{"x"}), JSONValue("x"));
    EXPECT_EQ(JSONValue::of(std::optional<std::int64_t>{}), JSONValue());
    EXPECT_EQ(JSONValue::of(std::optional<std::int64_t>{4}), JSONValue(4));
    EXPECT_EQ(JSONValue::of(std::optional<double>{}), JSONValue());
    EXPECT_EQ(JSONValue::of(false), JSONValue(false));
    EXPECT_EQ(JSONValue::strings({}), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(JSONValue::strings({"a", "b"}).serialized(), R"(["a","b"])");
}

TEST(JSONValue, ReadingKeepsIntegersAndDoublesApart) {
    EXPECT_EQ(read("1").kind(), Kind::integer);
    EXPECT_EQ(read("1.5"), JSONValue(1.5));
    // Reading keeps integral numbers as integers, so 7.0, 1e3 and -0 read as integers, which
    // matters because 1 and 1.0 are unequal.
    EXPECT_EQ(read("7.0"), JSONValue(7));  // an integral value is an integer
    EXPECT_EQ(read("1e3"), JSONValue(1000));
    EXPECT_EQ(read("-0"), JSONValue(0));
    EXPECT_EQ(read("true"), JSONValue(true));
    EXPECT_EQ(read("null"), JSONValue());
    EXPECT_EQ(read("\"s\""), JSONValue("s"));
    EXPECT_EQ(read("9223372036854775807"), JSONValue(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(read("-9223372036854775808"), JSONValue(std::numeric_limits<std::int64_t>::min()));
    // One past the int64 maximum, the uint64 maximum and 1e19 exceed integer range and fall back
    // to floating.
    EXPECT_EQ(read("9223372036854775808").kind(), Kind::floating);
    EXPECT_EQ(read("18446744073709551615").kind(), Kind::floating);
    EXPECT_EQ(read("1e19").kind(), Kind::floating);

    const JSONValue mixed = read(R"([1, 2.5, "x", null])");
    ASSERT_NE(mixed.arrayValue(), nullptr);
    const auto& a = *mixed.arrayValue();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].kind(), Kind::integer);
    EXPECT_EQ(a[1].kind(), Kind::floating);
    EXPECT_EQ(a[2].kind(), Kind::string);
    EXPECT_EQ(a[3].kind(), Kind::null);

    EXPECT_EQ(read(R"({"a":{"b":[true]}})"),
              JSONValue(JSONValue::Object{{"a", JSONValue::Object{{"b", JSONValue::Array{true}}}}}));
    // A surrogate pair of escapes combines into one code point stored as UTF-8.
    EXPECT_EQ(read(R"("\u00e9\ud83d\ude00")"), JSONValue("\xC3\xA9\xF0\x9F\x98\x80"));
}

TEST(JSONValue, ReadingRefusesBadText) {
    // Refused: empty or blank text, unclosed input, trailing commas, a missing colon, partial
    // literals, leading zeros, trailing text, single quotes, invalid UTF-8, a lone surrogate, a
    // raw newline in a string, comments, a number overflowing a double, and NaN.
    for (std::string_view bad : {"", "   ", "{", "[1,]", "{\"a\" 1}", "tru", "01", "1 2", "{} x", "'a'", "\"\xFF\"",
                                 "\"\\ud800\"", "\"a\nb\"", "/* c */ 1", "1e400", "NaN"}) {
        EXPECT_FALSE(JSONValue::decode(bad).has_value()) << bad;
        EXPECT_THROW(JSONValue::parse(bad), mossgate::JSONDecodingError) << bad;
    }
}

// A raw NUL has no place in JSON text: outside a string it is no token, inside one it is a control
// character that must be escaped. It must not pass for the end of the text.
TEST(JSONValue, ReadingRefusesANulByteAnywhere) {
    using namespace std::string_literals;
    const struct {
        const char* where;
        std::string text;
    } rows[] = {
        {"after the value", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\0"s},
        {"after the value, then text", "{\"id\":1,\"method\":\"ping\"}\0{\"id\":2}"s},
        {"after a number, then text", "1\0 2"s},
        {"after white space", "[1] \0"s},
        {"before the value", "\0{\"id\":1,\"method\":\"ping\"}"s},
        {"between members", "{\"id\":1,\0\"method\":\"ping\"}"s},
        {"inside a string", "{\"id\":1,\"method\":\"pi\0ng\"}"s},
        {"inside a key", "{\"id\0\":1}"s},
    };
    // Every placement must fail, so the reader has to use the whole string length rather than
    // stopping at the first NUL.
    for (const auto& row : rows) {
        EXPECT_FALSE(JSONValue::decode(row.text).has_value()) << row.where;
        EXPECT_THROW(JSONValue::parse(row.text), mossgate::JSONDecodingError) << row.where;
    }
    // Escaped, a NUL is an ordinary character of a string.
    EXPECT_EQ(read(R"({"s":"a\u0000b"})"), JSONValue(JSONValue::Object{{"s", JSONValue("a\0b"s)}}));
}

TEST(JSONValue, NestingIsBounded) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Exactly maxNestingDepth levels read; one more fails.
    EXPECT_TRUE(JSONValue::decode(nested(JSONValue::maxNestingDepth)).has_value());
    EXPECT_FALSE(JSONValue::decode(nested(JSONValue::maxNestingDepth + 1)).has_value());
    // Far deeper input is refused without exhausting the stack.
    EXPECT_FALSE(JSONValue::decode(std::string(1'000'000, '[')).has_value());
    std::string objects;
    // Six hundred nested objects must also exceed the bound, so the depth limit applies to objects
    // as well as arrays.
    for (int i = 0; i < 600; ++i) objects += "{\"a\":";
    EXPECT_FALSE(JSONValue::decode(objects + "1" + std::string(600, '}')).has_value());
}

TEST(JSONValue, Equality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integer and floating values are unequal even when numerically equal; zero equals negative
    // zero; NaN is unequal to itself, even inside a copied array.
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_NE(JSONValue(nan), JSONValue(nan));
    const JSONValue withNaN = JSONValue::Array{nan};
    const JSONValue copy = withNaN;
    EXPECT_NE(withNaN, copy);
    // String equality uses canonical equivalence, so precomposed and decomposed accented letters
    // match.
    EXPECT_EQ(JSONValue("caf\xC3\xA9"), JSONValue("cafe\xCC\x81"));  // canonical equivalence
    EXPECT_NE(JSONValue("a"), JSONValue("b"));
    // Object equality ignores member order, whereas arrays compare element by element in order and
    // by length.
    EXPECT_EQ(read(R"({"a":1,"b":2})"), read(R"({"b":2,"a":1})"));
    EXPECT_NE(read(R"({"a":1})"), read(R"({"a":1,"b":2})"));
    EXPECT_NE(read("[1,2]"), read("[2,1]"));
    EXPECT_NE(read("[1]"), read("[1,1]"));
    // Default construction and nullptr both give null, which is distinct from false.
    EXPECT_EQ(JSONValue(), JSONValue(nullptr));
    EXPECT_NE(JSONValue(), JSONValue(false));
}

TEST(JSONValue, CompactForm) {
    EXPECT_EQ(JSONValue("a/b").serialized(), "\"a/b\"");
    EXPECT_EQ(JSONValue(-12).serialized(), "-12");
    // A floating value keeps a fraction or exponent when written, so it reads back as floating;
    // '/' is left unescaped.
    EXPECT_EQ(JSONValue(2.0).serialized(), "2.0");
    EXPECT_EQ(JSONValue(0.1).serialized(), "0.1");
    EXPECT_EQ(JSONValue(1e300).serialized(), "1e+300");
    EXPECT_EQ(JSONValue().serialized(), "null");
    EXPECT_EQ(JSONValue(JSONValue::Array{}).serialized(), "[]");
    EXPECT_EQ(JSONValue(JSONValue::Object{}).serialized(), "{}");
    EXPECT_EQ(JSONValue("q\"b\\c\n\r\t\b\f\x01\x1f\x7f").serialized(), R"("q\"b\\c\n\r\t\b\f\u0001\u001f)"
                                                                       "\x7f\"");
    EXPECT_EQ(JSONValue("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x80\x94").serialized(),
              "\"\xE6\x97\xA5\xE6\x9C\xAC \xE2\x80\x94\"");  // non-ASCII as UTF-8

    const JSONValue tree = read(R"({ "b" : [1, 2.5, {"c": "x y"}], "a" : null })");
    const std::string compact = tree.serialized();
    // Compact output sorts object keys, drops white space and reads back to an equal tree.
    EXPECT_EQ(compact, R"({"a":null,"b":[1,2.5,{"c":"x y"}]})");
    EXPECT_EQ(JSONValue::parse(compact), tree);
}

TEST(JSONValue, WrittenStringsAreAlwaysValidUTF8) {
    // Invalid byte sequences in keys and strings are replaced on output, so both the compact and
    // pretty text decode again.
    const JSONValue bad = JSONValue::Object{{"k\xFF", "a\xC3(b\xED\xA0\x80"}};
    const std::string out = bad.serialized();
    EXPECT_EQ(out, "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    EXPECT_TRUE(JSONValue::decode(out).has_value());
    EXPECT_TRUE(JSONValue::decode(bad.prettyString()).has_value());
}

TEST(JSONValue, NonFiniteNumbersFailTheWholeEncoding) {
    const double inf = std::numeric_limits<double>::infinity();
    // One NaN or infinity anywhere fails the whole encoding: compact output becomes null and
    // pretty output {}, not just the bad member.
    const JSONValue tree = JSONValue::Object{{"a", JSONValue::Array{1, std::nan("")}}, {"b", "x"}};
    EXPECT_EQ(tree.serialized(), "null");
    EXPECT_EQ(tree.prettyString(), "{}");
    EXPECT_EQ(JSONValue(-inf).serialized(), "null");
    EXPECT_EQ(JSONValue(inf).prettyString(), "{}");
}

TEST(JSONValue, PrettyFormSortsKeysAndIndents) {
    const JSONValue tree = JSONValue::Object{
        {"zeta", 1},
        {"alpha", JSONValue::Array{true, "p/q"}},
        {"mid", JSONValue::Object{{"y", nullptr}, {"x", JSONValue::Object{}}}},
        {"empty", JSONValue::Array{}},
    };
    // Pretty output sorts keys, indents two spaces per level, separates key and value with " : ",
    // writes empty containers as [] and {}, and ends without a newline.
    EXPECT_EQ(tree.prettyString(),
              "{\n"
              "  \"alpha\" : [\n"
              "    true,\n"
              "    \"p/q\"\n"
              "  ],\n"
              "  \"empty\" : [],\n"
              "  \"mid\" : {\n"
              "    \"x\" : {},\n"
              "    \"y\" : null\n"
              "  },\n"
              "  \"zeta\" : 1\n"
              "}");
    EXPECT_EQ(JSONValue::parse(tree.prettyString()), tree);
    // A scalar prints bare, with no indentation.
    EXPECT_EQ(JSONValue("s").prettyString(), "\"s\"");
}

TEST(JSONValue, CopiesShareStorage) {
    JSONValue::Array big(10000, JSONValue("payload"));
    const JSONValue a(std::move(big));
    const JSONValue b = a;
    // Both values return the same array pointer, so copying a large value shares its elements
    // instead of duplicating 10000 strings.
    EXPECT_EQ(a.arrayValue(), b.arrayValue());
}
