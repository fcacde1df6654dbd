// PP_ColorCombine4.fx: lays the glow over the scene picture at full size and maps it to the
// screen's range.
//
// The glow (source, a quarter-size picture) is enlarged four times more and added to the
// scene picture (the whole scene texture). Below g_shoulder the sum passes as it is. Above it a
// tone curve rolls highlights off towards white on a long tail (x / (x + room)), so that even
// ten times the screen's white stays short of it and a highlight keeps its gradations instead
// of clipping flat. Rolled off channel by channel, a bright colour turns towards yellow and
// white as its strongest channel saturates, like a hot light on film; rolled off as a whole
// (every channel scaled with the brightest) it keeps its hue. The picture takes g_hueHold of
// the second, so a glow reads as coloured light rather than a white blot, and hot colours
// still warm towards their core. Both keep the brightest channel on the same curve, so no
// channel reaches white.

float g_bloomStrength = 1.1;       // share of the glow added to the picture
float g_shoulder = 0.8;            // brightness from which highlights roll off, 0..1
float g_hueHold = 0.5;             // share of the hue-keeping roll-off, 0..1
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
        // Full size, set 1 on texel centres: the scene picture's own texel.
        vec3 scene = texelFetch(s_scene, ivec2(v_uvFull * vec2(textureSize(s_scene, 0))), 0).rgb;
        vec3 c = max(scene + glow * g_bloomStrength, vec3(0.0));

        float room = 1.0 - g_shoulder;
        vec3 over = max(c - g_shoulder, 0.0);
        vec3 rolled = mix(c, g_shoulder + room * over / (over + room), step(g_shoulder, c));
        float peak = max(c.r, max(c.g, c.b));
        float peakRolled = max(rolled.r, max(rolled.g, rolled.b));
        vec3 held = c * (peakRolled / max(peak, 1e-4));
        o_color = vec4(mix(rolled, held, g_hueHold), 1.0);
    }
}

technique PostProcess {
    pass combine < float fScaleX = 4.0; float fScaleY = 4.0; > {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_combine;
    }
}
