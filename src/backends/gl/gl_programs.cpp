/*
 * Holds the GLSL text of the fragment programs and joins it into complete sources on request. A
 * lookup by shader name picks a short body from a table; FragmentSource puts the shared header in
 * front, renames the body's main, redirects its texture reads to a helper that undoes
 * premultiplied alpha, and adds a new main that premultiplies the result. Bodies are therefore
 * written in straight alpha. The text is constant and the table is filled once on first use, so
 * the functions can be called in any order.
 */
#include "backends/gl/gl_programs.h"

#include <map>

#include "platform/render_shaders.h"

namespace bramble::gl {

namespace {

// Corners go out with w = 1 and no matrix, so aPos must already be in clip space, -1 to 1 across
// the target. Locations 0 and 1 are fixed here, and the vertex attributes must be set up to match.
// The two outputs must keep the names and types the fragment header declares, or linking fails.
// With aUv.x = 0.5, a scale of 2 and an offset of 0.25, vUv.x is 1.25 while vRawUv.x stays 0.5.
constexpr std::string_view kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec4 _MainTex_ST;
out vec2 vUv;
out vec2 vRawUv;
void main() {
    vRawUv = aUv;
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Must come first in a source, since only comments and blank space may precede #version. It is
// joined in unaltered: if its texture( calls were rewritten like those of the bodies,
// texelStraight would call itself, which GLSL forbids. boxBlur therefore sums premultiplied texels
// and divides by alpha once at the end; a size of 3 steps 1.5 texels and reaches 3 each way.
// texelStraight turns (0.25, 0, 0, 0.5) into (0.5, 0, 0, 0.5). With light 0.5, contrast 0.2 and
// brightness 0.1, applyLight takes 0.8 to 0.4 and then to 0.48.
constexpr std::string_view kHeader = R"(#version 330 core
in vec2 vUv;
in vec2 vRawUv;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform sampler2D _PrevTex;
uniform sampler2D _AlphaMask;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
uniform float _Time;
uniform float _LightOn;
uniform vec4 _Light;
uniform float _Brightness;
uniform float _Contrast;
const float PI = 3.14159265;
vec3 applyLight(vec3 c) {
    if (_LightOn < 0.5) return c;
    c *= _Light.rgb;
    return clamp((c - 0.5) * (1.0 + _Contrast) + 0.5 + _Brightness, 0.0, 1.0);
}
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// A dark colour asks the grayscale-aware shaders to draw in grayscale.
vec3 grayIfAsked(vec3 c) { return _Color.g < 0.5 ? vec3(luma(c)) : c; }
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
// Textures hold premultiplied colours, so filtering never brings the colour of a transparent
// texel into an edge. The programs below work in straight alpha: a filtered texel is turned back
// here, and each program's result is premultiplied once at the end (the blend takes it as such).
vec4 straight(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }
vec4 texelStraight(sampler2D t, vec2 uv) { return straight(texture(t, uv)); }
float maskValue(vec2 uv) { vec4 m = texelStraight(_AlphaMask, uv); return m.r * m.a; }
// The mean of 5 x 5 samples spread over `size` texels each way.
vec4 boxBlur(float size) {
    vec2 d = _MainTex_TexelSize.xy * size * 0.5;
    vec4 sum = vec4(0.0);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) sum += texture(_MainTex, vUv + vec2(x, y) * d);
    return straight(sum / 25.0);
}
)";

// The colour tints before the light is applied, and alpha skips the light, so brightness cannot
// make a transparent texel visible: the final premultiply still multiplies it by 0. Several table
// entries share this body, so an edit changes them together.
constexpr std::string_view kLitSprite = R"(void main() {
    vec4 c = texture(_MainTex, vUv) * _Color;
    fragColor = vec4(applyLight(c.rgb), c.a);
})";

// Leaves out applyLight, so the light uniforms have no effect on the shaders mapped to it,
// whatever _LightOn holds.
constexpr std::string_view kPlainSprite = R"(void main() {
    fragColor = texture(_MainTex, vUv) * _Color;
})";

