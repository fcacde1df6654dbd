/*
 * Turns the text of an effect description into an EffectSource holding parameters, samplers, GLSL
 * blocks and techniques. A scanner hands out tokens with one token of lookahead, and a
 * recursive-descent parser picks a handler from the first word of each declaration and appends the
 * finished item to the result. GLSL bodies bypass the tokens and are cut out as raw text by
 * counting braces. Uses of textures and programs are queued while reading and resolved after the
 * last declaration, so checkReferences must run after parse. The first error ends everything
 * through an exception, and parseEffect hands over the result only when both steps have succeeded.
 */
#include "platform/fx/effect_parser.h"

// Index
//  1. Scanner: characters, comments, lines, tokens
//  2. Grammar: top level, parameters and values, annotations, samplers, glsl blocks, techniques
//  3. Entry: references across declarations, the result

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_set>

namespace lv::fx::ast {

// A linear search that needs both kind and name to match, so a fragment block is not returned when
// a vertex program is asked for. The pointer refers into the blocks vector and stops being valid
// when that vector grows or is destroyed.
const GlslBlock* EffectSource::program(BlockKind kind, std::string_view name) const {
    for (const GlslBlock& block : blocks) {
        if (block.kind == kind && block.name == name)
            return &block;
    }
    return nullptr;
}

// Returns a pointer into the parameters vector, or null when the name is not there. It matches
// parameters of every type, so a caller that needs a texture has to test the type itself, as
// checkReferences does.
const Parameter* EffectSource::parameter(std::string_view name) const {
    for (const Parameter& param : parameters) {
        if (param.name == name)
            return &param;
    }
    return nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------------
// 1. Scanner
// ---------------------------------------------------------------------------------------------

// Parsing stops at the first error; the error travels up as this exception and parseEffect
// turns it into its result. Nothing outside this file sees it.
struct Failure {
    // Counted from 1. It is the line of the offending token or of the construct's start, whichever
    // the code that fails passes in, and not necessarily where scanning stopped.
    int line;
    std::string message;
};

enum class Tok { End, Ident, Number, String, Punct };

// The text is a view into the scanned input, so a token must not outlive it. An End token has
// empty text, which is why callers test the kind before they look at text[0].
struct Token {
    Tok kind = Tok::End;
    std::string_view text;  // identifier, number or punctuation character; string contents raw
    int line = 0;
};

// Compares ASCII ranges directly instead of using the locale-dependent character functions. A byte
// outside these ranges cannot start a name, so a non-ASCII letter outside comments, strings and
// GLSL blocks ends in the unexpected character error.
bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Keeps a position and a line number that advance together: code that steps over a newline has to
// raise line_, or later messages point to the wrong line. Tokens are produced on demand, which
// lets the parser switch to rawBlock in the middle of the text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Does not return, so callers need no return or break after it, and functions that end in a
    // call to it need no final value.
    [[noreturn]] void fail(int line, std::string message) const {
        throw Failure{line, std::move(message)};
    }

    int line() const { return line_; }

    // Skips blanks and comments. An unterminated /* comment is an error at its start.
    void skipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && peekChar(1) == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == '/' && peekChar(1) == '*') {
                int start = line_;
                pos_ += 2;
                while (pos_ < text_.size() && !(text_[pos_] == '*' && peekChar(1) == '/')) {
                    if (text_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                // The loop above stops either on a closing pair or at the end of the text, and
                // this test tells the two apart before the closing pair is stepped over.
                if (pos_ >= text_.size())
                    fail(start, "unterminated /* comment");
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    // Scans one token ahead and then puts pos_ and line_ back, remembering where the token ended.
    // Repeated peeks return the stored token without scanning again. Because it really scans, a
    // peek can already fail on a bad character or an unclosed string.
    Token peek() {
        if (!peeked_) {
            size_t savedPos = pos_;
            int savedLine = line_;
            next_ = scan();
            afterPeekPos_ = pos_;
            afterPeekLine_ = line_;
            pos_ = savedPos;
            line_ = savedLine;
            peeked_ = true;
        }
        return next_;
    }

    // Goes through peek, so a token is scanned once whether or not it was looked at first. Only
    // here do pos_ and line_ move past it.
    Token next() {
        Token token = peek();
        pos_ = afterPeekPos_;
        line_ = afterPeekLine_;
        peeked_ = false;
        return token;
    }

    // Punctuation tokens are one character long, so comparing the first character compares the
    // whole token. The token is left in place for the caller to consume.
    bool nextIs(char punct) {
        Token t = peek();
        return t.kind == Tok::Punct && t.text[0] == punct;
    }
    bool nextIsWord(std::string_view word) {
        Token t = peek();
        return t.kind == Tok::Ident && t.text == word;
    }

    // The context completes the message after the expected character, as in: expected ';' after
    // the annotation name, found end of file. It should therefore read as the rest of that
    // sentence.
    void expect(char punct, std::string_view context) {
        Token t = next();
        if (t.kind != Tok::Punct || t.text[0] != punct) {
            fail(t.line, "expected '" + std::string(1, punct) + "' " + std::string(context) +
                             ", found " + describe(t));
        }
    }

    std::string_view expectIdent(std::string_view what) {
        Token t = next();
        if (t.kind != Tok::Ident)
            fail(t.line, "expected " + std::string(what) + ", found " + describe(t));
        return t.text;
    }

    // Raw text from after the '{' just consumed to its matching '}', which is consumed too.
    // Braces inside GLSL comments do not count.
    std::string_view rawBlock(int openLine) {
        // Drops any token scanned ahead, since it would have been read under effect rules and not
        // as GLSL. As peek restores pos_, the position is still right after the last consumed
        // token, the '{'. A kept token would also make the following next() jump back to its
        // stored end.
        peeked_ = false;
        size_t start = pos_;
        // The '{' already consumed counts as one. For a body such as a { b } } the depth goes 1,
        // 2, 1, 0, and the returned text is everything before the last brace.
        int depth = 1;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
            } else if (c == '/' && peekChar(1) == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
                // Leaves the newline unread so that the next round counts it. Falling through to
                // the shared increment would step over it and lose a line.
                continue;
            } else if (c == '/' && peekChar(1) == '*') {
                pos_ += 2;
                while (pos_ < text_.size() && !(text_[pos_] == '*' && peekChar(1) == '/')) {
                    if (text_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                if (pos_ >= text_.size())
                    break;
                // Steps onto the '/' of the closing pair, and the shared increment at the end of
                // the loop then passes it. Adding two here would swallow the character after the
                // comment, which could be a brace.
                ++pos_;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0) {
                    std::string_view body = text_.substr(start, pos_ - start);
                    ++pos_;
                    return body;
                }
            }
            ++pos_;
        }
        // Reached at the end of the text, also when a comment inside the block is never closed.
        // The opening line is reported because the end of the file would say little about which
        // block is meant.
        fail(openLine, "glsl block has no closing '}'");
    }

    static std::string describe(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "end of file";
            case Tok::String:
                return "a string";
            default:
                return "'" + std::string(t.text) + "'";
        }
    }

private:
    // Gives a zero character beyond the end, so the scanner can test one or two characters ahead
    // without its own bounds checks. The zero matches none of the characters it is compared with.
    char peekChar(size_t ahead) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    // Skips blanks first and takes the line afterwards, so a token carries the line on which it
    // starts. At the end of the text it returns End without moving, however often it is called.
    // Loops that wait for a closing character therefore meet End and fail instead of running on.
    Token scan() {
        skipSpace();
        Token t;
        t.line = line_;
        if (pos_ >= text_.size())
            return t;
        char c = text_[pos_];
        size_t start = pos_;
        if (isIdentStart(c)) {
            while (pos_ < text_.size() && isIdentChar(text_[pos_])) ++pos_;
            t.kind = Tok::Ident;
        } else if (isDigit(c) ||
                   ((c == '-' || c == '+' || c == '.') &&
                    (isDigit(peekChar(1)) || (peekChar(1) == '.' && isDigit(peekChar(2)))))) {
            // Takes the first digit, sign or dot unseen, which also guarantees that text_[pos_ -
            // 1] exists in the loop. In 1e-3 the minus follows an 'e' and belongs to the number,
            // while 1-2 splits into 1 and -2. The loop is deliberately loose: 1.2.3 becomes one
            // token, and number() rejects it as a whole.
            ++pos_;
            while (pos_ < text_.size()) {
                char d = text_[pos_];
                bool exponentSign =
                    (d == '-' || d == '+') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
                if (isDigit(d) || d == '.' || d == 'e' || d == 'E' || exponentSign) {
                    ++pos_;
                } else {
                    break;
                }
            }
            // A C-style float suffix is accepted: 1.0f.
            if (pos_ < text_.size() && (text_[pos_] == 'f' || text_[pos_] == 'F'))
                ++pos_;
            t.kind = Tok::Number;
        } else if (c == '"') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                if (text_[pos_] == '\n')
                    fail(t.line, "string not closed on its line");
                // Steps over the escaped character together with its backslash, so an escaped
                // quote does not end the string. The escapes stay in the token and are resolved
                // later by unescape.
                if (text_[pos_] == '\\')
                    ++pos_;
                ++pos_;
            }
            // Uses >= because a backslash as the very last character moves pos_ one past the end.
            if (pos_ >= text_.size())
                fail(t.line, "string not closed on its line");
            t.kind = Tok::String;
            t.text = text_.substr(start + 1, pos_ - start - 1);
            ++pos_;
            // Returns early because the text was set without its quotes. The shared exit below
            // would set it again from start to pos_, quotes included.
            return t;
        } else if (std::string_view("{}[]<>=;,").find(c) != std::string_view::npos) {
            ++pos_;
            t.kind = Tok::Punct;
        } else {
            fail(line_, "unexpected character '" + std::string(1, c) + "'");
        }
        t.text = text_.substr(start, pos_ - start);
        return t;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool peeked_ = false;
    Token next_;
    size_t afterPeekPos_ = 0;
    int afterPeekLine_ = 1;
};

