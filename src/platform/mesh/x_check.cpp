// The reading order below follows the importer's own parser object by object: a token here is
// exactly what its tokenizer returns (text: a run of non-space characters or one of ; , { },
// comments only where a token starts; binary: one tagged token), and numbers are read where it
// reads them. Wherever the importer is loose this is strict, never the other way round, so a
// file that passes is read by the importer along the same path.
#include "platform/mesh/x_check.h"

#include <zlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lv::mesh::detail {
namespace {

// Walks an X file held in memory and either accepts it or reports the first reason to refuse it.
// checkX tests the 16-byte header, inflates a compressed body into the caller's vector and gives
// the body to a Checker, whose file() descends through frames, meshes and material lists. All of
// its readers share one cursor, p_, which only moves forward, so each must leave it right after
// what it consumed. A refusal at any depth is thrown as a Refused, which checkX turns into a
// message and a false return; the numbers and names read are checked and then dropped.
struct Refused {
    std::string reason;
};

// One decompressed MSZip block is at most this large (the importer's own bound).
constexpr size_t kMsZipBlock = 32786;

// Six fixed characters whatever the C locale; taking unsigned char keeps bytes from 0x80 up
// positive.
bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isDelimiter(unsigned char c) {
    return c == ';' || c == ',' || c == '{' || c == '}';
}

// Names match whole and with case. *why is written only when the result is true, and it points at
// a literal, so it outlives the call.
bool isRefusedObject(std::string_view name, const char** why) {
    static const struct {
        const char* name;
        const char* why;
    } kRefused[] = {
        {"SkinWeights", "skinning (SkinWeights) is not supported"},
        {"XSkinMeshHeader", "skinning (XSkinMeshHeader) is not supported"},
        {"AnimationSet", "animation (AnimationSet) is not supported"},
        {"Animation", "animation (Animation) is not supported"},
        {"AnimationKey", "animation (AnimationKey) is not supported"},
        {"AnimTicksPerSecond", "animation (AnimTicksPerSecond) is not supported"},
        {"MeshVertexColors", "vertex colours (MeshVertexColors) are not supported"},
    };
    for (const auto& r : kRefused)
        if (name == r.name) {
            *why = r.why;
            return true;
        }
    return false;
}

// Borrows the range [begin, end), which must stay unchanged while the check runs. One instance
// serves one call of file(), since the cursor is not rewound.
class Checker {
public:
    Checker(const unsigned char* begin, const unsigned char* end, bool binary, size_t floatSize)
        : begin_(begin), p_(begin), end_(end), binary_(binary), floatSize_(floatSize) {}

    void file() {
        if (!binary_)
            skipLine();  // the rest of the header line
        size_t meshes = 0;
        for (;;) {
            // Empty can only mean the end of the file: a text token has at least one character,
            // and a binary name of length zero is refused.
            const std::string t = next();
            if (t.empty())
                break;
            if (t == "template")
                templateObject();
            else if (t == "Frame")
                meshes += frame(1);
            else if (t == "Mesh")
                mesh(), ++meshes;
            else if (t == "Material")
                refuse("a material outside a mesh's material list is not supported");
            else if (t == "}")
                refuse("a '}' without its '{'");
            else
                unknownObject(t);
        }
        // Meshes inside frames count too, because frame() returns the number found at its own
        // level and below.
        if (meshes == 0)
            refuse("no mesh in the file");
    }

    [[noreturn]] void refuse(const std::string& reason) const {
        std::string where;
        if (binary_) {
            where = " (at byte " + std::to_string(p_ - begin_) + " of the body)";
        } else {
            size_t line = 1;
            for (const unsigned char* q = begin_; q < p_ && q < end_; ++q) line += *q == '\n';
            where = " (line " + std::to_string(line) + ")";
        }
        throw Refused{reason + where};
    }

private:
    // p_ never passes end_, so the conversion to unsigned cannot wrap. Bounds are tested against
    // this count instead of by forming p_ + n, which could point outside the buffer.
    size_t left() const { return static_cast<size_t>(end_ - p_); }

