/*
 * Builds the single table of shader definitions that ShaderCatalogue hands out by reference. The
 * helpers above it join property lists and make options with a given blend mode, so an entry
 * states only what sets its shader apart. The table is filled once, on the first call, and its
 * order is the order of the push_back calls.
 */
#include "platform/render_shaders.h"

namespace bramble::platform {

namespace {

// Takes `names` by value, so the shared list passed as `more` stays unchanged. The extra names go
// last: {"_MainTex", "_BlurSize"} with kLight gives five properties, "_Contrast" at the end.
std::vector<std::string> With(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

const std::vector<std::string> kLight = {"_Light", "_Brightness", "_Contrast"};

ShaderDefinition Def(std::string_view name, std::vector<std::string> properties, ShaderOptions options = {}) {
    return {std::string(name), std::move(properties), std::move(options)};
}

// Sets the blend mode alone; the other options keep their defaults.
ShaderOptions Blending(BlendMode mode) {
    ShaderOptions o;
    o.blend = mode;
    return o;
}

}  // namespace

const std::vector<ShaderDefinition>& ShaderCatalogue() {
    using namespace shaders;
    // A function-local static is built once even if first calls overlap, and being const it never
    // reallocates, so references to its entries hold until the program ends.
    static const std::vector<ShaderDefinition> catalogue = [] {
        std::vector<ShaderDefinition> c;
        c.push_back(Def(kBlend, With({"_MainTex", "_PrevTex"}, kLight)));
        c.push_back(Def(kStatic, With({"_MainTex"}, kLight)));
        // The braces give the blend mode, a flag that only kQuad sets, and starting values for
        // numeric properties, here 0.1 for "_Softness".
        c.push_back(Def(kMask, {"_MainTex", "_AlphaMask", "_Softness"}, {BlendMode::Alpha, false, {{"_Softness", 0.1f}}}));
        c.push_back(Def(kMaskShow, {"_MainTex", "_AlphaMask", "_Softness"}, {BlendMode::Alpha, false, {{"_Softness", 0.1f}}}));
        c.push_back(Def(kMosaic, {"_MainTex", "_Resolution"}));
        c.push_back(Def(kNoise, {"_MainTex", "_Amount"}, {BlendMode::Alpha, false, {{"_Amount", 0.25f}}}));
        c.push_back(Def(kBlur, With({"_MainTex", "_BlurSize"}, kLight), {BlendMode::Alpha, false, {{"_BlurSize", 3.0f}}}));
        c.push_back(Def(kWobble, With({"_MainTex", "_Wobble", "_WobbleSpeed", "_WobblePeriod"}, kLight)));
        c.push_back(Def(kRipple, {"_MainTex", "_Ripple"}));
        c.push_back(Def(kClip, {"_MainTex", "_AlphaMask"}));
        c.push_back(Def(kWhiteout, {"_MainTex"}));
        c.push_back(Def(kInvert, {"_MainTex"}));
        c.push_back(Def(kDesat, {"_MainTex"}));
        c.push_back(Def(kStaticAdd, With({"_MainTex"}, kLight), Blending(BlendMode::Additive)));
        c.push_back(Def(kStaticMul, {"_MainTex"}, Blending(BlendMode::Multiply)));
        c.push_back(Def(kMsaa, {"_MainTex", "_PrevTex", "_YCutoff"}, {BlendMode::Alpha, false, {{"_YCutoff", 1.0e9f}}}));
        c.push_back(Def(kGlitchFade, {"_MainTex", "_Resolution", "_MaxOffset", "_Whiten"}));
        c.push_back(Def(kGlitchTrans, {"_MainTex", "_Resolution"}));
        c.push_back(Def(kTexStatic, With({"_MainTex"}, kLight)));
        c.push_back(Def(kTexClip, With({"_MainTex", "_AlphaMask", "_PrevTex", "_Blend"}, kLight),
                        {BlendMode::Alpha, false, {{"_Blend", 1.0f}}}));
        c.push_back(Def(kTexForceClamp, {"_MainTex"}));
        c.push_back(Def(kQuad, {"_MainTex"}, {BlendMode::Alpha, true, {}}));
        c.push_back(Def(kUIDefault, {"_MainTex"}));
        c.push_back(Def(kAnimPart, {"_MainTex", "_Gray"}));
        c.push_back(Def(kUIHue, {"_MainTex", "_Hue"}));
        c.push_back(Def(kUIBlur, {"_MainTex", "_BlurSize"}, {BlendMode::Alpha, false, {{"_BlurSize", 4.0f}}}));
        return c;
    }();
    return catalogue;
}

}  // namespace bramble::platform
