// The renderer's shaders, written once for GLSL 3.30 core and GLSL ES 3.00; the version
// line (and the precision line of ES) is put in front when they are compiled.
#pragma once

namespace backends::gl::shaders {

// Instanced meshes: one draw per shape and pass. Instance attributes carry the world
// matrix, the colour and x emission, y box border, z rim light (1) plus outline (2) plus
// little fog (4), w the border's tile pitch; then the surface pattern and the tile grid's
// shift. What is the same over an instance passes flat: interpolated across a big face
// (the void under the tunnel is 120 units wide) the flags drift off their whole values
// and switched the rim light on in stripes.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
layout(location = 8) in vec4 iPattern;  // x the surface pattern (0 none), y z the tile grid's shift
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
flat out vec3 vSize;
flat out vec4 vColor;
flat out vec4 vParams;
flat out vec4 vPattern;
out vec3 vLocalNormal;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(s2, vec3(1e-8)));
    vWorld = world.xyz;
    vLocal = aPos;
    vSize = sqrt(s2);
    vColor = iColor;
    vParams = iParams;
    vPattern = iPattern;
    vLocalNormal = aNormal;
    gl_Position = uViewProj * world;
}
)";

// The flags arrive summed in one float and are pulled apart with mod: 6 means outlined (6 mod 4 is
// 2), little fog (above 3.5) and no rim light (6 mod 2 is 0). In the border step, edge is the
// middle one of the three distances to the box's faces: on a face the smallest is about 0, so the
// middle one is the distance to the nearest edge. On a 4 by 0.2 by 4 box, a top point at local x
// 0.45, z 0 has distances 0.2, 0 and 2, so edge is 0.2, outside the 0.09 border. Fog is mixed in
// last, so it also dims glow and outlines.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
flat in vec3 vSize;
flat in vec4 vColor;
flat in vec4 vParams;
flat in vec4 vPattern;
in vec3 vLocalNormal;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec3 uFog;      // start, end, on (0 or 1)
uniform vec3 uCameraPos;
uniform float uTime;
layout(location = 0) out vec4 fragColor;
// Surface patterns: 1 diagonal stripes, 2 dots, 3 crosshatch. The share of a pattern cell
// that is marked, antialiased by the coordinate's screen rate and evened out to its mean
// where the cells get too small to see, so far walls never shimmer.
float Line(float s, float halfWidth) {
    float w = max(fwidth(s), 1e-4);
    float d = abs(fract(s + 0.5) - 0.5);
    float m = 1.0 - smoothstep(halfWidth - w, halfWidth + w, d);
    return mix(m, 2.0 * halfWidth, clamp(w * 2.5 - 0.5, 0.0, 1.0));
}
float PatternMark(float kind, vec2 u) {
    if (kind < 1.5) return Line(u.x + u.y, 0.22);
    if (kind < 2.5) {
        vec2 c = fract(u) - 0.5;
        float w = max(fwidth(u.x), 1e-4);
        float m = 1.0 - smoothstep(0.3 - w, 0.3 + w, length(c));
        return mix(m, 0.28, clamp(w * 2.5 - 0.5, 0.0, 1.0));
    }
    return max(Line(u.x + u.y, 0.09), Line(u.x - u.y, 0.09));
}
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = vColor.rgb;
    float flags = vParams.z;  // 1 rim light, 2 outline, 4 little fog
    bool outlined = mod(flags, 4.0) > 1.5;
    float fogScale = flags > 3.5 ? 0.25 : 1.0;
    if (vParams.y > 0.5) {
        // A thin border on every box face: tiles read as tiles, pieces get an edge.
        vec3 d = (0.5 - abs(vLocal)) * vSize;
        if (vParams.w > 0.0) {
            // A plate of many tiles: the distance to the nearest tile edge across and along,
            // the grid shifted from the box's corner so pieces side by side share one.
            vec2 u = (vLocal.xz + 0.5) * vSize.xz - vPattern.yz;
            d.xz = min(d.xz, 0.5 * vParams.w - abs(mod(u, vParams.w) - 0.5 * vParams.w));
        }
        float lo = min(d.x, min(d.y, d.z));
        float hi = max(d.x, max(d.y, d.z));
        float edge = d.x + d.y + d.z - lo - hi;
        // Antialiased by the edge distance's screen rate, so far walls seen edge-on blur
        // the lines instead of breaking them into dashes.
        float aa = max(fwidth(edge), 1e-4);
        float border = (1.0 - smoothstep(0.09 - aa, 0.09 + aa, edge)) * (1.0 - clamp(aa * 4.0, 0.0, 0.6));
        // An outlined box (a character's part) gets a near-black frame: its faces meet the
        // floor behind with a dark edge even when seen square on. Other boxes get grout of
        // a middle grey: lighter than the dark tones and darker than the pale ones, so it
        // reads on every colour, and a dark floor's grout never sinks towards the runner's
        // dark outline beside it.
        base = outlined ? base * (1.0 - 0.9 * border) : mix(base, vec3(0.55, 0.55, 0.59), 0.4 * border);
        // A wall piece's side faces (across its thinnest axis) show only where no piece
        // lies next to it: at a gap or an open edge. Drawn dark, with half the fog, they
        // are the lip that marks a gap from far down the tunnel. The face is told by its
        // normal, not by the position: a multisampled edge pixel is shaded at its centre,
        // which can lie past the face's edge, and a position there reads as the side face
        // (a dark line along every seam in the page).
        vec3 a = abs(vLocalNormal);
        int face = a.x > a.y ? (a.x > a.z ? 0 : 2) : (a.y > a.z ? 1 : 2);
        int thin = vSize.x < vSize.y ? (vSize.x < vSize.z ? 0 : 2) : (vSize.y < vSize.z ? 1 : 2);
        if (!outlined && face != thin && vColor.a > 0.99 && vParams.x <= 0.0) {
            base *= 0.18;
            fogScale = 0.5;
        }
    }
    if (vPattern.x > 0.5) {
        // Laid on the face in the object's own units (so it turns with the tunnel), one
        // cell a unit on walls, smaller on small things such as the runner and the posts.
        vec3 a = abs(vLocalNormal);
        vec3 p = vLocal * vSize;
        vec2 u = a.y >= a.x && a.y >= a.z ? p.xz : (a.x >= a.z ? p.zy : p.xy);
        vec2 extent = a.y >= a.x && a.y >= a.z ? vSize.xz : (a.x >= a.z ? vSize.zy : vSize.xy);
        float cell = clamp(min(extent.x, extent.y) * 0.4, 0.3, 1.0);
        float mark = PatternMark(vPattern.x, u / cell);
        // Always darker marks: lighter ones would pull a dark colour's mean towards a light
        // one's, and the colours must stay apart in lightness as well as by their marks.
        base *= 1.0 - 0.55 * mark;
    }
    vec3 toCamera = uCameraPos - vWorld;
    float dist = length(toCamera);
    vec3 v = toCamera / max(dist, 1e-4);
    // Soft, wrapped light: faces turned away still read, just darker.
    float diffuse = clamp(dot(n, -uLightDir) * 0.5 + 0.5, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = base * (ambient * 0.75 + uLightColor * diffuse * 0.45);
    if (mod(flags, 2.0) > 0.5) {
        float rim = pow(1.0 - max(dot(n, v), 0.0), 2.5);
        lit += vec3(0.9, 0.95, 1.0) * rim * 0.55;
    }
    if (outlined) {
        // Outline: near black where the surface turns away, so the silhouette keeps a dark
        // edge against a floor of its own colour and against a pale one alike.
        float outline = 1.0 - smoothstep(0.42, 0.56, abs(dot(n, v)));
        lit = mix(lit, vec3(0.0, 0.0, 0.02), outline);
    }
    // Glowing things (pads, rings, windows) breathe gently.
    float glow = clamp(vParams.x, 0.0, 1.0) * (0.8 + 0.2 * sin(uTime * 4.0 + vWorld.z * 0.3));
    lit = mix(lit, base * 1.25 + 0.1, glow);
    float f = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0) * fogScale;
    lit = mix(lit, uFogColor, f * f * (3.0 - 2.0 * f));
    fragColor = vec4(lit, vColor.a);
}
)";