// ---------------------------------------------------------------------------------------------
// 2. Grammar
// ---------------------------------------------------------------------------------------------

// The pass state names below are listed in the order of these enums.
static_assert(static_cast<int>(gpu::CompareFunc::Always) == 7);
// These checks tie the last enumerator to the last index of its name table in stateValue: three
// cull names give 0 to 2, ten blend names give 0 to 9. An enumerator added or removed before the
// last one stops the build until the table and the check are brought into line.
static_assert(static_cast<int>(gpu::CullMode::CounterClockwise) == 2);
static_assert(static_cast<int>(gpu::BlendFactor::InvDestColor) == 9);

// Each handler is entered with its keyword peeked but not consumed, and takes it itself to get the
// declaration's line. A handler works on a local object and moves it into out_ only when it is
// complete, queueing its references in checks_ on the way.
class Parser {
public:
    Parser(std::string_view text, EffectSource* out) : s_(text), out_(out) {}

    void parse() {
        for (;;) {
            Token t = s_.peek();
            if (t.kind == Tok::End)
                break;
            if (t.kind != Tok::Ident) {
                s_.fail(t.line, "expected a declaration, found " + Scanner::describe(t));
            }
            // The keywords are tested before the type names, and an unknown word fails here
            // instead of being skipped. Each branch consumes at least this first word, so the loop
            // moves forward on every round.
            if (t.text == "glsl") {
                parseGlsl();
            } else if (t.text == "technique") {
                parseTechnique();
            } else if (t.text == "sampler" || t.text == "sampler2D") {
                parseSampler();
            } else if (std::optional<Type> type = typeFromName(t.text)) {
                parseParameter(*type);
            } else {
                s_.fail(t.line, "unknown type or keyword '" + std::string(t.text) + "'");
            }
        }
    }

private:
    static std::optional<Type> typeFromName(std::string_view name) {
        if (name == "float")
            return Type::Float;
        if (name == "float2")
            return Type::Float2;
        if (name == "float3")
            return Type::Float3;
        if (name == "float4")
            return Type::Float4;
        if (name == "float4x4")
            return Type::Float4x4;
        if (name == "texture")
            return Type::Texture;
        return std::nullopt;
    }

