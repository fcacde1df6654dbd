#include "platform/fx/effect.h"

// Index
//  1. GLSL generation: the declarations and helpers in front of every program
//  2. Compiling and linking, with errors mapped back to lines of the effect file
//  3. GlEffect: tables built once, then the per-draw protocol (kept free of strings and
//     allocation: every location is resolved at link time)
//  4. Effect::create

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fx/effect_parser.h"
#include "platform/gpu/checks.h"
#include "platform/gpu/gl_access.h"
#include "platform/gpu/gl_check.h"

namespace lv::fx {

namespace {

// First line number of the declarations generated in front of the effect's own GLSL.
constexpr int kGeneratedLine = 1000000;

// Texture units available to samplers: GL 3.3 guarantees 16 in a fragment program.
constexpr uint32_t kMaxSamplers = 16;

// Attribute locations the gpu device's vertex declarations feed (device.h).
constexpr struct {
    const char* name;
    GLuint location;
} kAttributes[] = {{"a_position", 0}, {"a_normal", 1}, {"a_texcoord0", 2}, {"a_texcoord1", 3}};

// ---------------------------------------------------------------------------------------------
// 1. GLSL generation
// ---------------------------------------------------------------------------------------------

const char* glslType(ast::Type type) {
    switch (type) {
        case ast::Type::Float:
            return "float";
        case ast::Type::Float2:
            return "vec2";
        case ast::Type::Float3:
            return "vec3";
        case ast::Type::Float4:
            return "vec4";
        case ast::Type::Float4x4:
            return "mat4";
        case ast::Type::Texture:
            return nullptr;
    }
    return nullptr;
}

// `flipY`: the device's render targets keep their top row first in memory, so with GL's
// lower-left clip origin the show's clip y (up) must be negated to land the top of the picture
// on row 0. With an upper-left origin GL already does that and fx_transform is the identity.
std::string preamble(const ast::EffectSource& source, bool flipY) {
    // The generated lines are numbered from kGeneratedLine so that a compiler message about
    // them cannot be mistaken for one about a line of the effect file (drivers differ in whether
    // they report #line's source-string number).
    std::string out = "#version 330 core\n#line " + std::to_string(kGeneratedLine) + "\n";
    for (const ast::Parameter& p : source.parameters) {
        const char* type = glslType(p.type);
        if (type == nullptr)
            continue;
        out += "uniform ";
        out += type;
        out += ' ';
        out += p.name;
        if (p.elements > 0)
            out.append("[").append(std::to_string(p.elements)).append("]");
        out += ";\n";
    }
    for (const ast::Sampler& s : source.samplers) out += "uniform sampler2D " + s.name + ";\n";
    out += "uniform vec2 fx_targetSize;\n";
    out += flipY ? "vec4 fx_transform(vec4 clip) { return vec4(clip.x, -clip.y, clip.zw); }\n"
                 : "vec4 fx_transform(vec4 clip) { return clip; }\n";
    // Pixel centres sit on integer coordinates, so pixel i spans [i - 0.5, i + 0.5]. Like the
    // device's own pre-transformed path, w (rhw) is not used: the show always passes 1.
    out +=
        "vec4 fx_pretransformed(vec4 p) {\n"
        "    return fx_transform(vec4((p.x + 0.5) * 2.0 / fx_targetSize.x - 1.0,\n"
        "                             1.0 - (p.y + 0.5) * 2.0 / fx_targetSize.y, p.z, 1.0));\n"
        "}\n";
    // From here on the GLSL is the effect file's, so compiler messages carry its line numbers.
    for (const ast::GlslBlock& block : source.blocks) {
        if (block.kind != ast::BlockKind::Common)
            continue;
        out += "#line " + std::to_string(block.line) + "\n";
        out += block.text;
        out += "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// 2. Compiling and linking
// ---------------------------------------------------------------------------------------------

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) {
        LV_GL(glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length));
    } else {
        LV_GL(glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length));
    }
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    if (program) {
        LV_GL(glGetProgramInfoLog(object, length, nullptr, log.data()));
    } else {
        LV_GL(glGetShaderInfoLog(object, length, nullptr, log.data()));
    }
    log.resize(std::char_traits<char>::length(log.c_str()));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log;
}

