// The content parser: one pass over the text into a JsonDoc. Values wait on a stack
// until their container closes, then move into the document's array as one block, so a
// container's elements sit side by side and are reached by index. Faults are worded and
// placed as the JSON library words and places them, so a file reports the same line
// whichever reader met it.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/scene/json_read.h"

namespace engine {

// Works as a loop with an explicit stack instead of recursion. run() holds one token at a time
// from scan(); scalars go to stack_ through push(), open() notes where a container's elements
// begin, and close() moves them into the document and pushes the container itself as a single
// value. When only the root is left, finish() turns offsets into pointers. A parser serves one
// run, since nothing rewinds its position.
class JsonParser {
public:
    // Replacing the text buffer and clearing the nodes ends the life of all values and views taken
    // from an earlier parse into the same document.
    JsonParser(std::string_view text, JsonDoc& doc, const std::atomic<bool>* cancel)
        : raw_(text), n_(text.size()), doc_(doc), cancel_(cancel) {
        // A private, writable copy is needed because scan_string() decodes escapes in place and
        // the values then view those bytes. The extra byte holds a terminating NUL.
        doc_.text_ = std::make_unique_for_overwrite<char[]>(n_ + 1);
        std::memcpy(doc_.text_.get(), text.data(), n_);
        doc_.text_[n_] = '\0';
        b_ = doc_.text_.get();
        doc_.nodes_.clear();
        // Shipped content has a value for every 12 to 14 bytes of text: no growth for it.
        doc_.nodes_.reserve(n_ / 10 + 16);
        stack_.reserve(256);
    }

    bool run(JsonError& err);

private:
    enum class Tok : uint8_t {
        Uninitialized, True, False, Null, String, Number, BeginArray, BeginObject, EndArray, EndObject,
        Colon, Comma, Error, End, LiteralOrValue,
    };
    // What close() needs to end a container: its kind, the index in stack_ of its first element,
    // and the container's own name, which its members overwrite in key_ while they are read.
    struct Frame {
        bool array;
        uint32_t start;
        const char* key;
        uint32_t key_len;
    };

    static const char* token_name(Tok t);
    Tok scan();
    Tok scan_literal(const char* word, size_t len, Tok t);
    Tok scan_string();
    Tok scan_number();
    // Only the pointer is kept, so the message must be a literal or live in lex_text_ until
    // syntax() has copied it.
    Tok lex_fail(const char* message, size_t consumed) {
        lex_message_ = message;
        consumed_ = consumed;
        return Tok::Error;
    }
    // The count reported when input runs out. It treats the failed read past the last byte as one
    // more character, so it can exceed n_, and users of the raw text have to clip it.
    size_t eof() const { return n_ + 1 + extra_eof_; }

    bool open(bool array);
    void close();
    void push(JsonValue v);
    void finish();

    bool syntax(Tok got, Tok expected, const char* context, JsonError& err);
    void place(size_t consumed, JsonError& err) const;
    // Polled when a container opens and at each object key. The result is sticky, so stopped() can
    // later tell a cancellation from excessive depth. Relaxed order is enough because no other
    // data is read on the strength of the flag.
    bool live() {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) cancelled_ = true;
        return !cancelled_;
    }