    // Uniforms, samplers and programs share one name space in the generated GLSL.
    void claimName(std::string_view name, int line) {
        // Inserting reports whether the name was new, so test and registration are one step. The
        // line passed in is that of the second declaration. Common GLSL blocks have no name and
        // technique names are kept apart, so neither comes through here.
        if (!names_.insert(std::string(name)).second) {
            s_.fail(line, "'" + std::string(name) + "' is declared twice");
        }
    }

    float number(const Token& t) {
        if (t.kind != Tok::Number)
            s_.fail(t.line, "expected a number, found " + Scanner::describe(t));
        // strtof needs a zero-terminated string, which a view into the middle of the input is not.
        // The suffix has to go from the copy as well, because strtof would stop at the 'f' and the
        // check on end below would reject 1.0f.
        std::string copy(t.text);
        if (!copy.empty() && (copy.back() == 'f' || copy.back() == 'F'))
            copy.pop_back();
        char* end = nullptr;
        errno = 0;
        float v = std::strtof(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size()) {
            s_.fail(t.line, "'" + std::string(t.text) + "' is not a number");
        }
        // ERANGE alone is not enough, since strtof may also set it for values too small to
        // represent. So 1e50 becomes infinite and is rejected, while 1e-60 is accepted as the tiny
        // or zero value returned.
        if (errno == ERANGE && std::isinf(v)) {
            s_.fail(t.line, "'" + std::string(t.text) + "' is outside the range of a float");
        }
        return v;
    }