    // ---- tokens ---------------------------------------------------------------------------

    void skipLine() {
        while (p_ < end_) {
            const unsigned char c = *p_++;
            // For a CR LF pair this stops after the CR; the LF is then skipped as ordinary space.
            if (c == '\n' || c == '\r')
                return;
        }
    }

    void skipSpace() {
        // Loops because a comment may be followed by more space and another comment.
        for (;;) {
            while (p_ < end_ && isSpace(*p_)) ++p_;
            if (p_ < end_ && (*p_ == '#' || (*p_ == '/' && left() > 1 && p_[1] == '/')))
                skipLine();
            else
                return;
        }
    }

    uint16_t word() {
        if (left() < 2)
            refuse("the file ends inside a token");
        // Built byte by byte as little-endian, so neither the alignment of p_ nor the host's byte
        // order matters: bytes 14 00 give 0x14.
        const uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t dword() {
        if (left() < 4)
            refuse("the file ends inside a token");
        const uint32_t v = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) |
                           (uint32_t(p_[3]) << 24);
        p_ += 4;
        return v;
    }
    // Takes 64 bits so that a count times an element size arrives unwrapped: 0xffffffff elements
    // of 4 bytes are 17179869180, which is compared with left() as it is.
    void skipBytes(uint64_t n) {
        if (n > left())
            refuse("a token runs past the end of the file");
        p_ += n;
    }

    // The next token as the importer's tokenizer spells it; empty at the end of the file.
    std::string next() { return nextToken(nullptr); }

    std::string nextToken(bool* isWord) {
        if (isWord)
            *isWord = false;
        if (!binary_) {
            skipSpace();
            if (p_ >= end_)
                return {};
            if (isDelimiter(*p_))
                return std::string(1, static_cast<char>(*p_++));
            const unsigned char* start = p_;
            while (p_ < end_ && !isSpace(*p_) && !isDelimiter(*p_)) ++p_;
            if (isWord)
                *isWord = true;
            return std::string(reinterpret_cast<const char*>(start), p_ - start);
        }
        // While numbers remain, p_ is inside a list's payload and the next two bytes are no tag. A
        // transform whose list holds 17 floats has one left after readFloats(16), so the search
        // for its '}' ends here.
        if (listLeft_ != 0)
            refuse("a list of numbers is longer than its object");
        if (left() == 0)
            return {};
        const uint16_t tag = word();
        switch (tag) {
            case 1:
            case 2: {
                const uint32_t length = dword();
                if (length == 0)
                    refuse("an empty name or string");
                // Checked before the string is built, so a false length cannot cause a large
                // allocation or a read past the end.
                if (length > left())
                    refuse("a name or string runs past the end of the file");
                std::string s(reinterpret_cast<const char*>(p_), length);
                p_ += length;
                if (tag == 2) {
                    // The importer steps over the separator that ends a string without looking.
                    const uint16_t end = word();
                    if (end != 0x14 && end != 0x13)
                        refuse("a string not followed by ';' or ','");
                }
                // Otherwise a binary name spelled '{' would equal the real brace in the
                // comparisons below and upset the matching of braces.
                if (s.size() == 1 && isDelimiter(static_cast<unsigned char>(s[0])))
                    refuse("a name that reads as punctuation");
                if (isWord)
                    *isWord = true;
                return s;
            }
            case 3:
                skipBytes(4);
                return "<integer>";
            case 5:
                skipBytes(16);
                return "<guid>";
            case 6:
                skipBytes(uint64_t(dword()) * 4);
                return "<int_list>";
            case 7:
                skipBytes(uint64_t(dword()) * floatSize_);
                return "<flt_list>";
            case 0x0a:
                return "{";
            case 0x0b:
                return "}";
            case 0x0c:
                return "(";
            case 0x0d:
                return ")";
            case 0x0e:
                return "[";
            case 0x0f:
                return "]";
            case 0x10:
                return "<";
            case 0x11:
                return ">";
            case 0x12:
                return ".";
            case 0x13:
                return ",";
            case 0x14:
                return ";";
            case 0x1f:
                return "template";
            default:
                // These tags carry no payload, so p_ already stands at the next tag.
                if (tag >= 0x28 && tag <= 0x34)
                    return "<type>";  // WORD, DWORD, FLOAT ... array
                refuse("unknown binary token " + std::to_string(tag));
        }
    }

