#pragma once

// The player's shader catalogue: every shader the scene and the image code ask for by name, with
// the properties it declares and how it blends. The registry of Shader starts with these; the GL
// device has a program for each (backends/gl/gl_programs.cpp), and the recording device draws
// them all as plain textured quads with their blending.
//
// Property names shared by several shaders:
//   "_MainTex"    the picture (a sprite renderer's sprite texture or the material's own);
//                 "_MainTex" offset and scale are the material's mainTextureOffset / Scale
//   "_PrevTex"    the picture being faded out by a cross-fade
//   "_AlphaMask"  a rule picture (its red times its alpha is the mask value)
//   "_Light", "_Brightness", "_Contrast"  the character light, used while the keyword
//                 "MORVE_LIGHT" is on and the material has "_Light"
// The vertex colour (the renderer's colour) carries the fade alpha and, for the grayscale-aware
// shaders, an order to draw in grayscale (green below 0.5).

#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace bramble::platform {

struct ShaderDefinition {
    std::string name;
    std::vector<std::string> properties;
    ShaderOptions options;
};

// Names of the catalogue.
namespace shaders {
// The effect materials of the scene, in the engine's material order (the holders "zzBlend" to
// "zzGlitchTrans" give the name after "Effect/").
inline constexpr std::string_view kBlend = "Effect/Blend";          // cross-fade _PrevTex -> main by alpha
inline constexpr std::string_view kStatic = "Effect/Static";        // texture x colour
inline constexpr std::string_view kMask = "Effect/Mask";            // rule fade out by _AlphaMask
inline constexpr std::string_view kMaskShow = "Effect/MaskShow";    // rule fade in by _AlphaMask
inline constexpr std::string_view kMosaic = "Effect/Mosaic";        // blocks of _Resolution (uv size)
inline constexpr std::string_view kNoise = "Effect/Noise";          // grain of strength _Amount
inline constexpr std::string_view kBlur = "Effect/Blur";            // box blur of _BlurSize texels
inline constexpr std::string_view kWobble = "Effect/Wobble";        // horizontal sine displacement
inline constexpr std::string_view kRipple = "Effect/Ripple";        // radial ripple of _Ripple
inline constexpr std::string_view kClip = "Effect/Clip";            // main x _AlphaMask
inline constexpr std::string_view kWhiteout = "Effect/Whiteout";    // toward white by colour red
inline constexpr std::string_view kInvert = "Effect/Invert";        // inverted by colour green
inline constexpr std::string_view kDesat = "Effect/Desat";          // grey by 1 - green, white by red
inline constexpr std::string_view kStaticAdd = "Effect/StaticAdd";  // additive
inline constexpr std::string_view kStaticMul = "Effect/StaticMul";  // multiply
inline constexpr std::string_view kMsaa = "Effect/Msaa";            // smoothed cross-fade cut at _YCutoff
inline constexpr std::string_view kGlitchFade = "Effect/GlitchFade";
inline constexpr std::string_view kGlitchTrans = "Effect/GlitchTrans";
// Shaders asked for by name.
inline constexpr std::string_view kTexStatic = "TexStatic";          // texture window by offset/scale
inline constexpr std::string_view kTexClip = "TexClip";              // cut-in through a screen mask
inline constexpr std::string_view kTexForceClamp = "TexForceClamp";  // texture window, always clamped
inline constexpr std::string_view kQuad = "Quad";                    // page-turn tile, back faces culled
inline constexpr std::string_view kUIDefault = "UI/Default";         // interface images
inline constexpr std::string_view kUIBlur = "UI/Blur";               // the blur overlay of the view
inline constexpr std::string_view kAnimPart = "AnimPart";            // a rig part: colour x 2, grey by _Gray
// The colour picker's triangle: red is the share of the full hue _Hue (0..12 around the circle),
// green the share of white, the rest black.
inline constexpr std::string_view kUIHue = "UI/Hue";
}  // namespace shaders

// Every definition, effects first in the engine's material order.
const std::vector<ShaderDefinition>& ShaderCatalogue();

// The shader drawn when a renderer has no material.
inline constexpr std::string_view kDefaultSpriteShader = shaders::kStatic;

// The light keyword.
inline constexpr std::string_view kLightKeyword = "MORVE_LIGHT";

}  // namespace bramble::platform