// Reads "S:L(C): message" (Mesa) or "S(L) : message" (other drivers) at the start of a log line.
bool splitLogLine(const std::string& line, int* sourceString, int* lineNo, std::string* message) {
    size_t i = 0;
    auto digits = [&](int* value) {
        size_t start = i;
        int v = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') v = v * 10 + (line[i++] - '0');
        *value = v;
        return i > start;
    };
    if (!digits(sourceString))
        return false;
    if (i < line.size() && line[i] == ':') {
        ++i;
        if (!digits(lineNo))
            return false;
    } else if (i < line.size() && line[i] == '(') {
        ++i;
        if (!digits(lineNo))
            return false;
    } else {
        return false;
    }
    size_t colon = line.find(':', i);
    if (colon == std::string::npos)
        return false;
    size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    *message = line.substr(start);
    return true;
}

// One "file:line: message" line per compiler message; messages about the generated declarations
// are placed at `fallbackLine`, the line of the block being compiled.
std::string mapLog(const std::string& log, std::string_view fileName, int fallbackLine) {
    std::string out;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        int sourceString = 0;
        int lineNo = 0;
        std::string message;
        if (!out.empty())
            out += '\n';
        out += fileName;
        const bool split = splitLogLine(line, &sourceString, &lineNo, &message);
        out += ':';
        out += std::to_string(split && lineNo < kGeneratedLine ? lineNo : fallbackLine);
        out += ": ";
        out += split ? message : line;
    }
    return out;
}

GLuint compileStage(GLenum stage, const std::string& preambleText, const ast::GlslBlock& block,
                    std::string_view fileName, std::string* error) {
    std::string text = preambleText;
    text += "#line " + std::to_string(block.line) + "\n";
    text += block.text;
    text += "\n";
    GLuint shader = glCreateShader(stage);
    const char* ptr = text.c_str();
    GLint length = static_cast<GLint>(text.size());
    LV_GL(glShaderSource(shader, 1, &ptr, &length));
    LV_GL(glCompileShader(shader));
    GLint ok = GL_FALSE;
    LV_GL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    if (ok != GL_TRUE) {
        std::string log = infoLog(shader, false);
        if (log.empty())
            log = "glsl " + block.name + " does not compile";
        *error = mapLog(log, fileName, block.line);
        LV_GL(glDeleteShader(shader));
        return 0;
    }
    return shader;
}

// ---------------------------------------------------------------------------------------------
// 3. GlEffect
// ---------------------------------------------------------------------------------------------

// Heterogeneous lookup: a string_view finds a std::string key without building one.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameMap = std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>>;

struct Param {
    std::string name;
    ast::Type type = ast::Type::Float;
    uint32_t elements = 0;    // 0 for a scalar
    uint32_t components = 0;  // floats per element
    uint32_t offset = 0;      // first float in GlEffect::values_
    uint32_t firstAnnotation = 0;
    uint32_t annotationCount = 0;

    uint32_t count() const { return std::max<uint32_t>(elements, 1); }
};

struct Upload {
    GLint location = -1;
    uint32_t param = 0;   // index into params_ and versions_
    uint32_t offset = 0;  // into values_
    GLsizei count = 0;    // elements, clamped to what the linker kept
    uint32_t components = 0;
    uint32_t version = 0;  // of the value the program holds; 0 = never uploaded
};

struct Program {
    GLuint name = 0;
    GLint targetSize = -1;
    int targetWidth = -1;  // pixels, as last uploaded to fx_targetSize
    int targetHeight = -1;
    std::vector<Upload> uploads;
};

struct PassData {
    uint32_t firstAnnotation = 0;
    uint32_t annotationCount = 0;
    std::vector<ast::StateValue> states;
    uint32_t program = 0;  // index into programs_
};

struct TechniqueData {
    uint32_t firstPass = 0;
    uint32_t passCount = 0;
    std::vector<gpu::RenderState> changed;  // every state some pass sets, once each
};

struct SamplerData {
    std::string name;
    GLuint object = 0;
    uint32_t textureParam = 0;  // index into params_
};