    std::string_view raw_;  // the caller's text: fault messages quote it undecoded
    char* b_ = nullptr;     // the document's copy, where strings are decoded
    size_t n_;
    size_t p_ = 0;          // next byte to read
    size_t consumed_ = 0;   // bytes read up to the end of the last token (the library's count)
    size_t last_reset_ = 0; // start of the last string or number: faults quote from there
    int extra_eof_ = 0;     // the end was read once more by a // comment running into it
    JsonDoc& doc_;
    const std::atomic<bool>* cancel_;
    // Finished values whose container is still open, outer containers' elements below inner ones.
    std::vector<JsonValue> stack_;
    std::vector<Frame> frames_;
    // The name push() gives to the next value; null for array elements and the root.
    const char* key_ = nullptr;
    uint32_t key_len_ = 0;
    // Filled by scan() for literals, strings and numbers, and overwritten by later ones, so it
    // must be used before scanning on.
    JsonValue token_value_;
    const char* lex_message_ = "";
    std::string lex_text_;  // a message made for this fault
    // Non-empty when the last number was too large for a double; emptied as each new number is
    // scanned.
    std::string overflow_;
    bool too_deep_ = false, cancelled_ = false;
};

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string control_message(unsigned char c) {
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    char code[8];
    std::snprintf(code, sizeof code, "%04X", c);
    std::string s = std::string("invalid string: control character U+") + code + " (" + names[c] +
                    ") must be escaped to \\u" + code;
    const char* shortcut = c == 8 ? "b" : c == 9 ? "t" : c == 10 ? "n" : c == 12 ? "f" : c == 13 ? "r" : nullptr;
    if (shortcut) s += std::string(" or \\") + shortcut;
    return s;
}

// Bytes of the raw text as a fault quotes them: control characters spelled out.
std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Without the unsigned cast, bytes of 0x80 and up would be negative where char is signed,
        // and UTF-8 text would be spelled out as control characters.
        if (static_cast<unsigned char>(c) <= 0x1F) {
            char code[12];
            std::snprintf(code, sizeof code, "<U+%.4X>", static_cast<unsigned char>(c));
            out += code;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Whether a number from_chars found out of range is too large (else too small to hold):
// the decimal exponent of its first non-zero digit plus the written exponent.
bool magnitude_too_large(std::string_view t) {
    size_t i = t[0] == '-' ? 1 : 0;
    long int_digits = 0, frac_digits = 0, lead = 0;
    bool found = false, point = false, lead_in_int = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            point = true;
            continue;
        }
        point ? ++frac_digits : ++int_digits;
        if (!found && t[i] != '0') {
            found = true;
            lead_in_int = !point;
            // In the fraction this is already the exponent: the third digit after the point stands
            // for 10^-3. In the integer part it is only a position, converted once the number of
            // integer digits is known.
            lead = point ? -frac_digits : int_digits;
        }
    }
    if (!found) return false;
    if (lead_in_int) lead = int_digits - lead;  // digits after it in the integer part
    long exp = 0;
    if (i < t.size()) {
        ++i;
        const bool neg = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        // The cap keeps a very long written exponent from overflowing the long.
        for (; i < t.size(); ++i) exp = std::min(exp * 10 + (t[i] - '0'), 1000000L);
        if (neg) exp = -exp;
    }
    return lead + exp > 0;
}

}  // namespace

const char* JsonParser::token_name(Tok t) {
    switch (t) {
        case Tok::Uninitialized: return "<uninitialized>";
        case Tok::True: return "true literal";
        case Tok::False: return "false literal";
        case Tok::Null: return "null literal";
        case Tok::String: return "string literal";
        case Tok::Number: return "number literal";
        case Tok::BeginArray: return "'['";
        case Tok::BeginObject: return "'{'";
        case Tok::EndArray: return "']'";
        case Tok::EndObject: return "'}'";
        case Tok::Colon: return "':'";
        case Tok::Comma: return "','";
        case Tok::Error: return "<parse error>";
        case Tok::End: return "end of input";
        case Tok::LiteralOrValue: return "'[', '{', or a literal";
    }
    return "unknown token";
}

