/*
 * Tests parse_json_doc against nlohmann::json, which acts as the reference. Valid and randomly
 * broken texts go through both readers: ours is converted to a library value and both are dumped
 * to strings, so key order and number format are the library's on both sides. Other tests read the
 * JsonDoc directly for number kinds, key lookup, string lifetime, error text and position, the
 * depth limit and cancelling. Faults come back as a false result and a filled JsonError, not as
 * exceptions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "engine/scene/json_read.h"

namespace {

using engine::JsonDoc;
using engine::JsonError;
using engine::JsonType;
using engine::JsonValue;

// What the JSON library makes of the text (comments allowed), as its dump or its fault.
std::string library_reading(const std::string& text) {
    // The last two arguments turn exceptions on and let comments through. A fault carries the
    // library's own message behind the prefix.
    try {
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, true).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::string("fault: ") + e.what();
    }
}

// Gives the bare word "fault" where library_reading adds a message, so two failing readings never
// compare equal and a test of valid texts cannot pass because both failed.
std::string our_reading(const std::string& text) {
    JsonDoc doc;
    JsonError err;
    if (!engine::parse_json_doc(text, doc, err)) return "fault";
    return engine::to_library_json(doc.root()).dump();
}

TEST(JsonDoc, ReadsWhatTheLibraryReads) {
    // The integers reach both borders: 18446744073709551615 and -9223372036854775808 still fit 64
    // bits, and the next ones out turn into doubles. The length 38 keeps the text behind the NUL
    // in the string: 6 characters, the NUL and 31 more.
    const std::string texts[] = {
        R"({"b": 1, "a": {"z": [], "y": {}}, "c": [[[]]], "d": null, "e": true, "f": false})",
        "// a comment\n{/* inside */ \"k\": [1, /* between */ 2] // to the end\n}",
        R"({"a": 1, "a": 2, "b": [3], "a": 3})",  // a repeated key keeps its last value
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20ac\uD83D\uDE00", "caf)" "\xc3\xa9" R"(", "\u0000x"])",
        "[0, -0, 5, -5, 0.5, -1.5e3, 1E5, 1e+2, 18446744073709551615, -9223372036854775808]",
        "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890, 1e-400, 4.9e-324]",
        "\xEF\xBB\xBF[1]",
        "  \"just a string\"  ",
        std::string("[1, 2]\0 what follows a NUL is not read", 38),
        "{\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k9\":9,\"k10\":10,\"k0\":0}",
    };
    for (const std::string& t : texts) EXPECT_EQ(our_reading(t), library_reading(t)) << t;
}

TEST(JsonDoc, NumbersKeepTheirKind) {
    JsonDoc doc;
    JsonError err;
    ASSERT_TRUE(engine::parse_json_doc("[7, -7, 7.0, 99999999999999999999, 1e-400, -2.5]", doc, err)) << err.message;
    const JsonValue& a = doc.root();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0].type(), JsonType::UInt);
    EXPECT_EQ(a[0].get<int>(), 7);
    EXPECT_EQ(a[1].type(), JsonType::Int);
    EXPECT_EQ(a[1].get<int>(), -7);
    // A negative whole number is an integer but not unsigned; a positive one such as 7 is stored
    // as UInt, so code must not test for Int alone.
    EXPECT_TRUE(a[1].is_number_integer());
    EXPECT_FALSE(a[1].is_number_unsigned());
    EXPECT_EQ(a[2].type(), JsonType::Float);
    EXPECT_EQ(a[3].type(), JsonType::Float);  // past 64 bits: a double, as the library keeps it
    EXPECT_DOUBLE_EQ(a[3].get<double>(), 1e20);
    EXPECT_EQ(a[4].get<double>(), 0.0);  // too small to hold is zero, not a fault
    EXPECT_FLOAT_EQ(a[5].get<float>(), -2.5f);
}

