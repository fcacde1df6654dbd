// PP_ColorCombine4.fx: lays the glow over the scene picture at full size.
//
// The glow (source, a quarter-size picture) is enlarged four times more and added to the
// scene picture (the whole scene texture); a soft shoulder then rolls highlights off towards
// white instead of clipping them flat.

float g_bloomStrength = 1.1;       // share of the glow added to the picture
float g_shoulder = 0.8;            // brightness from which highlights are rolled off
texture g_txSrcColor;
texture g_txSceneColor;
sampler s_src { texture = g_txSrcColor; filter = linear; address = clamp; }
sampler s_scene { texture = g_txSceneColor; filter = point; address = clamp; }

glsl common {
    // Set 0 is set 1 scaled by the picture's share of the texture, so their ratio is that share.
    vec2 pictureWindow(vec2 uv, vec2 uvFull) { return uv / max(uvFull, vec2(1e-6)); }

    // Keeps taps inside the picture: outside it the target holds only the pass's black clear,
    // which would darken every edge.
    vec2 insidePicture(vec2 uv, vec2 window, vec2 texel) {
        return clamp(uv, 0.5 * texel, window - 0.5 * texel);
    }

    float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
}

#include "post_pass.fxh"

glsl fragment fs_combine {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 texel = 1.0 / vec2(textureSize(s_src, 0));
        vec3 glow = texture(s_src, insidePicture(v_uv, window, texel)).rgb;
        vec3 scene = texture(s_scene, v_uvFull).rgb;
        vec3 c = max(scene + glow * g_bloomStrength, vec3(0.0));
        float room = 1.0 - g_shoulder;
        vec3 rolled = g_shoulder + room * (1.0 - exp(-(c - g_shoulder) / room));
        o_color = vec4(mix(c, rolled, step(g_shoulder, c)), 1.0);
    }
}

technique PostProcess {
    pass combine < float fScaleX = 4.0; float fScaleY = 4.0; > {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_combine;
    }
}
