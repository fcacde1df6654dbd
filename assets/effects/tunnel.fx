// tunnel.fx: the turning tunnel and the tumbling shipment.
//
// A near-white headlamp at the camera shows the surfaces in their own colours (rust panels,
// steel ribs, blue cargo); the warm key (g_LightDiffuse1 times g_color) and the glow of the
// light strips give the tube its amber cast, and the far tube fades into an amber haze instead
// of black. Surfaces are told apart by their kind (surface_kind.fxh): 0 wall panels, 1 ribs,
// 2 light strips, 3 container shell, 4 container frame, 5 the container's corrugated long
// sides (the meshes: tools/content/tunnel/tunnel_shapes.h). g_beat (0 to 0.1) flares the
// strips and washes the tube in light on the song's snare.
//
// Fine patterns (panel seams, strip segments, corrugation) are filtered against the pixel
// footprint, so they fade to their average instead of crawling where they get finer than a
// pixel. The picture stays below the chain's highlight shoulder except in the strips' cores.

#include "transforms.fxh"
#include "surface_kind.fxh"

float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float4   g_color = {1.0, 0.78, 0.47, 1.0};
float    g_beat = 0.0;

glsl common {
    const float kTau = 6.2831853;
    const vec3 kHaze = vec3(0.30, 0.16, 0.075);
    const vec3 kStripGlow = vec3(1.0, 0.72, 0.42);
    // Where the strips run around the tube, in turns (the wall's and the ribs' u / v there:
    // pi / 2, 1.18 pi and 1.82 pi, tunnel_shapes.cpp).
    const vec3 kStripTurns = vec3(0.25, 0.59, 0.91);

    // Glow the strips throw on the wall at `turn` (turns around the tube), 1 next to a strip.
    float stripNearness(float turn) {
        vec3 d = abs(fract(vec3(turn) - kStripTurns + 0.5) - 0.5);
        vec3 g = exp(-d * d / 0.0035);
        return g.x + g.y + g.z;
    }

    // Smooth roll-off from 0.9 towards 1.35, so that with the chain's glow added on top even
    // the strips' cores on a beat stay below white.
    vec3 limit(vec3 c) {
        const float knee = 0.9, room = 0.45;
        return mix(c, knee + (c - knee) / (1.0 + (c - knee) / room), step(knee, c));
    }
}