TEST(JsonDoc, MembersAreFoundByKeyInSmallAndLargeObjects) {
    std::string text = "{";
    // Keys are written from key39 down to key0, against sorted order, so key N holds 39 - N: key39
    // is 0 and key0 is 39.
    for (int i = 0; i < 40; ++i) text += (i ? "," : "") + std::string("\"key") + std::to_string(39 - i) + "\": " + std::to_string(i);
    text += ", \"small\": {\"b\": \"two\", \"a\": \"one\"}}";
    JsonDoc doc;
    JsonError err;
    ASSERT_TRUE(engine::parse_json_doc(text, doc, err)) << err.message;
    const JsonValue& r = doc.root();
    ASSERT_EQ(r.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        const JsonValue* v = r.find("key" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->get<int>(), 39 - i);
        EXPECT_EQ(v->key(), "key" + std::to_string(i));
    }
    EXPECT_EQ(r.find("key40"), nullptr);
    EXPECT_EQ(r.find(""), nullptr);
    // A missing key gives a null value instead of a fault, so lookups can be chained; find returns
    // a null pointer for the same case.
    EXPECT_TRUE(r["missing"].is_null());
    EXPECT_EQ(r["small"]["a"].str(), "one");
    EXPECT_TRUE(r["small"]["a"] == "one");
    EXPECT_EQ(r["small"].begin()->key(), "a");  // key order
    // Lookups on what is not an object find nothing rather than failing.
    EXPECT_EQ(r["small"]["a"].find("x"), nullptr);
    EXPECT_EQ(r["small"]["a"].begin(), r["small"]["a"].end());
}

// The document keeps its own copy: its strings outlive the text they were read from,
// and escapes are decoded in that copy without touching the caller's.
TEST(JsonDoc, StringsOutliveTheTextTheyCameFrom) {
    JsonDoc doc;
    JsonError err;
    std::string original;
    {
        std::string text = R"({"name": "line\none \u00e9", "plain": "no escapes here, and long enough to leave the small buffer"})";
        original = text;
        ASSERT_TRUE(engine::parse_json_doc(text, doc, err));
        EXPECT_EQ(text, original);
    }
    EXPECT_EQ(doc.root()["name"].str(), "line\none \xc3\xa9");
    EXPECT_EQ(doc.root()["plain"].str(), "no escapes here, and long enough to leave the small buffer");
    // Strings and keys must stay readable after the document itself is moved, not just after the
    // source text is gone.
    JsonDoc moved = std::move(doc);
    EXPECT_EQ(moved.root()["name"].key(), "name");
    EXPECT_EQ(moved.root()["name"].str(), "line\none \xc3\xa9");
}