GLenum glFilter(ast::Filter f, bool minify) {
    switch (f) {
        case ast::Filter::Point:
            return GL_NEAREST;
        case ast::Filter::Linear:
            return GL_LINEAR;
        case ast::Filter::LinearMip:
            return minify ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    return GL_LINEAR;
}

GLenum glAddress(ast::Address a) {
    switch (a) {
        case ast::Address::Clamp:
            return GL_CLAMP_TO_EDGE;
        case ast::Address::Wrap:
            return GL_REPEAT;
        case ast::Address::Mirror:
            return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

ParamType publicType(ast::Type t) {
    switch (t) {
        case ast::Type::Float:
            return ParamType::Float;
        case ast::Type::Float2:
            return ParamType::Float2;
        case ast::Type::Float3:
            return ParamType::Float3;
        case ast::Type::Float4:
            return ParamType::Float4;
        case ast::Type::Float4x4:
            return ParamType::Float4x4;
        case ast::Type::Texture:
            return ParamType::Texture;
    }
    return ParamType::Float;
}

class GlEffect final : public Effect {
public:
    explicit GlEffect(gpu::Device& device) : device_(device) {}

    // The device must still exist: its context holds the programs and samplers.
    ~GlEffect() override {
        gpu::gl::makeCurrent(device_);
        for (const Program& p : programs_) LV_GL(glDeleteProgram(p.name));
        for (const SamplerData& s : samplers_) LV_GL(glDeleteSamplers(1, &s.object));
        if (blackTexture_ != 0)
            LV_GL(glDeleteTextures(1, &blackTexture_));
    }

    bool build(const ast::EffectSource& source, std::string_view fileName, std::string* error);

    // --- techniques and passes ---------------------------------------------------------------

    TechniqueHandle techniqueByName(std::string_view name) const override {
        auto it = techniqueNames_.find(name);
        return it == techniqueNames_.end() ? 0 : it->second + 1;
    }
    bool setTechnique(TechniqueHandle technique) override {
        if (technique == 0 || technique > techniques_.size()) {
            if constexpr (gpu::kChecks) {
                gpu::checkFailed("effect \"" + fileName_ + "\": setTechnique(" +
                                 std::to_string(technique) + "): not a technique handle of it");
            }
            return false;
        }
        current_ = technique - 1;
        return true;
    }
    PassHandle pass(TechniqueHandle technique, uint32_t index) const override {
        if (technique == 0 || technique > techniques_.size())
            return 0;
        const TechniqueData& t = techniques_[technique - 1];
        return index < t.passCount ? t.firstPass + index + 1 : 0;
    }

    // --- parameters --------------------------------------------------------------------------

    ParamHandle parameter(uint32_t index) const override {
        return index < params_.size() ? index + 1 : 0;
    }
    ParamHandle parameterByName(std::string_view name) const override {
        auto it = paramNames_.find(name);
        return it == paramNames_.end() ? 0 : it->second + 1;
    }
    bool parameterDesc(ParamHandle param, ParamDesc* desc) const override {
        const Param* p = find(param);
        if (p == nullptr || desc == nullptr)
            return false;
        desc->name = p->name;
        desc->type = publicType(p->type);
        desc->elements = p->elements;
        desc->bytes = p->components * p->count() * 4;
        return true;
    }

    // --- annotations -------------------------------------------------------------------------

    AnnotationHandle paramAnnotation(ParamHandle param, std::string_view name) const override {
        const Param* p = find(param);
        return p == nullptr ? 0 : annotationIn(p->firstAnnotation, p->annotationCount, name);
    }
    AnnotationHandle passAnnotation(PassHandle pass, std::string_view name) const override {
        if (pass == 0 || pass > passes_.size())
            return 0;
        const PassData& p = passes_[pass - 1];
        return annotationIn(p.firstAnnotation, p.annotationCount, name);
    }
    bool annotationFloat(AnnotationHandle annotation, float* value) const override {
        const ast::Annotation* a = findAnnotation(annotation);
        if (a == nullptr || a->type == ast::AnnotationType::String || value == nullptr) {
            return false;
        }
        *value = a->floatValue;
        return true;
    }
    bool annotationString(AnnotationHandle annotation, std::string* value) const override {
        const ast::Annotation* a = findAnnotation(annotation);
        if (a == nullptr || a->type != ast::AnnotationType::String || value == nullptr) {
            return false;
        }
        *value = a->stringValue;
        return true;
    }
    bool annotationInt(AnnotationHandle annotation, int32_t* value) const override {
        const ast::Annotation* a = findAnnotation(annotation);
        if (a == nullptr || a->type == ast::AnnotationType::String || value == nullptr) {
            return false;
        }
        *value = a->intValue;
        return true;
    }
    bool annotationBool(AnnotationHandle annotation, bool* value) const override {
        const ast::Annotation* a = findAnnotation(annotation);
        if (a == nullptr || a->type == ast::AnnotationType::String || value == nullptr) {
            return false;
        }
        *value = a->boolValue;
        return true;
    }

    // --- values ------------------------------------------------------------------------------
    // Scalars, vectors and matrices write element 0 of an array, as a plain value would.

    bool setFloat(ParamHandle param, float value) override {
        const Param* p = find(param);
        if (p == nullptr || p->type != ast::Type::Float)
            return false;
        store(param, &value, 1, 0);
        return true;
    }
    bool setVector(ParamHandle param, const Vec4f& value) override {
        const Param* p = find(param);
        if (p == nullptr || !isVector(p->type))
            return false;
        const float v[4] = {value.x, value.y, value.z, value.w};
        store(param, v, p->components, 0);
        return true;
    }
    bool setMatrix(ParamHandle param, const float matrix[16]) override {
        const Param* p = find(param);
        if (p == nullptr || p->type != ast::Type::Float4x4 || matrix == nullptr)
            return false;
        store(param, matrix, 16, 0);
        return true;
    }
    bool setTexture(ParamHandle param, gpu::Texture* texture) override {
        const Param* p = find(param);
        if (p == nullptr || p->type != ast::Type::Texture)
            return false;
        textures_[param - 1] = texture;
        return true;
    }
    bool setVectorArray(ParamHandle param, const Vec4f* values, uint32_t count) override {
        const Param* p = find(param);
        if (p == nullptr || !isVector(p->type) || count > p->count() ||
            (values == nullptr && count > 0)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const float v[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
            store(param, v, p->components, i * p->components);
        }
        return true;
    }
    bool getFloat(ParamHandle param, float* value) const override {
        const Param* p = find(param);
        if (p == nullptr || p->type != ast::Type::Float || value == nullptr)
            return false;
        *value = values_[p->offset];
        return true;
    }
    bool getVector(ParamHandle param, Vec4f* value) const override {
        const Param* p = find(param);
        if (p == nullptr || !isVector(p->type) || value == nullptr)
            return false;
        *value = readVector(*p, 0);
        return true;
    }
    bool getVectorArray(ParamHandle param, Vec4f* values, uint32_t count) const override {
        const Param* p = find(param);
        if (p == nullptr || !isVector(p->type) || count > p->count() ||
            (values == nullptr && count > 0)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) values[i] = readVector(*p, i);
        return true;
    }
    bool getMatrix(ParamHandle param, float matrix[16]) const override {
        const Param* p = find(param);
        if (p == nullptr || p->type != ast::Type::Float4x4 || matrix == nullptr)
            return false;
        std::copy(values_.begin() + p->offset, values_.begin() + p->offset + 16, matrix);
        return true;
    }

    // --- drawing protocol --------------------------------------------------------------------

    uint32_t begin(uint32_t /*flags*/) override {
        if (techniques_.empty())
            return 0;
        const TechniqueData& t = techniques_[current_];
        // Save what the passes are about to change, so end() can put it back.
        for (size_t i = 0; i < t.changed.size(); ++i) saved_[i] = device_.renderState(t.changed[i]);
        active_ = current_;
        begun_ = true;
        return t.passCount;
    }

    bool beginPass(uint32_t index) override {
        if (!begun_) {
            if constexpr (gpu::kChecks) {
                gpu::checkFailed("effect \"" + fileName_ + "\": beginPass(" +
                                 std::to_string(index) + ") before begin()");
            }
            return false;
        }
        const TechniqueData& t = techniques_[active_];
        if (index >= t.passCount) {
            if constexpr (gpu::kChecks) {
                gpu::checkFailed("effect \"" + fileName_ + "\": beginPass(" +
                                 std::to_string(index) + ") of a technique of " +
                                 std::to_string(t.passCount) + " passes");
            }
            return false;
        }
        const PassData& pass = passes_[t.firstPass + index];
        // Only real changes reach the device: a redundant GL state call is not free in the
        // driver, which re-validates its pipeline on the next draw.
        for (const ast::StateValue& s : pass.states) {
            if (device_.renderState(s.state) != s.value)
                device_.setRenderState(s.state, s.value);
        }

        Program& program = programs_[pass.program];
        // Rebinding the program in use makes Mesa re-validate everything at the next draw, so
        // it is bound only when another one is current; the device knows which one that is.
        gpu::gl::useProgram(device_, program.name);
        if (program.targetSize >= 0) {
            int w = 0;
            int h = 0;
            gpu::gl::currentTargetSize(device_, &w, &h);
            if (w != program.targetWidth || h != program.targetHeight) {
                LV_GL(
                    glUniform2f(program.targetSize, static_cast<float>(w), static_cast<float>(h)));
                program.targetWidth = w;
                program.targetHeight = h;
            }
        }
        // Every parameter's value as it is now; a program's copy that is already current is not
        // sent again.
        const float* values = values_.data();
        for (Upload& u : program.uploads) {
            const uint32_t version = versions_[u.param];
            if (u.version == version)
                continue;
            u.version = version;
            const float* v = values + u.offset;
            switch (u.components) {
                case 1:
                    LV_GL(glUniform1fv(u.location, u.count, v));
                    break;
                case 2:
                    LV_GL(glUniform2fv(u.location, u.count, v));
                    break;
                case 3:
                    LV_GL(glUniform3fv(u.location, u.count, v));
                    break;
                case 4:
                    LV_GL(glUniform4fv(u.location, u.count, v));
                    break;
                // The show's matrices are row-major for row vectors (v * M); transposing on
                // upload makes GLSL's v * M the same product.
                default:
                    LV_GL(glUniformMatrix4fv(u.location, u.count, GL_TRUE, v));
                    break;
            }
        }
        for (uint32_t unit = 0; unit < samplers_.size(); ++unit) {
            const gpu::Texture* texture = textures_[samplers_[unit].textureParam];
            GLuint name = texture != nullptr ? gpu::gl::textureName(texture) : blackTexture_;
            LV_GL(glActiveTexture(GL_TEXTURE0 + unit));
            LV_GL(glBindTexture(GL_TEXTURE_2D, name));
            LV_GL(glBindSampler(unit, samplers_[unit].object));
        }
        inPass_ = true;
        return true;
    }

    void endPass() override { inPass_ = false; }

    void end() override {
        if (!begun_)
            return;
        const TechniqueData& t = techniques_[active_];
        for (size_t i = 0; i < t.changed.size(); ++i) {
            if (device_.renderState(t.changed[i]) != saved_[i]) {
                device_.setRenderState(t.changed[i], saved_[i]);
            }
        }
        begun_ = false;
        inPass_ = false;
    }

protected:
    void unknownName(const char* call, const char* kind, std::string_view name) const override {
        if constexpr (gpu::kChecks) {
            // The names it does have, so that a misspelling shows beside its likely intent.
            std::vector<std::string> names;
            if (std::string_view(kind) == "technique") {
                names.resize(techniqueNames_.size());
                for (const auto& [techniqueName, index] : techniqueNames_)
                    names[index] = techniqueName;
            } else {
                for (const Param& p : params_) names.push_back(p.name);
            }
            std::string known;
            for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
            gpu::checkFailed("effect \"" + fileName_ + "\": " + call + "(\"" + std::string(name) +
                             "\"): it has no " + kind + " of that name (it has: " + known + ")");
        }
    }

private:
    static bool isVector(ast::Type t) {
        return t == ast::Type::Float || t == ast::Type::Float2 || t == ast::Type::Float3 ||
               t == ast::Type::Float4;
    }

    const Param* find(ParamHandle param) const {
        return param == 0 || param > params_.size() ? nullptr : &params_[param - 1];
    }

    // Writes `count` floats at `at` floats into the parameter's value. The version moves only
    // when a value really changes, so the scenes' habit of setting the same colour or projection
    // before every draw costs no upload.
    void store(ParamHandle param, const float* src, uint32_t count, uint32_t at) {
        float* dst = values_.data() + params_[param - 1].offset + at;
        if (std::equal(src, src + count, dst))
            return;
        std::copy(src, src + count, dst);
        ++versions_[param - 1];
    }
    // Components the parameter does not have read back as 0.
    Vec4f readVector(const Param& p, uint32_t element) const {
        const float* src = values_.data() + p.offset + element * p.components;
        float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::copy(src, src + p.components, out);
        return Vec4f{out[0], out[1], out[2], out[3]};
    }

    AnnotationHandle annotationIn(uint32_t first, uint32_t count, std::string_view name) const {
        for (uint32_t i = first; i < first + count; ++i) {
            if (annotations_[i].name == name)
                return i + 1;
        }
        return 0;
    }
    const ast::Annotation* findAnnotation(AnnotationHandle a) const {
        return a == 0 || a > annotations_.size() ? nullptr : &annotations_[a - 1];
    }

    bool linkPrograms(const ast::EffectSource& source, std::string_view fileName,
                      std::string* error);
    void resolveUniforms(Program* program);

    gpu::Device& device_;
    std::string fileName_;  // as the show named it, for messages
    std::vector<Param> params_;
    NameMap paramNames_;
    std::vector<float> values_;
    // Bumped by every write of a parameter: a program is sent a value only when its copy is
    // older, since GL keeps each program's uniforms (nothing else writes ours).
    std::vector<uint32_t> versions_;
    std::vector<gpu::Texture*> textures_;  // per parameter; used by texture parameters only
    std::vector<ast::Annotation> annotations_;
    std::vector<SamplerData> samplers_;  // sampler i reads texture unit i
    std::vector<Program> programs_;
    std::vector<PassData> passes_;
    std::vector<TechniqueData> techniques_;
    NameMap techniqueNames_;
    // Indexed like TechniqueData::changed of the technique begun; sized for the largest.
    std::vector<uint32_t> saved_;
    GLuint blackTexture_ = 0;  // what a sampler with no texture reads: vec4(0)
    uint32_t current_ = 0;
    uint32_t active_ = 0;
    bool begun_ = false;
    bool inPass_ = false;
};

bool GlEffect::build(const ast::EffectSource& source, std::string_view fileName,
                     std::string* error) {
    fileName_ = fileName;
    // Parameters, their values and annotations.
    uint32_t floats = 0;
    for (const ast::Parameter& p : source.parameters) {
        Param param;
        param.name = p.name;
        param.type = p.type;
        param.elements = p.elements;
        param.components = ast::componentCount(p.type);
        param.offset = floats;
        param.firstAnnotation = static_cast<uint32_t>(annotations_.size());
        param.annotationCount = static_cast<uint32_t>(p.annotations.size());
        annotations_.insert(annotations_.end(), p.annotations.begin(), p.annotations.end());
        floats += param.components * param.count();
        paramNames_.emplace(param.name, static_cast<uint32_t>(params_.size()));
        params_.push_back(std::move(param));
    }
    values_.assign(floats, 0.0f);
    versions_.assign(params_.size(), 1);
    for (size_t i = 0; i < source.parameters.size(); ++i) {
        const std::vector<float>& initial = source.parameters[i].value;
        std::copy(initial.begin(), initial.end(), values_.begin() + params_[i].offset);
    }
    textures_.assign(params_.size(), nullptr);

    // Samplers, each with its own GL sampler object.
    if (source.samplers.size() > kMaxSamplers) {
        *error = std::string(fileName) + ":" + std::to_string(source.samplers[kMaxSamplers].line) +
                 ": more than " + std::to_string(kMaxSamplers) + " samplers";
        return false;
    }
    for (const ast::Sampler& s : source.samplers) {
        SamplerData data;
        data.name = s.name;
        LV_GL(glGenSamplers(1, &data.object));
        const auto minFilter = static_cast<GLint>(glFilter(s.filter, true));
        const auto magFilter = static_cast<GLint>(glFilter(s.filter, false));
        const auto address = static_cast<GLint>(glAddress(s.address));
        LV_GL(glSamplerParameteri(data.object, GL_TEXTURE_MIN_FILTER, minFilter));
        LV_GL(glSamplerParameteri(data.object, GL_TEXTURE_MAG_FILTER, magFilter));
        LV_GL(glSamplerParameteri(data.object, GL_TEXTURE_WRAP_S, address));
        LV_GL(glSamplerParameteri(data.object, GL_TEXTURE_WRAP_T, address));
        data.textureParam = paramNames_.find(s.texture)->second;
        samplers_.push_back(data);
    }
    if (!samplers_.empty()) {
        // Unit 0's previous binding is put back so building an effect leaves GL as it found it.
        GLint previous = 0;
        LV_GL(glActiveTexture(GL_TEXTURE0));
        LV_GL(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        LV_GL(glGenTextures(1, &blackTexture_));
        LV_GL(glBindTexture(GL_TEXTURE_2D, blackTexture_));
        const uint8_t zero[4] = {0, 0, 0, 0};
        LV_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero));
        LV_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
        LV_GL(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));
    }

    // Annotations of passes follow those of parameters in the same table, so one handle space
    // serves both.
    size_t largestChange = 0;
    for (const ast::Technique& t : source.techniques) {
        TechniqueData data;
        data.firstPass = static_cast<uint32_t>(passes_.size());
        data.passCount = static_cast<uint32_t>(t.passes.size());
        for (const ast::Pass& p : t.passes) {
            PassData pass;
            pass.firstAnnotation = static_cast<uint32_t>(annotations_.size());
            pass.annotationCount = static_cast<uint32_t>(p.annotations.size());
            annotations_.insert(annotations_.end(), p.annotations.begin(), p.annotations.end());
            pass.states = p.states;
            for (const ast::StateValue& s : p.states) {
                if (std::find(data.changed.begin(), data.changed.end(), s.state) ==
                    data.changed.end()) {
                    data.changed.push_back(s.state);
                }
            }
            passes_.push_back(std::move(pass));
        }
        largestChange = std::max(largestChange, data.changed.size());
        techniqueNames_.emplace(t.name, static_cast<uint32_t>(techniques_.size()));
        techniques_.push_back(std::move(data));
    }
    saved_.assign(largestChange, 0);

    return linkPrograms(source, fileName, error);
}

bool GlEffect::linkPrograms(const ast::EffectSource& source, std::string_view fileName,
                            std::string* error) {
    GLint clipOrigin = GL_LOWER_LEFT;
    LV_GL(glGetIntegerv(GL_CLIP_ORIGIN, &clipOrigin));
    const std::string prefix = preamble(source, clipOrigin != GL_UPPER_LEFT);

    // Each stage compiles once however many passes use it; each vertex/fragment pair links once.
    std::unordered_map<const ast::GlslBlock*, GLuint> shaders;
    std::vector<std::pair<std::pair<const ast::GlslBlock*, const ast::GlslBlock*>, uint32_t>>
        linked;
    auto cleanup = [&]() {
        for (auto& entry : shaders) LV_GL(glDeleteShader(entry.second));
    };
    auto stage = [&](GLenum kind, const ast::GlslBlock* block) -> GLuint {
        auto it = shaders.find(block);
        if (it != shaders.end())
            return it->second;
        GLuint shader = compileStage(kind, prefix, *block, fileName, error);
        if (shader != 0)
            shaders.emplace(block, shader);
        return shader;
    };

    const GLuint previousProgram = gpu::gl::boundProgram(device_);
    size_t passIndex = 0;
    for (const ast::Technique& t : source.techniques) {
        for (const ast::Pass& p : t.passes) {
            const ast::GlslBlock* vs = source.program(ast::BlockKind::Vertex, p.vertex);
            const ast::GlslBlock* fs = source.program(ast::BlockKind::Fragment, p.fragment);
            auto found = std::find_if(linked.begin(), linked.end(), [&](const auto& e) {
                return e.first.first == vs && e.first.second == fs;
            });
            if (found != linked.end()) {
                passes_[passIndex++].program = found->second;
                continue;
            }
            GLuint vertex = stage(GL_VERTEX_SHADER, vs);
            GLuint fragment = vertex != 0 ? stage(GL_FRAGMENT_SHADER, fs) : 0;
            if (vertex == 0 || fragment == 0) {
                cleanup();
                gpu::gl::useProgram(device_, previousProgram);
                return false;
            }
            Program program;
            program.name = glCreateProgram();
            LV_GL(glAttachShader(program.name, vertex));
            LV_GL(glAttachShader(program.name, fragment));
            for (const auto& a : kAttributes)
                LV_GL(glBindAttribLocation(program.name, a.location, a.name));
            LV_GL(glBindFragDataLocation(program.name, 0, "o_color"));
            LV_GL(glLinkProgram(program.name));
            LV_GL(glDetachShader(program.name, vertex));
            LV_GL(glDetachShader(program.name, fragment));
            GLint ok = GL_FALSE;
            LV_GL(glGetProgramiv(program.name, GL_LINK_STATUS, &ok));
            if (ok != GL_TRUE) {
                *error = std::string(fileName) + ":" + std::to_string(p.line) + ": vertex '" +
                         p.vertex + "' and fragment '" + p.fragment +
                         "' do not link: " + infoLog(program.name, true);
                LV_GL(glDeleteProgram(program.name));
                cleanup();
                gpu::gl::useProgram(device_, previousProgram);
                return false;
            }
            resolveUniforms(&program);
            uint32_t index = static_cast<uint32_t>(programs_.size());
            programs_.push_back(std::move(program));
            linked.push_back({{vs, fs}, index});
            passes_[passIndex++].program = index;
        }
    }
    cleanup();
    gpu::gl::useProgram(device_, previousProgram);
    return true;
}

// Locations, array sizes the linker kept, and the fixed unit of every sampler.
void GlEffect::resolveUniforms(Program* program) {
    gpu::gl::useProgram(device_, program->name);
    program->targetSize = glGetUniformLocation(program->name, "fx_targetSize");
    for (const Param& p : params_) {
        if (p.type == ast::Type::Texture)
            continue;
        GLint location = glGetUniformLocation(program->name, p.name.c_str());
        if (location < 0)
            continue;  // unused by this program
        GLsizei count = static_cast<GLsizei>(p.count());
        if (p.elements > 0) {
            // Trailing elements a program never reads may be dropped by the linker.
            GLuint index = GL_INVALID_INDEX;
            std::string element0 = p.name + "[0]";
            const char* names[] = {element0.c_str()};
            LV_GL(glGetUniformIndices(program->name, 1, names, &index));
            if (index != GL_INVALID_INDEX) {
                GLint size = 0;
                LV_GL(glGetActiveUniformsiv(program->name, 1, &index, GL_UNIFORM_SIZE, &size));
                if (size > 0)
                    count = std::min(count, static_cast<GLsizei>(size));
            }
        }
        program->uploads.push_back(Upload{location, static_cast<uint32_t>(&p - params_.data()),
                                          p.offset, count, p.components, 0});
    }
    for (uint32_t unit = 0; unit < samplers_.size(); ++unit) {
        GLint location = glGetUniformLocation(program->name, samplers_[unit].name.c_str());
        if (location >= 0)
            LV_GL(glUniform1i(location, static_cast<GLint>(unit)));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 4. Effect::create
// ---------------------------------------------------------------------------------------------

std::unique_ptr<Effect> Effect::create(gpu::Device& device, const void* source, size_t size,
                                       std::string_view fileName, std::string* error) {
    std::string message;
    std::string_view text(static_cast<const char*>(source), source != nullptr ? size : 0);
    ast::EffectSource parsed;
    ast::ParseError parseError;
    std::unique_ptr<GlEffect> effect;
    if (!ast::parseEffect(text, &parsed, &parseError)) {
        message = std::string(fileName) + ":" + std::to_string(parseError.line) + ": " +
                  parseError.message;
    } else {
        gpu::gl::makeCurrent(device);
        effect = std::make_unique<GlEffect>(device);
        if (!effect->build(parsed, fileName, &message))
            effect.reset();
    }
    if (effect == nullptr) {
        std::fprintf(stderr, "%s\n", message.c_str());
        if (error != nullptr)
            *error = message;
        return nullptr;
    }
    return effect;
}

}  // namespace lv::fx