    // Whether f converts to a 32-bit int without leaving its range (-2^31 .. 2^31 - 1).
    static bool fitsInt32(float f) { return f >= -2147483648.0f && f < 2147483648.0f; }
    // The int a float annotation also answers with: truncated, held at the ends of the range.
    static int32_t saturatingInt(float f) {
        // Must come before the range test: a NaN fails every comparison, so it would be taken as
        // out of range and held at the maximum. Otherwise 2.9 gives 2, -2.9 gives -2 and 3e9 gives
        // 2147483647. Converting an out-of-range float with a plain cast is undefined.
        if (std::isnan(f))
            return 0;
        if (!fitsInt32(f))
            return f < 0.0f ? std::numeric_limits<int32_t>::min()
                            : std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(f);
    }

    // --- parameters and values ---------------------------------------------------------------

    void parseParameter(Type type) {
        Parameter param;
        param.type = type;
        param.line = s_.next().line;
        // Peeked only for its line, since expectIdent returns just the text. The same pairing is
        // used for samplers and programs.
        Token nameTok = s_.peek();
        param.name = s_.expectIdent("a parameter name");
        claimName(param.name, nameTok.line);
        if (s_.nextIs('[')) {
            Token bracket = s_.next();
            if (type == Type::Texture)
                s_.fail(bracket.line, "texture arrays are not supported");
            Token count = s_.next();
            char* end = nullptr;
            std::string digits(count.text);
            long n = count.kind == Tok::Number ? std::strtol(digits.c_str(), &end, 10) : 0;
            // The kind is tested first because end is still null when the token was no number.
            // strtol has to use up the whole text, so 4.0 and 4f are refused, as it stops at the
            // dot or the letter. A length too large for a long comes back as the largest long and
            // fails the upper limit.
            if (count.kind != Tok::Number || end != digits.c_str() + digits.size() || n < 1 ||
                n > 4096) {
                s_.fail(count.line, "array length must be a whole number from 1 to 4096");
            }
            param.elements = static_cast<uint32_t>(n);
            s_.expect(']', "after the array length");
        }
        if (s_.nextIs('<'))
            param.annotations = parseAnnotations();
        // A parameter without a length counts as one element. With three components per element
        // and a length of 4, the initial value must have 12 numbers.
        uint32_t floats = componentCount(type) * std::max<uint32_t>(param.elements, 1);
        if (s_.nextIs('=')) {
            Token eq = s_.next();
            if (type == Type::Texture)
                s_.fail(eq.line, "a texture has no initial value");
            std::vector<float> values;
            Token first = s_.peek();
            parseValue(&values);
            // Only the total is compared, not the shape of the braces: {{1, 2}, {3, 4}} and {1, 2,
            // 3, 4} are the same to a parameter of four floats. The line reported is where the
            // value starts.
            if (values.size() != floats) {
                s_.fail(first.line, "'" + param.name + "' needs " + std::to_string(floats) +
                                        " initial values, found " + std::to_string(values.size()));
            }
            param.value = std::move(values);
        } else {
            // Without an initial value the parameter still gets its full count of zeros, so value
            // has the same size whether or not one was written.
            param.value.assign(floats, 0.0f);
        }
        s_.expect(';', "after the parameter '" + param.name + "'");
        out_->parameters.push_back(std::move(param));
    }