// Skips blanks and comments, then reads one token. On success p_ and consumed_ stand just past it;
// on a fault consumed_ includes the offending byte, which is what place() and the quoted text are
// based on.
JsonParser::Tok JsonParser::scan() {
    // A byte order mark is accepted only at the very start. The cast matters because 0xEF would
    // compare as negative in a signed char.
    if (p_ == 0 && n_ > 0 && static_cast<unsigned char>(b_[0]) == 0xEF) {
        if (n_ < 2 || static_cast<unsigned char>(b_[1]) != 0xBB)
            return lex_fail("invalid BOM; must be 0xEF 0xBB 0xBF if given", n_ < 2 ? eof() : 2);
        if (n_ < 3 || static_cast<unsigned char>(b_[2]) != 0xBF)
            return lex_fail("invalid BOM; must be 0xEF 0xBB 0xBF if given", n_ < 3 ? eof() : 3);
        p_ = 3;
    }
    // Loops because blanks and comments can alternate any number of times before a token.
    for (;;) {
        while (p_ < n_ && is_space(b_[p_])) ++p_;
        if (p_ >= n_ || b_[p_] != '/') break;
        size_t q = p_ + 1;
        if (q < n_ && b_[q] == '/') {
            // The byte that ends the comment is skipped along with it. A comment running into the
            // end of the text sets extra_eof_, which raises later end-of-input counts by one.
            while (++q < n_ && b_[q] != '\n' && b_[q] != '\r' && b_[q] != '\0') {}
            if (q >= n_) extra_eof_ = 1;
            p_ = std::min(q + 1, n_);
        } else if (q < n_ && b_[q] == '*') {
            for (size_t k = q + 1;; ++k) {
                // The end and an embedded NUL give the same message but different counts, since
                // the NUL is a byte that was really read.
                if (k >= n_) return lex_fail("invalid comment; missing closing '*/'", eof());
                if (b_[k] == '\0') return lex_fail("invalid comment; missing closing '*/'", k + 1);
                if (b_[k] == '*' && k + 1 < n_ && b_[k + 1] == '/') {
                    p_ = k + 2;
                    break;
                }
            }
        } else {
            return lex_fail("invalid comment; expecting '/' or '*' after '/'", q < n_ ? q + 1 : eof());
        }
    }
    if (p_ >= n_) {
        consumed_ = eof();
        return Tok::End;
    }
    const char c = b_[p_];
    auto one = [&](Tok t) {
        consumed_ = ++p_;
        return t;
    };
    switch (c) {
        case '[': return one(Tok::BeginArray);
        case ']': return one(Tok::EndArray);
        case '{': return one(Tok::BeginObject);
        case '}': return one(Tok::EndObject);
        case ':': return one(Tok::Colon);
        case ',': return one(Tok::Comma);
        case 't': return scan_literal("true", 4, Tok::True);
        case 'f': return scan_literal("false", 5, Tok::False);
        case 'n': return scan_literal("null", 4, Tok::Null);
        case '"': return scan_string();
        case '\0': return one(Tok::End);  // a NUL ends the text, as for the library
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return scan_number();
            return lex_fail("invalid literal", p_ + 1);
    }
}

// The first letter was matched by scan()'s switch, so comparison starts at index 1. What follows
// the word is not examined: "truex" yields true here and then fails on 'x' as the next token.
JsonParser::Tok JsonParser::scan_literal(const char* word, size_t len, Tok t) {
    for (size_t i = 1; i < len; ++i) {
        if (p_ + i >= n_) return lex_fail("invalid literal", eof());
        if (b_[p_ + i] != word[i]) return lex_fail("invalid literal", p_ + i + 1);
    }
    p_ += len;
    consumed_ = p_;
    token_value_ = JsonValue();
    if (t != Tok::Null) {
        token_value_.type_ = JsonType::Bool;
        token_value_.b_ = t == Tok::True;
    }
    return t;
}