// A triangle that covers the screen; the sky and the upscaling pass both use it.
inline constexpr const char* kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    // At the far plane: the sky fills only what the scene left uncovered.
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Finds each pixel's view direction by taking its point on the near plane (clip z -1) and on the
// far plane (clip z 1) back to world space; each is divided by its own w before the subtraction,
// as the inverse of a perspective matrix leaves w different at the two ends. uInvViewProj has to
// be the inverse of the matrix the meshes are drawn with, or the horizon slides against them. A
// level ray (up 0) gets uHorizon, up 0.325 an even mix, and 0.65 or more plain uTop. The triangle
// lies at depth 1, so over a depth buffer cleared to 1 it passes a less-or-equal test but not a
// less test.
inline constexpr const char* kSkyFragment = R"(
in vec2 vUv;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uBottom;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vUv * 2.0 - 1.0, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float up = dir.y;
    vec3 c = up >= 0.0 ? mix(uHorizon, uTop, smoothstep(0.0, 0.65, up)) : mix(uHorizon, uBottom, smoothstep(0.0, -0.5, up));
    fragColor = vec4(c, 1.0);
}
)";

// Copies the scene colour to the target and lets the sampler state of uScene decide how it is
// scaled. The three vertices have vUv (0,0), (2,0) and (0,2), which put the triangle's corners at
// -1 and 3 in clip space; the part inside the screen therefore covers vUv 0 to 1 exactly, one
// whole texture, with no diagonal seam. Alpha is written as 1 because blended surfaces can leave
// other values in the scene's alpha, and those must not reach the window. The triangle sits at the
// far plane here too, so a depth test left on could reject the copy.
inline constexpr const char* kBlitFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// Particles: camera-facing quads, soft round dots.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec4 eye = uView * vec4(iPosSize.xyz, 1.0);
    // Drawn its size nearer the camera (never past it): a puff born on a floor or a wall
    // is not cut in half by that surface.
    eye.z += min(iPosSize.w, max(0.0, -eye.z - 0.5));
    eye.xy += aCorner * iPosSize.w;
    vCorner = aCorner;
    vColor = iColor;
    gl_Position = uProj * eye;
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = length(vCorner) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.7, 1.0, r));
    if (a <= 0.003) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// The interface: pixel-space quads. The atlas holds the font's glyphs and a white patch