    void expect(const char* token, const char* what) {
        if (next() != token)
            refuse(std::string("expected ") + what);
    }

    // A data object's head: an optional name, then '{'.
    void head() {
        const std::string t = next();
        if (t.empty())
            refuse("the file ends before an object's '{'");
        // The short-circuit matters: for "Mesh {" the second next() is not called and the first
        // number stays unread; for "Mesh cube {" it takes the brace after the name.
        if (t != "{" && next() != "{")
            refuse("expected '{' after the object's name");
    }

    // ---- numbers --------------------------------------------------------------------------

    // Text: after a number the importer wants ',' or ';' (after spaces and comments).
    void separator() {
        skipSpace();
        if (p_ >= end_ || (*p_ != ',' && *p_ != ';'))
            refuse("expected ',' or ';' after a number");
        ++p_;
    }
    // Text: an optional ',' or ';' (after spaces and comments).
    void optionalSeparator() {
        // Binary numbers lie next to each other in counted lists, with no separators to step over.
        if (binary_)
            return;
        skipSpace();
        if (p_ < end_ && (*p_ == ',' || *p_ == ';'))
            ++p_;
    }

    // Called only when the current list is used up. It leaves p_ on the first number and sets how
    // many follow; readInt and readFloat then take them one at a time, so one list may run across
    // several fields of an object. A lone integer token acts as a list of one.
    void listStart(bool floats) {
        const uint16_t tag = word();
        if (tag == (floats ? 7 : 6)) {
            const uint32_t n = dword();
            // A zero here would make the caller's decrement of listLeft_ wrap round to a huge
            // count.
            if (n == 0)
                refuse("an empty list of numbers");
            // The whole list is measured once, so readFloat can copy without a test of its own:
            // three 4-byte floats need 12 bytes left.
            if (uint64_t(n) * (floats ? floatSize_ : 4) > left())
                refuse("a list of numbers runs past the end of the file");
            listLeft_ = n;
        } else if (!floats && tag == 3) {
            listLeft_ = 1;
        } else {
            refuse(floats ? "expected a list of floats" : "expected a list of integers");
        }
        listFloats_ = floats;
    }

    // The result is at most 0x7fffffff in both encodings.
    uint32_t readInt() {
        if (binary_) {
            if (listLeft_ == 0)
                listStart(false);
            else if (listFloats_)
                refuse("an integer where the list holds floats");
            --listLeft_;
            const uint32_t v = dword();
            if (v > 0x7fffffffu)
                refuse("a number too large for a count or index");
            return v;
        }
        skipSpace();
        if (p_ >= end_)
            refuse("the file ends where a number should be");
        if (*p_ == '-')
            refuse("a negative count or index");
        if (!isDigit(*p_))
            refuse("expected a number");
        uint64_t v = 0;
        while (p_ < end_ && isDigit(*p_)) {
            // v is at most 0x7fffffff before each step, so the product fits easily in 64 bits.
            // "4294967297" is refused at its tenth digit, where 32-bit arithmetic would have
            // wrapped to 1.
            v = v * 10 + (*p_++ - '0');
            if (v > 0x7fffffffu)
                refuse("a number too large for a count or index");
        }
        separator();
        return static_cast<uint32_t>(v);
    }