    // A number, or braces holding values separated by commas; nesting is flattened in order, up
    // to kMaxValueNesting braces deep (a matrix array needs three).
    static constexpr int kMaxValueNesting = 8;
    void parseValue(std::vector<float>* values, int depth = 0) {
        if (!s_.nextIs('{')) {
            values->push_back(number(s_.next()));
            return;
        }
        Token open = s_.next();
        // The outermost brace is read at depth 0, so eight braces are accepted and the ninth
        // fails. The limit also bounds the recursion, which input could otherwise drive as deep as
        // it has braces.
        if (depth >= kMaxValueNesting) {
            s_.fail(open.line, "initial value nested deeper than " +
                                   std::to_string(kMaxValueNesting) + " braces");
        }
        if (s_.nextIs('}')) {
            s_.fail(s_.peek().line, "empty initial value");
        }
        for (;;) {
            parseValue(values, depth + 1);
            if (s_.nextIs(',')) {
                s_.next();
                if (s_.nextIs('}'))
                    break;  // a trailing comma is fine
                continue;
            }
            break;
        }
        s_.expect('}', "to close the initial value");
    }

    // --- annotations -------------------------------------------------------------------------

    std::vector<Annotation> parseAnnotations() {
        std::vector<Annotation> list;
        s_.expect('<', "to open annotations");
        while (!s_.nextIs('>')) {
            Annotation a;
            Token typeTok = s_.next();
            a.line = typeTok.line;
            if (typeTok.kind != Tok::Ident) {
                s_.fail(typeTok.line,
                        "expected an annotation type (string, float, int, bool), "
                        "found " +
                            Scanner::describe(typeTok));
            }
            if (typeTok.text == "string") {
                a.type = AnnotationType::String;
            } else if (typeTok.text == "float") {
                a.type = AnnotationType::Float;
            } else if (typeTok.text == "int") {
                a.type = AnnotationType::Int;
            } else if (typeTok.text == "bool") {
                a.type = AnnotationType::Bool;
            } else {
                s_.fail(typeTok.line, "unknown annotation type '" + std::string(typeTok.text) +
                                          "' (string, float, int or bool)");
            }
            a.name = s_.expectIdent("an annotation name");
            // Names are unique within one list only. The search is linear over the annotations
            // read so far, and separate lists may reuse a name.
            for (const Annotation& other : list) {
                if (other.name == a.name)
                    s_.fail(a.line, "annotation '" + a.name + "' twice");
            }
            s_.expect('=', "after the annotation name");
            Token v = s_.next();
            switch (a.type) {
                case AnnotationType::String:
                    if (v.kind != Tok::String) {
                        s_.fail(v.line, "annotation '" + a.name + "' needs a \"string\"");
                    }
                    a.stringValue = unescape(v.text);
                    break;
                case AnnotationType::Float:
                    // Numeric and bool annotations fill all three value fields, so a reader can
                    // ask for whichever type it wants. A float of 2.5 also answers as the int 2
                    // and as true.
                    a.floatValue = number(v);
                    a.intValue = saturatingInt(a.floatValue);
                    a.boolValue = a.floatValue != 0.0f;
                    break;
                case AnnotationType::Int: {
                    float f = number(v);
                    // The range is tested before the casts below, because converting a float
                    // outside the int range is undefined.
                    if (!fitsInt32(f)) {
                        s_.fail(v.line, "annotation '" + a.name + "' is " + std::string(v.text) +
                                            ", outside the range of an int");
                    }
                    // Converts to int and back, and a difference means that a fraction was lost:
                    // 1.5 becomes 1 and fails, while 1.0 passes.
                    if (f != static_cast<float>(static_cast<int32_t>(f))) {
                        s_.fail(v.line, "annotation '" + a.name + "' needs a whole number");
                    }
                    a.intValue = static_cast<int32_t>(f);
                    a.floatValue = f;
                    a.boolValue = a.intValue != 0;
                    break;
                }
                case AnnotationType::Bool:
                    if (v.kind == Tok::Ident && v.text == "true") {
                        a.boolValue = true;
                    } else if (v.kind == Tok::Ident && v.text == "false") {
                        a.boolValue = false;
                    } else {
                        s_.fail(v.line, "annotation '" + a.name + "' needs true or false");
                    }
                    a.intValue = a.boolValue ? 1 : 0;
                    a.floatValue = a.boolValue ? 1.0f : 0.0f;
                    break;
            }
            s_.expect(';', "after the annotation '" + a.name + "'");
            list.push_back(std::move(a));
        }
        s_.next();  // '>'
        return list;
    }