// for plain shapes; a radius above 0 rounds the quad's corners.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;   // position in the rectangle from its centre, half size
layout(location = 4) in float aRadius;
layout(location = 5) in vec2 aPattern;  // the surface pattern (0 none) and its cell in pixels
layout(location = 6) in float aBlur;    // pixels over which a rounded edge fades (soft shadows)
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out float vRadius;
out vec2 vPattern;
out float vBlur;
void main() {
    vUv = aUv;
    vPattern = aPattern;
    vBlur = aBlur;
    vColor = aColor;
    vShape = aShape;
    vRadius = aRadius;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Coverage is the atlas's red channel, and a radius above 0 multiplies it by a rounded box
// measured with a signed distance, negative inside. For a 100 by 40 box with radius 10, the middle
// of the right edge (50, 0) gives q (10, -10) and sd 0, so half coverage; the corner (50, 20)
// gives sd about 4.1, so none. With blur the fade runs from sd -blur (full) to +blur (none).
// Glyphs come with radius 0 and skip all this. Patterns are laid by window position, so they stay
// still when a shape moves. Output alpha is not premultiplied.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in float vRadius;
in vec2 vPattern;
in float vBlur;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
// The same marks as on the walls (1 stripes, 2 dots, 3 crosshatch), in screen pixels.
float Line(float s, float halfWidth) {
    float w = max(fwidth(s), 1e-4);
    float d = abs(fract(s + 0.5) - 0.5);
    return 1.0 - smoothstep(halfWidth - w, halfWidth + w, d);
}
float PatternMark(float kind, vec2 u) {
    if (kind < 1.5) return Line(u.x + u.y, 0.22);
    if (kind < 2.5) {
        float w = max(fwidth(u.x), 1e-4);
        return 1.0 - smoothstep(0.3 - w, 0.3 + w, length(fract(u) - 0.5));
    }
    return max(Line(u.x + u.y, 0.09), Line(u.x - u.y, 0.09));
}
void main() {
    float a = texture(uAtlas, vUv).r;
    if (vRadius > 0.0) {
        vec2 q = abs(vShape.xy) - (vShape.zw - vRadius);
        float sd = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vRadius;
        a *= vBlur > 0.0 ? clamp(0.5 - sd / (2.0 * vBlur), 0.0, 1.0) : clamp(0.5 - sd, 0.0, 1.0);
    }
    vec3 c = vColor.rgb;
    if (vPattern.x > 0.5) {
        float mark = PatternMark(vPattern.x, gl_FragCoord.xy / max(vPattern.y, 2.0));
        c *= 1.0 - 0.55 * mark;
    }
    fragColor = vec4(c, vColor.a * a);
}
)";

}  // namespace backends::gl::shaders