    // Checks the form and range of one number and moves past it; the value itself is not kept.
    void readFloat() {
        if (binary_) {
            if (listLeft_ == 0)
                listStart(true);
            else if (!listFloats_)
                refuse("a float where the list holds integers");
            --listLeft_;
            double v = 0.0;
            // The list's bounds were checked when it started.
            if (floatSize_ == 8) {
                // memcpy because p_ need not be aligned for a double or a float.
                std::memcpy(&v, p_, 8);
            } else {
                float f = 0.0f;
                std::memcpy(&f, p_, 4);
                v = f;
            }
            p_ += floatSize_;
            // Written as a negated <= so that NaN, for which every ordered comparison is false, is
            // refused along with infinity. An 8-byte value such as 1e39 is finite but also
            // refused, as it does not fit in a float.
            if (!(std::fabs(v) <= FLT_MAX))
                refuse("a number that is not finite");
            return;
        }
        skipSpace();
        if (p_ >= end_)
            refuse("the file ends where a number should be");
        // sign? digits ('.' digits)? ([eE] sign? digits)? -- nothing looser.
        const unsigned char* start = p_;
        if (*p_ == '-' || *p_ == '+')
            ++p_;
        // Returns how many digits it passed, so zero tells that a required group is missing.
        auto digits = [&] {
            const unsigned char* d = p_;
            while (p_ < end_ && isDigit(*p_)) ++p_;
            return p_ - d;
        };
        // Digits must come before the point: ".5" and a bare "-" are refused.
        if (digits() == 0)
            refuse("expected a number");
        // The importer reads "1,5" as one and a half: a comma straight after the whole part,
        // followed by a digit, is ambiguous.
        if (left() > 1 && *p_ == ',' && isDigit(p_[1]))
            refuse("a decimal comma");
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0)
                refuse("expected digits after a decimal point");
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '-' || *p_ == '+'))
                ++p_;
            if (digits() == 0)
                refuse("expected digits in an exponent");
        }
        // strtod needs a terminated string, which the input range does not provide. The limit of
        // 64 lets the number and its terminator fit the 65-byte buffer.
        const size_t length = static_cast<size_t>(p_ - start);
        if (length > 64)
            refuse("a number longer than 64 characters");
        char buffer[65];
        std::memcpy(buffer, start, length);
        buffer[length] = '\0';
        const double v = std::strtod(buffer, nullptr);
        // strtod gives infinity for "1e999", which fails here just as "1e39" does.
        if (!(std::fabs(v) <= FLT_MAX))
            refuse("a number out of the range of a float");
        separator();
    }

    void readFloats(int n) {
        for (int i = 0; i < n; ++i) readFloat();
        // Takes the mark that closes a group in text: in "1;2;3;," each number consumes its own
        // ';' and this consumes the comma.
        optionalSeparator();
    }

    // A count of elements that each take at least two bytes of the file.
    uint32_t readCount(const char* what) {
        const uint32_t n = readInt();
        // Two bytes is the least a text number takes, a digit and its separator. The test bounds
        // the loops and allocations that use the count: 1000000 elements with 500 bytes left are
        // refused, since 2000000 > 500.
        if (uint64_t(n) * 2 > left())
            refuse(std::string("a count of ") + what + " (" + std::to_string(n) +
                   ") beyond what the rest of the file can hold");
        return n;
    }

    std::string readString() {
        if (binary_) {
            // Tokens tagged as a name or as a string both pass; punctuation and numbers do not.
            bool isWord = false;
            std::string s = nextToken(&isWord);
            if (!isWord)
                refuse("expected a texture name");
            if (s.size() > kMaxTextureName)
                refuse("a texture name longer than " + std::to_string(kMaxTextureName) + " bytes");
            return s;
        }
        skipSpace();
        if (p_ >= end_ || *p_ != '"')
            refuse("expected a quoted texture name");
        // Scans the raw bytes instead of calling next(), so spaces, braces and semicolons between
        // the quotes belong to the name.
        const unsigned char* start = ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ >= end_)
            refuse("a texture name without its closing quote");
        if (static_cast<size_t>(p_ - start) > kMaxTextureName)
            refuse("a texture name longer than " + std::to_string(kMaxTextureName) + " bytes");
        // p_ is on the closing quote here, so p_[1] is the byte right after it; no space is
        // allowed between them. The step of two below passes both.
        if (left() < 2 || p_[1] != ';')
            refuse("expected ';' right after a texture name's closing quote");
        std::string s(reinterpret_cast<const char*>(start), p_ - start);
        p_ += 2;
        return s;
    }

    // ---- objects --------------------------------------------------------------------------

    void unknownObject(const std::string& name) {
        const char* why = nullptr;
        if (isRefusedObject(name, &why))
            refuse(why);
        // Skipped the importer's way: up to the first '{', then to its matching '}'.
        for (;;) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside an object '" + name.substr(0, 64) + "'");
            // The name is cut to 64 bytes in the messages because a text word can be as long as
            // the file.
            if (t == "{")
                break;
        }
        // Nesting is counted, not recursed into, so its depth costs no stack. The '{' just read is
        // level 1, and "{ a { b } }" ends at the second '}'.
        size_t depth = 1;
        while (depth > 0) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside an object '" + name.substr(0, 64) + "'");
            if (t == "{")
                ++depth;
            else if (t == "}")
                --depth;
        }
    }

    void templateObject() {
        head();
        // The first token after '{' is stepped over whatever it is. From there the first '}' ends
        // the template, with no count of nested braces.
        if (next().empty())
            refuse("the file ends inside a template");
        for (;;) {
            const std::string t = next();
            if (t == "}")
                return;
            if (t.empty())
                refuse("the file ends inside a template");
        }
    }

    // Returns the number of meshes in this frame and its child frames. The depth starts at 1 for a
    // top-level frame, and its limit bounds the recursion, since each nested frame uses another
    // stack level.
    size_t frame(size_t depth) {
        if (depth > kMaxFrameDepth)
            refuse("frames nested deeper than " + std::to_string(kMaxFrameDepth));
        head();
        size_t meshes = 0;
        for (;;) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside a frame");
            if (t == "}")
                return meshes;
            if (t == "Frame")
                meshes += frame(depth + 1);
            else if (t == "FrameTransformMatrix")
                transform();
            else if (t == "Mesh")
                mesh(), ++meshes;
            else
                unknownObject(t);
        }
    }

    void transform() {
        head();
        // In text the sixteenth number takes the first ';' of a closing ";;" and the group's
        // optional separator takes the second, leaving '}' next.
        readFloats(16);
        expect("}", "'}' after a transform's sixteen numbers");
    }

    // Vertices and faces come first, in that order; the lists after them may come in any order,
    // each at most once. Their sizes are checked against the vertex count, face count and corner
    // counts read here.
    void mesh() {
        head();
        const uint32_t vertices = readCount("vertices");
        if (vertices == 0)
            refuse("a mesh without vertices");
        for (uint32_t v = 0; v < vertices; ++v) readFloats(3);
        const uint32_t faces = readCount("faces");
        if (faces == 0)
            refuse("a mesh without faces");
        // Keeps each face's corner count because meshNormals must find the same one. The size is
        // already bounded by readCount.
        std::vector<uint32_t> corners(faces);
        for (uint32_t f = 0; f < faces; ++f) {
            const uint32_t n = readCount("corners");
            if (n < 3)
                refuse("face " + std::to_string(f) + " has fewer than three corners");
            corners[f] = n;
            for (uint32_t c = 0; c < n; ++c) {
                const uint32_t index = readInt();
                // Valid indices run from 0 to vertices - 1: with 24 vertices, 23 passes and 24 is
                // refused.
                if (index >= vertices)
                    refuse("face " + std::to_string(f) + " uses vertex " + std::to_string(index) +
                           " of " + std::to_string(vertices));
            }
            // For "3;0,1,2;," the count takes its ';', the indices take ',', ',' and ';', and this
            // takes the last comma.
            optionalSeparator();
        }

        bool normals = false, texCoords = false, materialList = false;
        for (;;) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside a mesh");
            if (t == "}")
                return;
            if (t == "MeshNormals") {
                if (normals)
                    refuse("a mesh with two lists of normals");
                normals = true;
                meshNormals(corners);
            } else if (t == "MeshTextureCoords") {
                if (texCoords)
                    refuse("a mesh with two sets of texture coordinates");
                texCoords = true;
                meshTextureCoords(vertices);
            } else if (t == "MeshMaterialList") {
                if (materialList)
                    refuse("a mesh with two material lists");
                materialList = true;
                meshMaterialList(faces);
            } else {
                unknownObject(t);
            }
        }
    }

    // Normals have their own table and indices, so their number may differ from the vertices': a
    // cube can have 8 vertices and 6 normals. The faces must match the mesh's in number and in
    // corners, since the two lists are paired corner by corner.
    void meshNormals(const std::vector<uint32_t>& corners) {
        head();
        const uint32_t normals = readCount("normals");
        for (uint32_t n = 0; n < normals; ++n) readFloats(3);
        // readInt is enough here, as the count must equal the mesh's already bounded face count.
        const uint32_t faces = readInt();
        if (faces != corners.size())
            refuse("normals for " + std::to_string(faces) + " faces in a mesh of " +
                   std::to_string(corners.size()));
        for (uint32_t f = 0; f < faces; ++f) {
            if (readInt() != corners[f])
                refuse("normal face " + std::to_string(f) + " has another number of corners");
            for (uint32_t c = 0; c < corners[f]; ++c) {
                const uint32_t index = readInt();
                // An empty table fails at the first corner, because a mesh that got this far has
                // at least one face with three corners.
                if (index >= normals)
                    refuse("normal face " + std::to_string(f) + " uses normal " +
                           std::to_string(index) + " of " + std::to_string(normals));
            }
            optionalSeparator();
        }
        expect("}", "'}' after a mesh's normals");
    }

    void meshTextureCoords(uint32_t vertices) {
        head();
        const uint32_t n = readInt();
        // Pairs have no indices of their own and go with the vertices by position, so the counts
        // must be equal. That also bounds the loop below.
        if (n != vertices)
            refuse(std::to_string(n) + " texture coordinates for " + std::to_string(vertices) +
                   " vertices");
        for (uint32_t i = 0; i < n; ++i) readFloats(2);
        expect("}", "'}' after a mesh's texture coordinates");
    }

    void meshMaterialList(uint32_t faces) {
        head();
        const uint32_t declared = readInt();
        const uint32_t count = readInt();
        // One index is accepted for a mesh of any number of faces; otherwise there must be one per
        // face.
        if (count != faces && count != 1)
            refuse("material indices for " + std::to_string(count) + " faces in a mesh of " +
                   std::to_string(faces));
        uint32_t highest = 0;
        // Only the largest index is kept, because the number of materials to compare it with is
        // not known until the list has been read to its end.
        for (uint32_t i = 0; i < count; ++i) highest = std::max(highest, readInt());
        if (!binary_ && p_ < end_ && *p_ == ';')
            ++p_;  // the importer's extra step over a second ';', without skipping spaces

        size_t materials = 0;
        for (;;) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside a material list");
            if (t == "}")
                break;
            if (t == "{")
                refuse("a material referenced by name is not supported");
            if (t == "Material") {
                // Counted before the material is read, so the list stops at the first one over the
                // limit.
                if (++materials > kMaxMaterials)
                    refuse("more than " + std::to_string(kMaxMaterials) + " materials in one mesh");
                material();
            } else if (t != ";") {
                // A lone ';', such as one set apart from the indices by a space, arrives as a
                // token and is passed over instead of being taken for an object's name.
                unknownObject(t);
            }
        }
        if (materials == 0)
            refuse("a material list without materials");
        if (materials != declared)
            refuse("a material list that declares " + std::to_string(declared) +
                   " materials and holds " + std::to_string(materials));
        // With two materials the indices 0 and 1 pass, while a highest index of 2 is refused.
        if (highest >= materials)
            refuse("a face uses material " + std::to_string(highest) + " of " +
                   std::to_string(materials));
    }

    void material() {
        head();
        // In text a colour ends with an extra ';', as in "1;1;1;1;;", which readFloats takes; the
        // power has a single separator, hence the plain readFloat. In binary all eleven numbers
        // may share one list.
        readFloats(4);  // diffuse
        readFloat();    // power
        readFloats(3);  // specular
        readFloats(3);  // emissive
        for (;;) {
            const std::string t = next();
            if (t.empty())
                refuse("the file ends inside a material");
            if (t == "}")
                return;
            // Normal map names are accepted in the same places and checked by the same rules as
            // texture names.
            if (t == "TextureFilename" || t == "TextureFileName" || t == "NormalmapFilename" ||
                t == "NormalmapFileName") {
                head();
                readString();
                expect("}", "'}' after a texture name");
            } else {
                unknownObject(t);
            }
        }
    }

    // Kept only to work out the position given in a refusal.
    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    bool binary_;
    // 4 or 8, from the header; used only for binary files, as text numbers have no fixed width.
    size_t floatSize_;
    uint32_t listLeft_ = 0;  // binary: numbers left in the current list
    // Has meaning only while listLeft_ is not zero.
    bool listFloats_ = false;
};

