// platform/fx: effects in our own effect language (docs/effect-format.md), compiled to GLSL
// programs on a gpu::Device.
//
// Supports:
//  - compiling a source held in memory; a failure is a nullptr result, with the file name, line
//    and reason written to standard error (and returned in `error`);
//  - top-level parameters (float, float2, float3, float4, float4x4, arrays of those, texture)
//    with initial values and annotations (string, float, int, bool); enumeration by index (a
//    null handle after the last), lookup by name, a description with the size in bytes;
//  - samplers bound to texture parameters with filter and address modes;
//  - techniques of ordered passes; pass annotations; pass render states (depth test, depth
//    write, depth function, blend with factors, cull);
//  - set/get float, vector (4 floats), matrix (4x4 row-vector convention, as the show's math
//    produces them), texture, vector arrays (each element read and written as 4 floats).
//
// Protocol (what the show relies on):
//  - setTechnique, then begin() yields the pass count; beginPass(i) applies the pass's states,
//    uploads every parameter value and binds the textures; draws; endPass(); end() restores
//    every device state the passes changed.
//  - Values live in the effect and reach GL at beginPass: a value set between beginPass and
//    endPass takes effect at the next beginPass.
//  - A texture parameter set to nullptr (or never set) leaves its sampler unbound (it reads 0).
//  - An effect belongs to the device it was made on and must be destroyed before it; a texture
//    set on an effect must live while it stays set.
//  - The name-based calls (setTechnique("..."), setFloat("...", v), ...) on a name the effect
//    does not have: in builds with checks (platform/gpu/checks.h) the compiled effect stops with
//    a message naming its file, the call and the name; in release builds the call returns false.
//    Looking a name up (parameterByName, techniqueByName) is never a misuse: 0 means absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lv::gpu {
class Device;
class Texture;
}  // namespace lv::gpu

namespace lv::fx {

// Handles are small opaque values; 0 is "none".
using ParamHandle = uint32_t;
using TechniqueHandle = uint32_t;
using PassHandle = uint32_t;
using AnnotationHandle = uint32_t;

enum class ParamType { Float, Float2, Float3, Float4, Float4x4, Texture, String, Int, Bool };

struct ParamDesc {
    std::string name;
    ParamType type = ParamType::Float;
    uint32_t elements = 0;  // array length, 0 for a scalar
    uint32_t bytes = 0;     // size in bytes (a float2[4] array is 32 bytes)
};

struct Vec4f {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

class Effect {
public:
    virtual ~Effect() = default;

    // Compiles `source` (size bytes, not necessarily terminated). `fileName` names it in errors.
    static std::unique_ptr<Effect> create(gpu::Device& device, const void* source, size_t size,
                                          std::string_view fileName, std::string* error = nullptr);

    // Techniques and passes.
    virtual TechniqueHandle techniqueByName(std::string_view name) const = 0;
    virtual bool setTechnique(TechniqueHandle technique) = 0;
    virtual PassHandle pass(TechniqueHandle technique, uint32_t index) const = 0;

    // Parameters (top level). parameter(i) returns 0 after the last.
    virtual ParamHandle parameter(uint32_t index) const = 0;
    virtual ParamHandle parameterByName(std::string_view name) const = 0;
    virtual bool parameterDesc(ParamHandle param, ParamDesc* desc) const = 0;

    // Annotations of a parameter or of a pass (the handle's kind tells which).
    virtual AnnotationHandle paramAnnotation(ParamHandle param, std::string_view name) const = 0;
    virtual AnnotationHandle passAnnotation(PassHandle pass, std::string_view name) const = 0;
    virtual bool annotationFloat(AnnotationHandle annotation, float* value) const = 0;
    virtual bool annotationString(AnnotationHandle annotation, std::string* value) const = 0;
    // Int and bool annotations also read as floats; these read any non-string annotation
    // (a float truncates toward zero, a non-zero number is true).
    virtual bool annotationInt(AnnotationHandle /*annotation*/, int32_t* /*value*/) const {
        return false;
    }
    virtual bool annotationBool(AnnotationHandle /*annotation*/, bool* /*value*/) const {
        return false;
    }

    // Values. A call on a handle of the wrong type or 0 does nothing and returns false.
    virtual bool setFloat(ParamHandle param, float value) = 0;
    virtual bool setVector(ParamHandle param, const Vec4f& value) = 0;
    virtual bool setMatrix(ParamHandle param, const float matrix[16]) = 0;  // row-major m[r][c]
    virtual bool setTexture(ParamHandle param, gpu::Texture* texture) = 0;
    virtual bool setVectorArray(ParamHandle param, const Vec4f* values, uint32_t count) = 0;
    virtual bool getFloat(ParamHandle param, float* value) const = 0;
    virtual bool getVector(ParamHandle param, Vec4f* value) const = 0;
    virtual bool getVectorArray(ParamHandle param, Vec4f* values, uint32_t count) const = 0;
    virtual bool getMatrix(ParamHandle /*param*/, float /*matrix*/[16]) const { return false; }

    // Drawing protocol.
    virtual uint32_t begin(uint32_t flags) = 0;  // flags must be 0; returns the pass count
    virtual bool beginPass(uint32_t index) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;

    // Name-based conveniences the show uses at every call (lookup + the call above).
    bool setTechnique(std::string_view name) {
        const TechniqueHandle technique = techniqueByName(name);
        if (technique == 0)
            unknownName("setTechnique", "technique", name);
        return setTechnique(technique);
    }
    bool setFloat(std::string_view name, float v) {
        return setFloat(namedParameter("setFloat", name), v);
    }
    bool setVector(std::string_view name, const Vec4f& v) {
        return setVector(namedParameter("setVector", name), v);
    }
    bool setMatrix(std::string_view name, const float m[16]) {
        return setMatrix(namedParameter("setMatrix", name), m);
    }
    bool setTexture(std::string_view name, gpu::Texture* t) {
        return setTexture(namedParameter("setTexture", name), t);
    }

protected:
    // A name-based call found no technique or parameter `name` (`kind` says which). The
    // compiled effect stops here in builds with checks; other effects (test doubles) ignore it.
    virtual void unknownName(const char* /*call*/, const char* /*kind*/,
                             std::string_view /*name*/) const {}

private:
    ParamHandle namedParameter(const char* call, std::string_view name) const {
        const ParamHandle param = parameterByName(name);
        if (param == 0)
            unknownName(call, "parameter", name);
        return param;
    }
};

}  // namespace lv::fx