    static std::string unescape(std::string_view raw) {
        std::string out;
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            // Turns \n into a newline and \t into a tab; any other escaped character stands for
            // itself, which covers the quote and the backslash. A backslash with nothing after it
            // is kept as it is.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                char c = raw[++i];
                out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
            } else {
                out.push_back(raw[i]);
            }
        }
        return out;
    }

    // --- samplers ----------------------------------------------------------------------------

    void parseSampler() {
        Sampler sampler;
        sampler.line = s_.next().line;
        Token nameTok = s_.peek();
        sampler.name = s_.expectIdent("a sampler name");
        claimName(sampler.name, nameTok.line);
        s_.expect('{', "to open the sampler '" + sampler.name + "'");
        int textureLine = 0;
        while (!s_.nextIs('}')) {
            Token key = s_.next();
            if (key.kind != Tok::Ident) {
                s_.fail(key.line,
                        "expected texture, filter or address, found " + Scanner::describe(key));
            }
            // The field name is checked before the '=' and the value are read, so a misspelled
            // field is reported as such and not as a problem with what follows it.
            if (key.text != "texture" && key.text != "filter" && key.text != "address") {
                s_.fail(key.line, "unknown sampler field '" + std::string(key.text) +
                                      "' (texture, filter or address)");
            }
            s_.expect('=', "after '" + std::string(key.text) + "'");
            Token value = s_.next();
            if (value.kind != Tok::Ident) {
                s_.fail(value.line, "expected a name after '" + std::string(key.text) + " ='");
            }
            if (key.text == "texture") {
                sampler.texture = value.text;
                textureLine = value.line;
            } else if (key.text == "filter") {
                if (value.text == "linear") {
                    sampler.filter = Filter::Linear;
                } else if (value.text == "point") {
                    sampler.filter = Filter::Point;
                } else if (value.text == "linear_mip") {
                    sampler.filter = Filter::LinearMip;
                } else {
                    s_.fail(value.line, "unknown filter '" + std::string(value.text) +
                                            "' (linear, point or linear_mip)");
                }
            } else if (key.text == "address") {
                if (value.text == "clamp") {
                    sampler.address = Address::Clamp;
                } else if (value.text == "wrap") {
                    sampler.address = Address::Wrap;
                } else if (value.text == "mirror") {
                    sampler.address = Address::Mirror;
                } else {
                    s_.fail(value.line, "unknown address mode '" + std::string(value.text) +
                                            "' (clamp, wrap or mirror)");
                }
            }
            s_.expect(';', "after the sampler field");
        }
        s_.next();  // '}'
        if (s_.nextIs(';'))
            s_.next();
        if (sampler.texture.empty()) {
            s_.fail(sampler.line, "sampler '" + sampler.name + "' names no texture");
        }
        // Copies the names before the sampler is moved away in the next statement. In the opposite
        // order the check would be built from a moved-from object. The line is that of the texture
        // name, where a wrong reference has to be corrected.
        checks_.push_back({Check::Texture, sampler.texture, sampler.name, textureLine});
        out_->samplers.push_back(std::move(sampler));
    }

    // --- glsl blocks -------------------------------------------------------------------------

    void parseGlsl() {
        GlslBlock block;
        Token keyword = s_.next();
        Token kind = s_.next();
        if (kind.kind == Tok::Ident && kind.text == "common") {
            block.kind = BlockKind::Common;
        } else if (kind.kind == Tok::Ident && kind.text == "vertex") {
            block.kind = BlockKind::Vertex;
        } else if (kind.kind == Tok::Ident && kind.text == "fragment") {
            block.kind = BlockKind::Fragment;
        } else {
            s_.fail(kind.line, "expected common, vertex or fragment after 'glsl', found " +
                                   Scanner::describe(kind));
        }
        if (block.kind != BlockKind::Common) {
            Token nameTok = s_.peek();
            block.name = s_.expectIdent("a program name");
            claimName(block.name, nameTok.line);
        }
        // From here to rawBlock nothing may be peeked: the GLSL would be scanned as effect tokens,
        // and a character such as '(' or '#' would fail. The brace is taken with next and not with
        // expect because its line is needed below.
        Token open = s_.next();
        if (open.kind != Tok::Punct || open.text[0] != '{') {
            s_.fail(open.line,
                    "expected '{' to open the glsl block, found " + Scanner::describe(open));
        }
        // The text starts right after the '{', so this is the line on which its first character
        // lies, even when the brace stands below the keyword.
        block.line = open.line;
        block.text = s_.rawBlock(open.line);
        (void)keyword;
        out_->blocks.push_back(std::move(block));
    }

    // --- techniques and passes ---------------------------------------------------------------

    void parseTechnique() {
        Technique technique;
        technique.line = s_.next().line;
        technique.name = s_.expectIdent("a technique name");
        // Compared with other techniques only, so a technique may have the same name as a
        // parameter, sampler or program.
        for (const Technique& other : out_->techniques) {
            if (other.name == technique.name) {
                s_.fail(technique.line, "technique '" + technique.name + "' is declared twice");
            }
        }
        s_.expect('{', "to open the technique '" + technique.name + "'");
        while (!s_.nextIs('}')) {
            Token t = s_.peek();
            if (t.kind != Tok::Ident || t.text != "pass") {
                s_.fail(t.line, "expected 'pass' in technique '" + technique.name + "', found " +
                                    Scanner::describe(t));
            }
            technique.passes.push_back(parsePass());
        }
        s_.next();  // '}'
        if (s_.nextIs(';'))
            s_.next();
        if (technique.passes.empty()) {
            s_.fail(technique.line, "technique '" + technique.name + "' has no pass");
        }
        out_->techniques.push_back(std::move(technique));
    }

    // Reads one pass, whose name and annotations are both optional. The vertex and fragment keys
    // name programs and are stored apart; each other key becomes a StateValue, kept in the order
    // written, repeats included.
    Pass parsePass() {
        Pass pass;
        pass.line = s_.next().line;
        if (s_.peek().kind == Tok::Ident)
            pass.name = s_.next().text;
        if (s_.nextIs('<'))
            pass.annotations = parseAnnotations();
        s_.expect('{', "to open the pass");
        int vertexLine = 0;
        int fragmentLine = 0;
        while (!s_.nextIs('}')) {
            Token key = s_.next();
            if (key.kind != Tok::Ident) {
                s_.fail(key.line, "expected a pass state, found " + Scanner::describe(key));
            }
            s_.expect('=', "after '" + std::string(key.text) + "'");
            Token value = s_.next();
            if (value.kind != Tok::Ident) {
                s_.fail(value.line, "expected a name after '" + std::string(key.text) + " ='");
            }
            if (key.text == "vertex") {
                pass.vertex = value.text;
                vertexLine = value.line;
            } else if (key.text == "fragment") {
                pass.fragment = value.text;
                fragmentLine = value.line;
            } else {
                pass.states.push_back(stateValue(key, value));
            }
            s_.expect(';', "after the pass state '" + std::string(key.text) + "'");
        }
        s_.next();  // '}'
        std::string label = pass.name.empty() ? "pass" : "pass '" + pass.name + "'";
        // An empty name means that the key was not given, since a value has to be an identifier.
        // Both programs are required, and the pass's own line is reported because there is no key
        // to point at.
        if (pass.vertex.empty())
            s_.fail(pass.line, label + " has no vertex program");
        if (pass.fragment.empty())
            s_.fail(pass.line, label + " has no fragment program");
        // Only queued here, because the program may be declared further down. The label goes along
        // so that the later message can still name the pass.
        checks_.push_back({Check::Vertex, pass.vertex, label, vertexLine});
        checks_.push_back({Check::Fragment, pass.fragment, label, fragmentLine});
        return pass;
    }

    // Maps a key and its value word to a render state and a number. Switches become 0 or 1, and
    // the other states become the index of the word in a table, which has to equal the value of
    // the matching gpu enumerator. A new state needs a branch here.
    StateValue stateValue(const Token& key, const Token& value) {
        using gpu::RenderState;
        StateValue sv;
        sv.line = key.line;
        std::string_view v = value.text;
        auto onOff = [&]() -> uint32_t {
            if (v == "on" || v == "true")
                return 1;
            if (v == "off" || v == "false")
                return 0;
            s_.fail(value.line, "'" + std::string(key.text) + "' takes on or off, found '" +
                                    std::string(v) + "'");
        };
        if (key.text == "depth_test") {
            sv.state = RenderState::DepthEnable;
            sv.value = onOff();
        } else if (key.text == "depth_write") {
            sv.state = RenderState::DepthWrite;
            sv.value = onOff();
        } else if (key.text == "blend") {
            sv.state = RenderState::BlendEnable;
            sv.value = onOff();
        } else if (key.text == "depth_func") {
            static constexpr std::string_view names[] = {"never",         "less",    "equal",
                                                         "less_equal",    "greater", "not_equal",
                                                         "greater_equal", "always"};
            sv.state = RenderState::DepthFunc;
            // For less_equal the index is 3, and that number is stored as the state's value.
            // Reordering the table would silently change what the words mean.
            sv.value = pick(names, value,
                            "never, less, equal, less_equal, greater, not_equal, "
                            "greater_equal or always");
        } else if (key.text == "cull") {
            static constexpr std::string_view names[] = {"none", "cw", "ccw"};
            sv.state = RenderState::CullMode;
            sv.value = pick(names, value, "none, cw or ccw");
        } else if (key.text == "src_blend" || key.text == "dest_blend") {
            static constexpr std::string_view names[] = {
                "zero",          "one",        "src_color",      "inv_src_color", "src_alpha",
                "inv_src_alpha", "dest_alpha", "inv_dest_alpha", "dest_color",    "inv_dest_color"};
            sv.state = key.text == "src_blend" ? RenderState::SrcBlend : RenderState::DestBlend;
            sv.value = pick(names, value,
                            "zero, one, src_color, inv_src_color, src_alpha, inv_src_alpha, "
                            "dest_alpha, inv_dest_alpha, dest_color or inv_dest_color");
        } else {
            s_.fail(key.line, "unknown pass state '" + std::string(key.text) + "'");
        }
        return sv;
    }

    // The names are listed in the order of the matching gpu enum.
    template <size_t N>
    uint32_t pick(const std::string_view (&names)[N], const Token& value, const char* choices) {
        // The array size is deduced from the argument, so the loop follows the table when entries
        // are added. The choices text is separate and has to be extended by hand.
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == value.text)
                return static_cast<uint32_t>(i);
        }
        s_.fail(value.line, "unknown value '" + std::string(value.text) + "' (" + choices + ")");
    }