glsl fragment fs_tunnel {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;

    // A line of width w (a share of one period) at every integer of x, box-filtered over the
    // pixel's footprint fw (how much x changes across a pixel): lines finer than a pixel turn
    // into their average cover.
    float seam(float x, float fw, float w) {
        fw = max(fw, 1e-4);
        float d = abs(fract(x + 0.5) - 0.5);
        float line = 1.0 - smoothstep(w * 0.5 - fw * 0.5, w * 0.5 + fw * 0.5, d);
        return mix(line, w, smoothstep(0.25, 0.6, fw));
    }

    // How much of a ripple of `cycles` per pixel survives a box filter one pixel wide: sinc,
    // cut to zero before it turns negative.
    float passBand(float cycles) {
        float q = max(cycles, 1e-4);
        return q < 1.0 ? sin(3.14159265 * q) / (3.14159265 * q) * (1.0 - smoothstep(0.5, 1.0, q))
                       : 0.0;
    }

    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float dist = length(v_viewPos);
        float pulse = clamp(g_beat * 10.0, 0.0, 1.0);   // 1 on the beat, 0 after 500 ms
        // Footprints, taken here where every pixel of a quad runs them: the kind's branches
        // below may differ between neighbours at a triangle's edge.
        vec2 fwUv = fwidth(v_uv);
        vec3 dp1 = dFdx(v_viewPos), dp2 = dFdy(v_viewPos);
        float du1 = dFdx(v_uv.x), du2 = dFdy(v_uv.x);

        vec3 warm = g_LightDiffuse1.rgb * g_color.rgb;    // the scene's key colour
        vec3 headColour = mix(vec3(1.0), warm, 0.2);
        vec3 albedo;
        vec3 emissive = vec3(0.0);
        vec3 specColour = headColour;
        float shininess = 24.0;
        float specular = 0.3;
        float stripLight = 0.0;   // share of the strips' glow this surface catches
        float occlusion = 1.0;
        if (kind < 0.5) {
            // Wall panels: two panels between ribs, fourteen around the tube, dark seams. The
            // wall's u runs once around the tube, v's local part once along the whole ring,
            // which holds 28 rib intervals.
            float along = local.y * 28.0;
            float around = local.x;
            float grid = max(seam(along * 2.0, fwUv.y * 56.0, 0.05), seam(around * 14.0, fwUv.x * 14.0, 0.07));
            float stain = 0.8 + 0.2 * sin(along * 5.3 + sin(around * 31.0) * 1.7);
            albedo = vec3(0.50, 0.25, 0.13) * stain * (1.0 - 0.65 * grid);
            specular = 0.22 * (1.0 - grid);
            stripLight = stripNearness(around);
        } else if (kind < 1.5) {
            // Ribs: bare steel, brighter and greyer than the rust between them.
            albedo = vec3(0.36, 0.34, 0.33);
            shininess = 40.0;
            specular = 0.9;
            stripLight = stripNearness(local.y);
        } else if (kind < 2.5) {
            // Light strips: segmented rods that flare on the beat, 56 segments along the ring.
            float gap = seam(local.y * 56.0, fwUv.y * 56.0, 0.12);
            albedo = vec3(0.2);
            emissive = kStripGlow * (0.95 + 0.6 * pulse) * (1.0 - 0.85 * gap);
            specular = 0.0;
        } else if (kind < 3.5) {
            // Container shell (roof, floor, doors' faces): painted steel, weathered at the top.
            float weather = smoothstep(0.6, 1.0, local.y) * 0.25;
            albedo = mix(vec3(0.09, 0.35, 0.70), vec3(0.45, 0.42, 0.38), weather);
            specular = 0.5;
            shininess = 20.0;
        } else if (kind < 4.5) {
            albedo = vec3(0.20, 0.20, 0.22);
            specular = 0.5;
            shininess = 48.0;
        } else {
            // Corrugated long sides: eighteen ridges along u, a trapezoid-like profile of two
            // harmonics that tilts the normal across the ridges. Each harmonic is filtered by
            // how many of its cycles a pixel covers, so far away the side turns flat and even.
            float x = local.x * 18.0;
            float w = fwUv.x * 18.0;
            float b1 = passBand(w), b3 = passBand(3.0 * w);
            float slope = sin(kTau * x) * b1 - 0.33 * sin(3.0 * kTau * x) * b3;
            vec3 t = cross(dp2, n) * du1 + cross(n, dp1) * du2;
            t = dot(t, t) > 1e-20 ? normalize(t) : vec3(0.0);
            n = normalize(n - t * 0.75 * slope);
            occlusion = 0.88 - 0.12 * cos(kTau * x) * b1;
            float weather = smoothstep(0.6, 1.0, local.y) * 0.25;
            albedo = mix(vec3(0.09, 0.35, 0.70), vec3(0.45, 0.42, 0.38), weather) * occlusion;
            specular = 0.5 * mix(0.6, 1.0, b1);
            shininess = 20.0;
        }

        // Headlamp at the eye, a warm key from above and behind, the strips' amber glow.
        vec3 keyDir = normalize(vec3(-0.3, 0.8, -0.5));
        float head = max(dot(n, toEye), 0.0);
        float key = max(dot(n, keyDir), 0.0);
        float falloff = 1.0 / (1.0 + 0.12 * dist * dist);
        // A cool fill from below keeps the shadows from going flat brown.
        float fill = max(-n.y, 0.0) * 0.5 + 0.5 * (1.0 - head);
        vec3 coolFill = vec3(0.05, 0.08, 0.13) * fill;
        vec3 glow = kStripGlow * (0.55 * stripLight) * (1.0 + 0.8 * pulse);
        vec3 ambient = vec3(0.07, 0.05, 0.045);
        vec3 diffuse = albedo * (headColour * (1.1 * head * falloff) + warm * (0.45 * key) + glow +
                                 ambient + coolFill);
        vec3 h = normalize(toEye + keyDir);
        vec3 shine = specular * (specColour * pow(head, shininess) * falloff * 0.9 +
                                 warm * (0.35 * pow(max(dot(n, h), 0.0), shininess)) +
                                 kStripGlow * stripLight * 0.25 * pow(head, 8.0));
        // The beat washes the surfaces in warm light, strongest close to the camera.
        vec3 flash = albedo * vec3(1.0, 0.8, 0.6) * pulse * (0.3 + 0.6 * falloff);

        // The cargo's painted body catches a rim of the strips' light so it reads against the
        // tube (not the frame: its bevels are a pixel wide and would flicker).
        float rim = kind > 2.5 && (kind < 3.5 || kind > 4.5)
                        ? pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * 0.45
                        : 0.0;
        vec3 colour = diffuse + shine + flash + emissive + rim * kStripGlow * occlusion;
        float haze = 0.85 * (1.0 - exp(-0.28 * dist));
        colour = mix(colour, kHaze * (1.0 + 0.6 * pulse), haze);
        o_color = vec4(limit(colour), 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_lit;
        fragment = fs_tunnel;
    }
}