JsonParser::Tok JsonParser::scan_string() {
    last_reset_ = p_;
    size_t r = p_ + 1;
    char* const start = b_ + r;
    char* w = start;
    for (;;) {
        if (r >= n_) return lex_fail("invalid string: missing closing quote", eof());
        const unsigned char c = static_cast<unsigned char>(b_[r]);
        if (c == '"') break;
        if (c < 0x20) {
            lex_text_ = control_message(c);
            return lex_fail(lex_text_.c_str(), r + 1);
        }
        if (c == '\\') {
            if (r + 1 >= n_) return lex_fail("invalid string: forbidden character after backslash", eof());
            const char e = b_[r + 1];
            const char* simple = std::strchr("\"\\/bfnrt", e);
            // strchr also finds the terminating NUL of its search string, so a NUL after the
            // backslash has to be excluded separately.
            if (simple && e != '\0') {
                static const char decoded[] = "\"\\/\b\f\n\r\t";
                *w++ = decoded[simple - "\"\\/bfnrt"];
                r += 2;
                continue;
            }
            if (e != 'u') return lex_fail("invalid string: forbidden character after backslash", r + 2);
            // Reads four hex digits starting at index at. The returned token only signals success
            // or failure; on Error the fault has already been recorded, so callers just pass it
            // on.
            auto codepoint = [&](size_t at, int& out) {
                out = 0;
                for (size_t i = 0; i < 4; ++i) {
                    if (at + i >= n_) return lex_fail("invalid string: '\\u' must be followed by 4 hex digits", eof());
                    int h = hex_digit(b_[at + i]);
                    if (h < 0) return lex_fail("invalid string: '\\u' must be followed by 4 hex digits", at + i + 1);
                    out = out * 16 + h;
                }
                return Tok::String;
            };
            int cp = 0, low = 0;
            if (codepoint(r + 2, cp) == Tok::Error) return Tok::Error;
            r += 6;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                const char* pair_fault = "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
                if (r >= n_) return lex_fail(pair_fault, eof());
                if (b_[r] != '\\') return lex_fail(pair_fault, r + 1);
                if (r + 1 >= n_) return lex_fail(pair_fault, eof());
                if (b_[r + 1] != 'u') return lex_fail(pair_fault, r + 2);
                if (codepoint(r + 2, low) == Tok::Error) return Tok::Error;
                if (low < 0xDC00 || low > 0xDFFF) return lex_fail(pair_fault, r + 6);
                r += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                // r has already moved past the escape, so the count covers all six of its bytes.
                return lex_fail("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF", r);
            }
            auto put = [&](unsigned v) { *w++ = static_cast<char>(v); };
            if (cp < 0x80) {
                put(static_cast<unsigned>(cp));
            } else if (cp < 0x800) {
                put(0xC0u | (static_cast<unsigned>(cp) >> 6));
                put(0x80u | (static_cast<unsigned>(cp) & 0x3F));
            } else if (cp < 0x10000) {
                put(0xE0u | (static_cast<unsigned>(cp) >> 12));
                put(0x80u | ((static_cast<unsigned>(cp) >> 6) & 0x3F));
                put(0x80u | (static_cast<unsigned>(cp) & 0x3F));
            } else {
                put(0xF0u | (static_cast<unsigned>(cp) >> 18));
                put(0x80u | ((static_cast<unsigned>(cp) >> 12) & 0x3F));
                put(0x80u | ((static_cast<unsigned>(cp) >> 6) & 0x3F));
                put(0x80u | (static_cast<unsigned>(cp) & 0x3F));
            }
            continue;
        }
        if (c < 0x80) {
            *w++ = static_cast<char>(c);
            ++r;
            continue;
        }
        // UTF-8 as RFC 3629 has it: the lead byte fixes how many follow and the first one's range.
        unsigned char lo = 0x80, hi = 0xBF;
        // The narrowed ranges for the first following byte shut out overlong forms (after 0xE0 and
        // 0xF0), surrogates (after 0xED) and code points above U+10FFFF (after 0xF4). Lead bytes
        // 0xC0 and 0xC1 could only begin overlong forms and fall through to the fault.
        int follow = 0;
        if (c >= 0xC2 && c <= 0xDF) follow = 1;
        else if (c == 0xE0) follow = 2, lo = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) follow = 2;
        else if (c == 0xED) follow = 2, hi = 0x9F;
        else if (c == 0xF0) follow = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) follow = 3;
        else if (c == 0xF4) follow = 3, hi = 0x8F;
        else return lex_fail("invalid string: ill-formed UTF-8 byte", r + 1);
        *w++ = static_cast<char>(c);
        for (int i = 1; i <= follow; ++i) {
            if (r + i >= n_) return lex_fail("invalid string: ill-formed UTF-8 byte", eof());
            const unsigned char x = static_cast<unsigned char>(b_[r + i]);
            if (x < lo || x > hi) return lex_fail("invalid string: ill-formed UTF-8 byte", r + i + 1);
            // Only the first following byte has a special range; the others take the full 0x80 to
            // 0xBF.
            lo = 0x80, hi = 0xBF;
            *w++ = static_cast<char>(x);
        }
        r += static_cast<size_t>(follow) + 1;
    }
    p_ = r + 1;
    consumed_ = p_;
    // The view ends at w, not at the closing quote: after decoding, stale source bytes may lie
    // between the two.
    token_value_ = JsonValue::string_view_of({start, static_cast<size_t>(w - start)});
    return Tok::String;
}