public:
    // References may point forward in the file, so they are resolved once everything is read.
    void checkReferences() {
        // Runs in the order in which the references were read, so the first unresolved one in the
        // text is reported. It reads out_ through parameter() and program(), which therefore have
        // to be completely filled by then.
        for (const Check& check : checks_) {
            switch (check.kind) {
                case Check::Texture: {
                    const Parameter* texture = out_->parameter(check.name);
                    // The name has to exist and be a texture: a float parameter of that name is
                    // refused with the same message.
                    if (texture == nullptr || texture->type != Type::Texture) {
                        s_.fail(check.line, "sampler '" + check.user + "': '" + check.name +
                                                "' is not a texture parameter");
                    }
                    break;
                }
                case Check::Vertex:
                    if (out_->program(BlockKind::Vertex, check.name) == nullptr) {
                        s_.fail(check.line,
                                check.user + ": '" + check.name + "' is not a glsl vertex block");
                    }
                    break;
                case Check::Fragment:
                    if (out_->program(BlockKind::Fragment, check.name) == nullptr) {
                        s_.fail(check.line,
                                check.user + ": '" + check.name + "' is not a glsl fragment block");
                    }
                    break;
            }
        }
    }

private:
    // One reference waiting to be resolved. It holds its own copies of the names, so it does not
    // depend on the sampler or pass that made it, which has been moved on by the time it is
    // checked.
    struct Check {
        enum Kind { Texture, Vertex, Fragment } kind;
        std::string name;  // what is referred to
        std::string user;  // who refers to it, for the message
        int line;
    };

    Scanner s_;
    // Not owned, and filled bit by bit, so after a failure it holds the declarations completed so
    // far.
    EffectSource* out_;
    std::vector<Check> checks_;
    std::unordered_set<std::string> names_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// 3. Entry
// ---------------------------------------------------------------------------------------------

bool parseEffect(std::string_view text, EffectSource* out, ParseError* error) {
    // Parsing goes into a local object so that the caller's *out stays as it was when an error
    // occurs halfway.
    EffectSource result;
    try {
        Parser parser(text, &result);
        parser.parse();
        parser.checkReferences();
    } catch (const Failure& failure) {
        // The error pointer may be null when the caller only wants to know whether parsing worked;
        // out is written without such a test and must be valid. Only Failure is caught, so other
        // exceptions, such as running out of memory, pass on to the caller.
        if (error != nullptr)
            *error = ParseError{failure.line, failure.message};
        return false;
    }
    *out = std::move(result);
    return true;
}

}  // namespace lv::fx::ast
