#pragma once

// GLSL 3.30 sources of the shader catalogue (platform/render_shaders.h), one fragment program per
// shader name over one shared vertex program.
//
// Inputs every program has: _MainTex (unit 0), _PrevTex (unit 1), _AlphaMask (unit 2),
// _MainTex_TexelSize (1/w, 1/h, w, h), _Color (the renderer's colour), _Time (seconds), and the
// light: _LightOn, _Light, _Brightness, _Contrast. vUv is the main texture's coordinate after the
// material's offset and scale; vRawUv the quad's own (0..1 across a whole sprite).

#include <string>
#include <string_view>

namespace bramble::gl {

std::string_view VertexSource();
// The whole fragment source of a catalogue shader; the plain sprite program for any other name.
std::string FragmentSource(std::string_view shaderName);
// A catalogue shader has a program of its own.
bool HasProgram(std::string_view shaderName);

}  // namespace bramble::gl