// Checks the form by hand first, then lets from_chars convert exactly the accepted span. Integers
// stay integers where they fit; anything else becomes a double.
JsonParser::Tok JsonParser::scan_number() {
    last_reset_ = p_;
    size_t q = p_;
    bool integer = true, negative = false;
    auto digit = [&](size_t at) { return at < n_ && b_[at] >= '0' && b_[at] <= '9'; };
    // The count for a fault at index at: up to and including the bad byte, or the end-of-input
    // count if there is none.
    auto after = [&](size_t at) { return at < n_ ? at + 1 : eof(); };
    if (b_[q] == '-') {
        negative = true;
        if (!digit(++q)) return lex_fail("invalid number; expected digit after '-'", after(q));
    }
    // A leading zero stands alone, so "01" scans as the number 0 followed by the number 1, which
    // run() rejects because no separator lies between them.
    if (b_[q] == '0') ++q;
    else while (digit(q)) ++q;
    if (q < n_ && b_[q] == '.') {
        integer = false;
        if (!digit(++q)) return lex_fail("invalid number; expected digit after '.'", after(q));
        while (digit(q)) ++q;
    }
    if (q < n_ && (b_[q] == 'e' || b_[q] == 'E')) {
        integer = false;
        ++q;
        if (q < n_ && (b_[q] == '+' || b_[q] == '-')) {
            if (!digit(++q)) return lex_fail("invalid number; expected digit after exponent sign", after(q));
        } else if (!digit(q)) {
            return lex_fail("invalid number; expected '+', '-', or digit after exponent", after(q));
        }
        while (digit(q)) ++q;
    }
    const char* first = b_ + p_;
    const char* last = b_ + q;
    p_ = q;
    consumed_ = q;
    token_value_ = JsonValue();
    overflow_.clear();
    if (integer) {
        // The sign picks the type, not the value: "-0" becomes an Int holding 0, while "0" becomes
        // a UInt.
        if (negative) {
            int64_t v = 0;
            if (std::from_chars(first, last, v).ec == std::errc{}) {
                token_value_.type_ = JsonType::Int;
                token_value_.i_ = v;
                return Tok::Number;
            }
        } else {
            uint64_t v = 0;
            if (std::from_chars(first, last, v).ec == std::errc{}) {
                token_value_.type_ = JsonType::UInt;
                token_value_.u_ = v;
                return Tok::Number;
            }
        }
    }
    // Also reached by integers too wide for 64 bits: 18446744073709551616, one above the largest
    // uint64_t, is stored as a Float.
    double d = 0;
    auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double is a fault; too small to tell from zero is zero.
        if (magnitude_too_large({first, static_cast<size_t>(last - first)}))
            overflow_ = "number overflow parsing '" + std::string(first, last) + "'";
        d = negative ? -0.0 : 0.0;
    }
    token_value_.type_ = JsonType::Float;
    token_value_.d_ = d;
    return Tok::Number;
}