// MSZip as the importer reads it: after the header a 32-bit size and the first block's 16-bit
// uncompressed size (both unused), then blocks of a 16-bit length, "CK" and that many bytes of
// deflate data, each block inflated with the previous block's output as its dictionary.
std::vector<char> inflateMsZip(const unsigned char* p, const unsigned char* end,
                               const unsigned char* header) {
    if (end - p < 6)
        throw Refused{"a compressed file without its block table"};
    p += 6;
    // The result begins with a copy of the 16-byte header, its format changed to the uncompressed
    // one, so the body is found at offset 16 as in a plain file. The header pointer must have 16
    // readable bytes, which checkX has made sure of.
    std::vector<char> out(header, header + 16);
    // The importer skips the rest of a text file's header line; the inflated body starts on
    // the next one.
    const bool text = std::memcmp(header + 8, "tzip", 4) == 0;
    std::memcpy(out.data() + 8, text ? "txt " : "bin ", 4);
    if (text)
        out.push_back('\n');
    // 17 for text, with the added newline, and 16 for binary, so the size limit counts inflated
    // bytes alone.
    const size_t bodyStart = out.size();

    z_stream z{};
    // Negative window bits select raw deflate data, without a zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw Refused{"the inflater did not start"};
    // Frees the inflater on every way out, including the throws below. It is created only after
    // the start succeeded, so there is always a stream to end.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } endGuard{&z};

    size_t block = 0;
    while (p < end) {
        // Four bytes hold the length and "CK", both read before p moves.
        if (end - p < 4)
            throw Refused{"trailing bytes after the last compressed block"};
        const size_t length = size_t(p[0]) | (size_t(p[1]) << 8);
        if (p[2] != 'C' || p[3] != 'K')
            throw Refused{"compressed block " + std::to_string(block) + " does not start with CK"};
        p += 4;
        if (length > static_cast<size_t>(end - p))
            throw Refused{"compressed block " + std::to_string(block) +
                          " runs past the end of the file"};
        const size_t before = out.size();
        // Assumes a full block before anything is allocated, so out never grows beyond its start
        // plus the limit.
        if (before - bodyStart + kMsZipBlock > kMaxInflatedBytes)
            throw Refused{"a compressed file that inflates to more than " +
                          std::to_string(kMaxInflatedBytes >> 20) + " MB"};
        out.resize(before + kMsZipBlock);
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = static_cast<uInt>(length);
        // Set anew for each block, because the resize may have moved the storage.
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = static_cast<uInt>(kMsZipBlock);
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // Every block must complete its own deflate stream. Z_OK means the input or the output
        // space ran out before that.
        if (result != Z_STREAM_END)
            throw Refused{
                "compressed block " + std::to_string(block) +
                (result == Z_OK ? " is cut short or inflates past 32 KB" : " does not inflate")};
        // Cuts the unused tail off: with 32000 bytes still available, 32786 - 32000 = 786 were
        // produced.
        const size_t produced = kMsZipBlock - z.avail_out;
        out.resize(before + produced);
        // The reset must come before the dictionary, since it clears the window the dictionary
        // fills. zlib copies the bytes, so the next resize of out does not disturb them.
        inflateReset(&z);
        if (produced > 0)
            inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out.data() + before),
                                 static_cast<uInt>(produced));
        p += length;
        ++block;
    }
    if (block == 0)
        throw Refused{"a compressed file without blocks"};
    return out;
}

}  // namespace