// The map is a function-local static: built on the first call, with thread-safe initialisation,
// and only read after that. Its views do not own their text, so names and bodies need static
// storage, as literals have.
const std::map<std::string_view, std::string_view>& Bodies() {
    using namespace platform::shaders;
    // A new body must spell its entry point exactly void main() and its reads texture( without a
    // space, because FragmentSource finds both by text; it declares only the uniforms the header
    // lacks. kStaticMul returns alpha 1 so that the final premultiply leaves its factor alone:
    // colour 0.2 at alpha 0.5 gives 0.6. The 1 + s in kMask and kMaskShow stretches the fade so
    // that alpha 0 hides and alpha 1 shows every mask value; in kMask, alpha 0.5, softness 0.2 and
    // mask 0.5 give (0.6 - 0.5) / 0.2 = 0.5.
    static const std::map<std::string_view, std::string_view> bodies = {
        {kStatic, kLitSprite},
        {kAnimPart, R"(uniform float _Gray;
void main() {
    // The kit's colour is neutral at 0.5 grey.
    vec4 c = texture(_MainTex, vUv) * vec4(_Color.rgb * 2.0, _Color.a);
    fragColor = vec4(mix(c.rgb, vec3(luma(c.rgb)), clamp(_Gray, 0.0, 1.0)), c.a);
})"},
        {kTexStatic, kLitSprite},
        {kStaticAdd, kLitSprite},
        {kStaticMul, R"(void main() {
    vec4 c = texture(_MainTex, vUv) * _Color;
    // Drawn as destination x source: transparent parts leave the picture below as it is.
    fragColor = vec4(mix(vec3(1.0), c.rgb, c.a), 1.0);
})"},
        {kTexForceClamp, R"(void main() {
    fragColor = texture(_MainTex, clamp(vUv, _MainTex_TexelSize.xy * 0.5, 1.0 - _MainTex_TexelSize.xy * 0.5)) * _Color;
})"},
        {kQuad, kPlainSprite},
        {kUIDefault, kPlainSprite},
        {kUIHue, R"(uniform float _Hue;
void main() {
    // Red weighs the full hue, green weighs white; what is left is black.
    vec4 t = texture(_MainTex, vUv);
    float x = fract(_Hue / 12.0) * 6.0;
    vec3 hue = clamp(vec3(abs(x - 3.0) - 1.0, 2.0 - abs(x - 2.0), 2.0 - abs(x - 4.0)), 0.0, 1.0);
    fragColor = vec4(t.r * hue + vec3(t.g), t.a) * _Color;
})"},
        {kBlend, R"(void main() {
    // The previous picture at alpha 0, the new one at alpha 1.
    vec4 c = mix(texture(_PrevTex, vUv), texture(_MainTex, vUv), _Color.a);
    fragColor = vec4(applyLight(c.rgb * _Color.rgb), c.a);
})"},
        {kMask, R"(uniform float _Softness;
void main() {
    // Rule fade out: a pixel stays while its mask value is below the alpha.
    float s = max(_Softness, 0.001);
    float visible = clamp((_Color.a * (1.0 + s) - maskValue(vRawUv)) / s, 0.0, 1.0);
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(c.rgb * _Color.rgb, c.a * visible);
})"},
        {kMaskShow, R"(uniform float _Softness;
void main() {
    // Rule fade in: pixels of high mask value appear first.
    float s = max(_Softness, 0.001);
    float visible = clamp((_Color.a * (1.0 + s) - (1.0 - maskValue(vRawUv))) / s, 0.0, 1.0);
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(c.rgb * _Color.rgb, c.a * visible);
})"},
        {kMosaic, R"(uniform vec4 _Resolution;
void main() {
    // _Resolution is the size of one block in texture coordinates.
    vec2 block = _Resolution.x > 0.0 && _Resolution.y > 0.0 ? _Resolution.xy : _MainTex_TexelSize.xy;
    vec2 uv = (floor(vUv / block) + 0.5) * block;
    fragColor = texture(_MainTex, uv) * _Color;
})"},
        {kNoise, R"(uniform float _Amount;
void main() {
    vec4 c = texture(_MainTex, vUv) * _Color;
    float n = hash(floor(vUv * _MainTex_TexelSize.zw) + floor(_Time * 30.0) * vec2(37.0, 17.0));
    fragColor = vec4(mix(c.rgb, vec3(n), _Amount), c.a);
})"},
        {kBlur, R"(uniform float _BlurSize;
void main() {
    vec4 c = boxBlur(_BlurSize);
    fragColor = vec4(applyLight(grayIfAsked(c.rgb)), c.a * _Color.a);
})"},
        {kDesat, R"(void main() {
    vec4 c = texture(_MainTex, vUv);
    if (_Color.g < 0.5 && _Color.r < 0.5 && _Color.b < 0.5) {
        // A layer in grayscale (its colour black).
        fragColor = vec4(applyLight(vec3(luma(c.rgb))), c.a * _Color.a);
    } else {
        // The game view: grey by 1 - green, then toward white by red.
        vec3 rgb = mix(c.rgb, vec3(luma(c.rgb)), 1.0 - _Color.g);
        fragColor = vec4(mix(rgb, vec3(1.0), _Color.r), c.a * _Color.a);
    }
})"},
        {kWobble, R"(uniform float _Wobble;
uniform float _WobbleSpeed;
uniform float _WobblePeriod;
void main() {
    // _WobblePeriod = picture height / waves x 4 pi, so the waves over the picture come back as
    // 4 pi x height / _WobblePeriod; the waves travel up by _WobbleSpeed picture widths a second.
    float waves = _WobblePeriod > 0.0 ? 4.0 * PI * _MainTex_TexelSize.w / _WobblePeriod : 0.0;
    vec2 uv = vUv + vec2(_Wobble * sin(2.0 * PI * waves * (vUv.y + _Time * _WobbleSpeed)), 0.0);
    vec4 c = texture(_MainTex, uv);
    fragColor = vec4(applyLight(grayIfAsked(c.rgb)), c.a * _Color.a);
})"},
        {kRipple, R"(uniform float _Ripple;
void main() {
    vec2 d = vRawUv - 0.5;
    float r = length(d);
    vec2 dir = r > 0.0 ? d / r : vec2(0.0);
    vec2 uv = vUv + dir * _Ripple * sin(r * 60.0 - _Time * 8.0);
    fragColor = texture(_MainTex, uv) * _Color;
})"},
        {kClip, R"(void main() {
    vec4 c = texture(_MainTex, vUv) * _Color;
    fragColor = vec4(c.rgb, c.a * maskValue(vRawUv));
})"},
        {kWhiteout, R"(void main() {
    // Exposure: toward white by red; alpha below 1 darkens over the black behind.
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(mix(c.rgb, vec3(1.0), _Color.r), c.a * _Color.a);
})"},
        {kInvert, R"(void main() {
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(mix(c.rgb, 1.0 - c.rgb, _Color.g), c.a * _Color.a);
})"},
        {kMsaa, R"(uniform float _YCutoff;
vec4 smoothTex(sampler2D t, vec2 uv) {
    vec2 d = _MainTex_TexelSize.xy;
    return (texture(t, uv + vec2(0.125, 0.375) * d) + texture(t, uv + vec2(-0.375, 0.125) * d) +
            texture(t, uv + vec2(0.375, -0.125) * d) + texture(t, uv + vec2(-0.125, -0.375) * d)) * 0.25;
}
void main() {
    if (gl_FragCoord.y > _YCutoff) discard;
    vec4 c = mix(smoothTex(_PrevTex, vUv), smoothTex(_MainTex, vUv), _Color.a);
    fragColor = vec4(c.rgb * _Color.rgb, c.a);
})"},
        {kGlitchFade, R"(uniform vec4 _Resolution;
uniform float _MaxOffset;
uniform float _Whiten;
void main() {
    // Blocks of _Resolution vanish as the alpha falls; rows of blocks jitter by up to _MaxOffset.
    vec2 res = _Resolution.x > 0.0 && _Resolution.y > 0.0 ? _Resolution.xy : vec2(1.0 / 60.0, 1.0 / 33.75);
    vec2 block = floor(vRawUv / res);
    float jitter = (hash(vec2(block.y, floor(_Time * 20.0))) - 0.5) * 2.0 * _MaxOffset;
    vec4 c = texture(_MainTex, vUv + vec2(jitter, 0.0));
    float visible = hash(block) < _Color.a ? 1.0 : 0.0;
    fragColor = vec4(mix(c.rgb, vec3(1.0), _Whiten * (1.0 - _Color.a)), c.a * visible);
})"},
        {kGlitchTrans, R"(uniform vec4 _Resolution;
void main() {
    // Rows slide sideways and the colours split, more as the alpha falls.
    float rows = _Resolution.y > 0.0 ? _Resolution.y : 1.0 / 36.0;
    float row = floor(vRawUv.y / rows);
    float k = 1.0 - _Color.a;
    float shift = (hash(vec2(row, floor(_Time * 15.0))) - 0.5) * 0.2 * k;
    vec2 uv = vUv + vec2(shift, 0.0);
    float split = 0.01 * k;
    vec4 c = texture(_MainTex, uv);
    c.r = texture(_MainTex, uv + vec2(split, 0.0)).r;
    c.b = texture(_MainTex, uv - vec2(split, 0.0)).b;
    fragColor = vec4(c.rgb, c.a * _Color.a);
})"},
        {kTexClip, R"(uniform float _Blend;
void main() {
    // The picture through the screen mask (sampled over the whole quad), cross-faded by _Blend.
    vec4 c = mix(texture(_PrevTex, vUv), texture(_MainTex, vUv), _Blend) * _Color;
    fragColor = vec4(applyLight(c.rgb), c.a * maskValue(vRawUv));
})"},
        {kUIBlur, R"(uniform float _BlurSize;
void main() {
    fragColor = boxBlur(_BlurSize) * _Color;
})"},
    };
    return bodies;
}