// Returns false both for excessive depth and for cancellation; stopped() tells them apart by
// cancelled_. The frame must be pushed before the caller clears key_, since it saves the
// container's own name.
bool JsonParser::open(bool array) {
    if (frames_.size() + 1 > static_cast<size_t>(kMaxJsonDepth)) {
        too_deep_ = true;
        return false;
    }
    if (!live()) return false;
    frames_.push_back({array, static_cast<uint32_t>(stack_.size()), key_, key_len_});
    return true;
}

void JsonParser::push(JsonValue v) {
    v.key_ = key_;
    v.key_len_ = key_len_;
    stack_.push_back(v);
}

// Appending the elements as one block puts inner containers before outer ones. For [1,[2,3]] the
// nodes become 2, 3, then 1 and the inner array (offset 0, count 2), and finally the outer array
// (offset 2, count 2).
void JsonParser::close() {
    Frame f = frames_.back();
    frames_.pop_back();
    auto first = stack_.begin() + f.start, last = stack_.end();
    if (!f.array && last - first > 1) {
        // Key order, and the last of a repeated key: what the library's documents hold.
        auto less = [](const JsonValue& a, const JsonValue& b) { return a.key() < b.key(); };
        if (!std::is_sorted(first, last, less)) std::stable_sort(first, last, less);
        // The sort is stable, so repeated keys stay in source order and skipping each one that has
        // an equal successor keeps the last. {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3 and is
        // packed to a:2, b:3.
        auto out = first;
        for (auto it = first; it != last; ++it) {
            if (it + 1 != last && it[1].key() == it->key()) continue;
            *out++ = *it;
        }
        last = out;
    }
    JsonValue c;
    c.type_ = f.array ? JsonType::Array : JsonType::Object;
    // Offsets until the document stops growing; finish() makes them pointers.
    c.c_.first = reinterpret_cast<const JsonValue*>(static_cast<uintptr_t>(doc_.nodes_.size()));
    c.c_.count = static_cast<size_t>(last - first);
    doc_.nodes_.insert(doc_.nodes_.end(), first, last);
    stack_.resize(f.start);
    // Restores the container's own name, so that push() files it under that name in its parent.
    key_ = f.key;
    key_len_ = f.key_len;
    push(c);
}

// Appends the root last, where JsonDoc::root() looks for it. The pointers may be set only after
// this append, because growing the vector could move the nodes and leave earlier pointers
// dangling.
void JsonParser::finish() {
    doc_.nodes_.push_back(stack_.back());
    doc_.nodes_.back().key_ = nullptr;
    doc_.nodes_.back().key_len_ = 0;
    JsonValue* base = doc_.nodes_.data();
    for (JsonValue& v : doc_.nodes_)
        if (v.is_structured()) v.c_.first = base + reinterpret_cast<uintptr_t>(v.c_.first);
}

void JsonParser::place(size_t consumed, JsonError& err) const {
    const size_t end = std::min(consumed, n_);
    err.line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < end; ++i)
        if (raw_[i] == '\n') ++err.line, line_start = i + 1;
    err.column = static_cast<int>(consumed - line_start);
}

// A scanning fault quotes from the last string or number onwards, not from the bad token: {"a":
// tru} quotes "a": tru} with its key. Passing Uninitialized as expected leaves out the "expected"
// part. The result is false so that callers can return it directly.
bool JsonParser::syntax(Tok got, Tok expected, const char* context, JsonError& err) {
    std::string m = std::string("bad JSON: syntax error while parsing ") + context + " - ";
    if (got == Tok::Error)
        m += std::string(lex_message_) + "; last read: '" +
             quoted(raw_.substr(last_reset_, std::min(consumed_, n_) - std::min(last_reset_, n_))) + "'";
    else
        m += std::string("unexpected ") + token_name(got);
    if (expected != Tok::Uninitialized) m += std::string("; expected ") + token_name(expected);
    err.message = std::move(m);
    place(consumed_, err);
    // The library reads one byte past a number and steps back; stepping back over a line
    // break leaves its column at 0.
    if (got == Tok::Number && consumed_ < n_ && raw_[consumed_] == '\n') err.column = 0;
    return false;
}