// plain must not be null, while error may be. On success plain is empty for an uncompressed file
// and holds the whole inflated file, header included, for a compressed one; after a refusal it is
// empty.
bool checkX(const void* data, size_t size, std::vector<char>* plain, std::string* error) {
    plain->clear();
    auto refuse = [&](const std::string& reason) {
        if (error)
            *error = "X file refused: " + reason;
        plain->clear();
        return false;
    };
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size == 0)
        return refuse("empty");
    // The importer would convert these to UTF-8 on its own; X files are ASCII or binary.
    static const struct {
        const char* mark;
        size_t length;
        const char* name;
    } kMarks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},
                  {"\x00\x00\xFE\xFF", 4, "UTF-32 (big-endian)"},
                  {"\xFF\xFE\x00\x00", 4, "UTF-32 (little-endian)"},
                  {"\xFE\xFF", 2, "UTF-16 (big-endian)"},
                  {"\xFF\xFE", 2, "UTF-16 (little-endian)"}};
    // The first match wins, so the UTF-32 little-endian mark has to stand before the UTF-16 one
    // that it begins with. Lengths are explicit because two marks contain zero bytes.
    for (const auto& m : kMarks)
        if (size >= m.length && std::memcmp(bytes, m.mark, m.length) == 0)
            return refuse(std::string("starts with a ") + m.name + " byte-order mark");
    // Covers the header reads below, which reach byte 15.
    if (size < 16)
        return refuse("shorter than its 16-byte header");
    if (std::memcmp(bytes, "xof ", 4) != 0)
        return refuse("no \"xof \" header");
    for (int i = 4; i < 8; ++i)
        if (!isDigit(bytes[i]))
            return refuse("a version that is not four digits");
    const std::string_view format(reinterpret_cast<const char*>(bytes) + 8, 4);
    const bool binary = format == "bin " || format == "bzip";
    const bool compressed = format == "tzip" || format == "bzip";
    if (!binary && !compressed && format != "txt ")
        return refuse("an unknown format \"" + std::string(format) + "\"");
    const std::string_view floats(reinterpret_cast<const char*>(bytes) + 12, 4);
    if (floats != "0032" && floats != "0064")
        return refuse("a float size other than 0032 or 0064");
    const size_t floatSize = floats == "0064" ? 8 : 4;

    try {
        const unsigned char* body = bytes + 16;
        const unsigned char* end = bytes + size;
        if (compressed) {
            *plain = inflateMsZip(body, end, bytes);
            // The Checker reads straight from plain's storage, so plain must not change until
            // file() returns. Positions in its messages then refer to the inflated body.
            body = reinterpret_cast<const unsigned char*>(plain->data()) + 16;
            end = reinterpret_cast<const unsigned char*>(plain->data()) + plain->size();
        }
        Checker(body, end, binary, floatSize).file();
    } catch (const Refused& r) {
        // By now the Checker is gone, so clearing plain leaves nothing pointing into it. Other
        // exceptions, such as a failed allocation, pass on to the caller.
        return refuse(r.reason);
    }
    return true;
}

}  // namespace lv::mesh::detail