// Edits the text in place, left to right. `from` must not be empty, as an empty pattern matches at
// every position and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// The view is of a literal, so it stays valid for the whole run.
std::string_view VertexSource() { return kVertex; }

// An exact, case-sensitive match. FragmentSource does not report that it fell back, so a caller
// that needs to know asks here.
bool HasProgram(std::string_view shaderName) { return Bodies().count(shaderName) != 0; }

std::string FragmentSource(std::string_view shaderName) {
    const auto& bodies = Bodies();
    auto it = bodies.find(shaderName);
    // The fallback relies on kStatic staying in the table; without that entry the iterator would
    // still be the end and could not be read below.
    if (it == bodies.end()) it = bodies.find(platform::shaders::kStatic);
    std::string source(kHeader);
    // A copy, because the table's text is constant and the replacements below change the string.
    std::string body(it->second);
    // Makes each read in the body return straight alpha. This runs on the body alone, before it is
    // joined to the header.
    ReplaceAll(body, "texture(", "texelStraight(");
    // Frees the name main for the wrapper added below. A body that spelled it otherwise, such as
    // void main(void), would be missed and would clash with that wrapper.
    ReplaceAll(body, "void main()", "void straightMain()");
    source += body;
    // GLSL lets an output be read back after it is written, so the wrapper can premultiply what
    // the body left in fragColor: (1, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5). A discard in the body
    // ends the fragment before this step.
    source += "\nvoid main() {\n    straightMain();\n    fragColor = vec4(fragColor.rgb * fragColor.a, fragColor.a);\n}\n";
    return source;
}

}  // namespace bramble::gl