// Each fault worded and placed as the library words and places it, so a file reports the
// same line whichever reader met it.
TEST(JsonDoc, FaultsGiveTheLibrarysMessageLineAndColumn) {
    struct Case {
        std::string text;
        const char* message;
        // Lines count from 1. The column is that of the last character read, and the end of input
        // counts as one: empty text fails at column 1 and the open comment of 15 characters at 16.
        // A line feed that ends the reading gives column 0 of the next line.
        int line, column;
    };
    const Case cases[] = {
        {"{\"objects\": [\n  {\"id\": \"a\",, }\n]}",
         "syntax error while parsing object key - unexpected ','; expected string literal", 2, 14},
        {"{\"a\": tru}", "syntax error while parsing value - invalid literal; last read: '\"a\": tru}'", 1, 10},
        {"{\"a\":1}\n  \"b\"", "syntax error while parsing value - unexpected string literal; expected end of input", 2, 5},
        {"[\"ab\ncd\"]",
         "syntax error while parsing value - invalid string: control character U+000A (LF) must be escaped to \\u000A or "
         "\\n; last read: '\"ab<U+000A>'",
         2, 0},
        {"[\"\\u12G4\"]", "syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex digits; last read: '\"\\u12G'", 1, 7},
        {"[\"\\uD800x\"]",
         "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
         "last read: '\"\\uD800x'",
         1, 9},
        {"[\"\xff\"]", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xff'", 1, 3},
        {"[-]", "syntax error while parsing value - invalid number; expected digit after '-'; last read: '-]'", 1, 3},
        {"[01]", "syntax error while parsing array - unexpected number literal; expected ']'", 1, 3},
        {"[1,\n2\n", "syntax error while parsing array - unexpected end of input; expected ']'", 3, 1},
        {"[1,\n2\n}", "syntax error while parsing array - unexpected '}'; expected ']'", 3, 1},
        {"{\"a\" 1}", "syntax error while parsing object separator - unexpected number literal; expected ':'", 1, 6},
        {"{\"a\": 1\n\"b\": 2}", "syntax error while parsing object - unexpected string literal; expected '}'", 2, 3},
        {"{\"a\": 12\n}x", "syntax error while parsing value - invalid literal; last read: '12<U+000A>}x'; expected end of input", 2, 2},
        {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal", 1, 1},
        {"/* never closed", "syntax error while parsing value - invalid comment; missing closing '*/'; last read: '/* never closed'", 1, 16},
        {"[1, // to the end", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal", 1, 19},
        {"[1e400]", "number overflow parsing '1e400'", 1, 6},
    };
    for (const Case& c : cases) {
        JsonDoc doc;
        JsonError err;
        EXPECT_FALSE(engine::parse_json_doc(c.text, doc, err)) << c.text;
        EXPECT_EQ(err.message, std::string("bad JSON: ") + c.message) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_EQ(err.column, c.column) << c.text;
        EXPECT_TRUE(doc.root().is_null()) << "a failed parse leaves nothing behind: " << c.text;
        // And it is a fault for the library too.
        EXPECT_EQ(library_reading(c.text).rfind("fault:", 0), 0u) << c.text;
    }
}

TEST(JsonDoc, NestingPastTheLimitIsRefusedAtItsBracket) {
    const int limit = engine::kMaxJsonDepth;
    JsonDoc doc;
    JsonError err;
    const std::string at_limit = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(engine::parse_json_doc(at_limit, doc, err)) << err.message;
    std::string objects;
    // One object too many, each opened with five characters. The bracket past the limit is thus at
    // column 5 * 256 + 1 = 1281.
    for (int i = 0; i < limit + 1; ++i) objects += "{\"a\":";
    const std::string too_deep = "// deep\n  " + std::string(limit, '[') + "{";
    EXPECT_FALSE(engine::parse_json_doc(too_deep, doc, err));
    EXPECT_EQ(err.message, "bad JSON: nested deeper than 256 levels");
    EXPECT_EQ(err.line, 2);
    EXPECT_EQ(err.column, 3 + limit);
    EXPECT_FALSE(engine::parse_json_doc(objects + "1" + std::string(limit + 1, '}'), doc, err));
    EXPECT_EQ(err.column, 5 * limit + 1);
}

TEST(JsonDoc, CancelStopsTheRead) {
    std::atomic<bool> cancel{true};
    JsonDoc doc;
    JsonError err;
    EXPECT_FALSE(engine::parse_json_doc("{\"a\": [1, 2]}", doc, err, &cancel));
    EXPECT_EQ(err.message, "reading was cancelled");
    EXPECT_EQ(err.line, 0);
    cancel = false;
    EXPECT_TRUE(engine::parse_json_doc("{\"a\": [1, 2]}", doc, err, &cancel));
    // Scalars alone have nothing to cancel between.
    cancel = true;
    EXPECT_TRUE(engine::parse_json_doc("42", doc, err, &cancel));
}

// Broken texts of every shape: the reader agrees with the library on what is a fault
// and on the document otherwise, and never reads outside the text.
TEST(JsonDoc, MangledTextsAgreeWithTheLibrary) {
    const std::string seed =
        "\xEF\xBB\xBF// level\n{\"objects\": [{\"id\": \"a\\u00e9\", \"transform\": {\"position\": [1, -2.5e1, 3]},"
        " /* c */ \"components\": [{\"type\": \"Light\", \"on\": true, \"range\": null, \"n\": 18446744073709551615}]}]}";
    const char alphabet[] = "{}[]:,\"\\/*tfnlrue0123456789-+.eE \n\tu\x01\xc3\xa9\xff";
    // A fixed seed repeats the same 3000 texts on each run, so a failure can be reproduced.
    std::mt19937 rng(16);
    for (int i = 0; i < 3000; ++i) {
        std::string s = seed;
        for (int e = 0, n = 1 + static_cast<int>(rng() % 3); e < n; ++e) {
            // The position may equal the length, which allows inserting at the end and keeps the
            // divisor above zero once the text is cut to nothing. Replacing and erasing need an
            // existing character and skip that position.
            size_t at = rng() % (s.size() + 1);
            switch (rng() % 4) {
                // sizeof counts the string's closing NUL, so 1 is taken off to keep it out of the
                // edits.
                case 0: if (at < s.size()) s[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
                case 1: s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
                case 2: if (at < s.size()) s.erase(at, 1); break;
                default: s.resize(at); break;
            }
        }
        std::string lib = library_reading(s), ours = our_reading(s);
        if (lib.rfind("fault:", 0) == 0) EXPECT_EQ(ours, "fault") << s;
        else EXPECT_EQ(ours, lib) << s;
    }
}

}  // namespace
