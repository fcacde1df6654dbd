// The floor the post-processing benchmarks measure the chain against: each chain effect
// replaced by plain copies with the same passes and scale annotations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fx/effect.h"

namespace bench {

// A plain copy in place of a chain effect, with the same passes and scale annotations, so the
// chain keeps its structure (targets, sizes, pass count) and loses only its kernels.
inline std::string chainCopySource(lv::fx::Effect& original) {
    std::string passes;
    const lv::fx::TechniqueHandle technique = original.techniqueByName("PostProcess");
    for (uint32_t p = 0;; ++p) {
        const lv::fx::PassHandle pass = original.pass(technique, p);
        if (!pass)
            break;
        float sx = 1.0f, sy = 1.0f;
        original.annotationFloat(original.passAnnotation(pass, "fScaleX"), &sx);
        original.annotationFloat(original.passAnnotation(pass, "fScaleY"), &sy);
        char line[256];
        std::snprintf(
            line, sizeof line,
            "pass p%u < float fScaleX = %g; float fScaleY = %g; > { depth_test = off; "
            "depth_write = off; blend = off; cull = none; vertex = vs; fragment = fs; }\n",
            p, sx, sy);
        passes += line;
    }
    return "texture g_txSrcColor;\n"
           "sampler s_src { texture = g_txSrcColor; filter = point; address = clamp; }\n"
           "glsl vertex vs { in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;\n"
           "  void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; } }\n"
           "glsl fragment fs { in vec2 v_uv; out vec4 o_color;\n"
           "  void main() { o_color = texture(s_src, v_uv); } }\n"
           "technique PostProcess {\n" +
           passes + "}\n";
}

}  // namespace bench