// Each turn of the loop takes a value starting at t, then looks at what follows it. On any failure
// the nodes are cleared first, so the document's root reads as null instead of exposing offsets
// not yet made into pointers.
bool JsonParser::run(JsonError& err) {
    err = {};
    auto stopped = [&] {
        doc_.nodes_.clear();
        if (cancelled_) {
            err.message = "reading was cancelled";
        } else {
            err.message = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            place(consumed_, err);
        }
        return false;
    };
    auto fail = [&](Tok got, Tok expected, const char* context) {
        doc_.nodes_.clear();
        return syntax(got, expected, context, err);
    };
    // A key and its ':', then the token that starts its value.
    auto member = [&](Tok& t) {
        if (t != Tok::String) return fail(t, Tok::String, "object key");
        if (!live()) return stopped();
        // The key has to be taken before the next scan(), which may overwrite token_value_. The
        // view itself stays valid because it points into the document's text.
        key_ = token_value_.s_.p;
        key_len_ = static_cast<uint32_t>(token_value_.s_.n);
        t = scan();
        if (t != Tok::Colon) return fail(t, Tok::Colon, "object separator");
        t = scan();
        // The value's first token is not judged here; if it is an Error or out of place, the main
        // loop reports it in the "value" context.
        return true;
    };
    key_ = nullptr;
    key_len_ = 0;
    Tok t = scan();
    bool closed = false;  // a container just closed: go straight to what follows it
    for (;;) {
        if (!closed) {
            switch (t) {
                case Tok::BeginObject:
                case Tok::BeginArray: {
                    const bool array = t == Tok::BeginArray;
                    if (!open(array)) return stopped();
                    key_ = nullptr;
                    key_len_ = 0;
                    t = scan();
                    // An end bracket is accepted in place of a value only here, right after the
                    // opening. After a comma it is a fault, so [1,] fails at the ']'.
                    if (t == (array ? Tok::EndArray : Tok::EndObject)) {
                        close();
                        // Leaves only the switch; the empty container then counts as a finished
                        // value like any scalar.
                        break;
                    }
                    if (!array && !member(t)) return false;
                    continue;
                }
                case Tok::Number:
                    // Checked here and not while scanning, so that a huge number in the wrong
                    // place is reported as an unexpected token instead.
                    if (!overflow_.empty()) {
                        doc_.nodes_.clear();
                        err.message = "bad JSON: " + overflow_;
                        place(consumed_, err);
                        return false;
                    }
                    [[fallthrough]];
                case Tok::True:
                case Tok::False:
                case Tok::Null:
                case Tok::String: push(token_value_); break;
                case Tok::Error: return fail(t, Tok::Uninitialized, "value");
                default: return fail(t, Tok::LiteralOrValue, "value");
            }
        }
        closed = false;
        // No open container means the value just finished was the root. It may be a plain scalar:
        // the text 42 alone is a complete document.
        if (frames_.empty()) break;
        const bool array = frames_.back().array;
        t = scan();
        if (t == Tok::Comma) {
            if (array) {
                key_ = nullptr;
                key_len_ = 0;
                t = scan();
            } else {
                t = scan();
                if (!member(t)) return false;
            }
            continue;
        }
        if (t == (array ? Tok::EndArray : Tok::EndObject)) {
            close();
            // close() has already pushed the container as a value, so the next turn must skip the
            // switch, where the end bracket in t would be taken for a bad value.
            closed = true;
            continue;
        }
        return fail(t, array ? Tok::EndArray : Tok::EndObject, array ? "array" : "object");
    }
    // After the root only blanks and comments may follow; a second value is a fault.
    t = scan();
    if (t != Tok::End) return fail(t, Tok::End, "value");
    finish();
    return true;
}

// The text is needed only during the call, because the document keeps its own copy. cancel may be
// null, which turns polling off.
bool parse_json_doc(std::string_view text, JsonDoc& out, JsonError& err, const std::atomic<bool>* cancel) {
    JsonParser p(text, out, cancel);
    return p.run(err);
}

}  // namespace engine
