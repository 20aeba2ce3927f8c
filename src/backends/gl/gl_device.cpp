/*
 * Draws render passes with OpenGL into a render texture, an off-screen framebuffer, or a kept
 * screen texture that is then copied to the window. DrawPass asks the target's history which
 * pixels changed, limits the work to that box and hands the remaining items to Draw, which takes
 * its program from ProgramFor and its textures from Ensure, where picture bytes are uploaded.
 * Histories and contents are keyed by texture serial, with 0 for the screen, and the revisions
 * kept there show later passes and CopyTexture that an input changed. EndFrame presents only when
 * the screen changed. GL work belongs to the thread that made the device; textures dropped
 * elsewhere wait in Shared for the next pass.
 */
#include "backends/gl/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "backends/gl/egl_context.h"
#include "backends/gl/gl_programs.h"
#include "core/log.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render_shaders.h"

namespace bramble::gl {

using platform::BlendMode;
using platform::DrawItem;
using platform::PixelRect;
using platform::RenderPass;
using platform::TextureFormat;

// Lives as long as the device; textures check it before deleting their GL objects, so a texture
// that outlives its device does not call into a dead context. A texture dropped on another thread
// (an image released by a worker) leaves its GL names here; the device deletes them on its own
// thread, where the context is current.
struct GlDevice::Shared {
    bool alive = true;
    // Set when the device's constructor makes this object, so it names the thread on which the GL
    // context is current.
    std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;

    // May run on any thread, so it touches only the two lists under the lock and makes no GL call.
    // Zero names are left out.
    void DeleteLater(GLuint texture, GLuint fbo) {
        std::lock_guard<std::mutex> lock(mutex);
        if (texture) textures.push_back(texture);
        if (fbo) framebuffers.push_back(fbo);
    }
    // Must run on the owner thread: DrawPass calls it at the start of a pass, and the destructor
    // once more for what is left.
    void DeletePending() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
        if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        framebuffers.clear();
        textures.clear();
    }
};

namespace {
// Counting starts at 1, which leaves 0 free as the screen's key. The counter has no lock, so
// textures have to be made on one thread.
std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

struct GlDevice::Texture final : platform::DeviceTexture {
    std::uint64_t serial = NextSerial();  // never reused, unlike the address
    // Weak, so a texture that outlives the device does not keep Shared alive; lock() then gives
    // null and the destructor makes no GL call.
    std::weak_ptr<Shared> device;
    GLuint name = 0;
    GLuint fbo = 0;
    // The picture's size when this copy was made. Ensure compares it with the texture's current
    // size to tell whether the copy still fits.
    std::int32_t w = 0, h = 0;
    ~Texture() override {
        auto d = device.lock();
        if (!d || !d->alive) return;
        if (std::this_thread::get_id() != d->owner) {
            d->DeleteLater(name, fbo);
            return;
        }
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (name) glDeleteTextures(1, &name);
    }
};

// A linked program with its uniform locations. The destructor calls GL, so programs must be
// dropped while the context is current, as ~GlDevice does by clearing programs_ itself.
struct GlDevice::Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;
    GLint Location(const std::string& uniform) {
        auto it = uniforms.find(uniform);
        if (it != uniforms.end()) return it->second;
        const GLint loc = glGetUniformLocation(id, uniform.c_str());
        // A location of -1 is kept too, so a uniform the program lacks is asked of the driver only
        // once.
        uniforms.emplace(uniform, loc);
        return loc;
    }
    ~Program() {
        if (id) glDeleteProgram(id);
    }
};

namespace {

// The caller owns the returned shader. On failure it is deleted here and the driver's log, cut to
// 2047 characters by the buffer, goes into the exception.
GLuint Compile(GLenum kind, const std::string& source, const std::string& what) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> logText{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(logText.size()), nullptr, logText.data());
        glDeleteShader(s);
        throw std::runtime_error("GLSL of " + what + " does not compile: " + logText.data());
    }
    return s;
}

// The upload buffer is kept between uploads up to this size (a 1920 x 1080 picture).
constexpr std::size_t kKeptStagingBytes = 1920u * 1080u * 4u;

// Leaves the new texture bound. With null bytes the storage exists but its contents are undefined,
// so callers clear it or draw over it. The minifying filter is set because GL's default expects
// mipmaps, without which the texture could not be sampled.
GLuint MakeTexture(std::int32_t w, std::int32_t h, const void* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

void CheckVersion() {
    // The version comes as ten times the major number plus the minor: 33 is 3.3, and a context
    // that gives 21 is reported as 2.1.
    if (epoxy_gl_version() < 33) {
        throw std::runtime_error("OpenGL 3.3 is needed; the context offers " +
                                 std::to_string(epoxy_gl_version() / 10) + "." +
                                 std::to_string(epoxy_gl_version() % 10));
    }
}

}  // namespace

// For a window: its GL context must already be current, since Init calls GL at once. A non-empty
// drawableSize_ is what the other methods test to tell this mode from the off-screen one.
GlDevice::GlDevice(SizeFn drawableSize, std::function<void()> present)
    : shared_(std::make_shared<Shared>()), drawableSize_(std::move(drawableSize)), present_(std::move(present)) {
    Init();
}

// The device takes ownership of the context, which therefore stays current for as long as the
// device lives. A width or height below 1 is raised to 1, as a framebuffer needs at least one
// pixel.
GlDevice::GlDevice(std::unique_ptr<EglContext> context, std::int32_t width, std::int32_t height)
    : context_(std::move(context)),
      shared_(std::make_shared<Shared>()),
      offscreenW_(std::max(width, 1)),
      offscreenH_(std::max(height, 1)) {
    Init();
    offscreenTex_ = MakeTexture(offscreenW_, offscreenH_, nullptr);
    glGenFramebuffers(1, &offscreenFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreenFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenTex_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("the off-screen framebuffer is incomplete");
    }
    // The storage was made without bytes, so it is cleared to transparent for a read that comes
    // before the first pass.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The context comes first because the constructor calls GL. An exception from either step leaves
// nothing behind for the caller to free.
std::unique_ptr<GlDevice> GlDevice::Headless(std::int32_t width, std::int32_t height) {
    auto context = std::make_unique<EglContext>();
    return std::unique_ptr<GlDevice>(new GlDevice(std::move(context), width, height));
}

// Sets state that Draw relies on and does not set again: the vertex layout, the fallback textures,
// and depth test and culling turned off.
void GlDevice::Init() {
    CheckVersion();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // Pictures are refused at decoding when this device could not hold them.
    platform::SetDeviceMaxTextureSide(maxTextureSize_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Room for one quad: 4 corners of 4 floats, 64 bytes. Each corner is x, y, u, v, so the stride
    // is 16 bytes and the texture coordinates start at byte 8.
    glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const std::uint8_t none[4] = {0, 0, 0, 0};
    // Draw binds these where a material has no texture: white for the picture and the mask,
    // transparent for _PrevTex.
    white_ = MakeTexture(1, 1, white);
    clear_ = MakeTexture(1, 1, none);
    // Rows of pixels are passed to GL and read back with no padding between them, which matches
    // the tightly sized vectors used here.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Items paint over one another in the order of the pass, and back faces are dropped in Draw
    // before they reach GL.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// The body runs before the members are destroyed, so an owned context is still current for these
// deletes. Programs are cleared here for the same reason, and alive turns false only after the
// last GL call.
GlDevice::~GlDevice() {
    if (platform::RenderDevice::Current() == this) platform::RenderDevice::SetCurrent(nullptr);
    platform::SetDeviceMaxTextureSide(0);
    shared_->DeletePending();
    programs_.clear();
    const GLuint textures[] = {white_, clear_, offscreenTex_};
    // GL ignores the name 0, so offscreenTex_ needs no test in window mode, where it was never
    // made.
    glDeleteTextures(3, textures);
    if (offscreenFbo_) glDeleteFramebuffers(1, &offscreenFbo_);
    if (screenFbo_) glDeleteFramebuffers(1, &screenFbo_);
    if (screenTex_) glDeleteTextures(1, &screenTex_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    shared_->alive = false;
}

// Asked afresh at each call, so a resized window is followed. A window of 0 by 0 counts as 1 by 1.
std::int32_t GlDevice::screenWidth() const { return drawableSize_ ? std::max(drawableSize_().first, 1) : offscreenW_; }
std::int32_t GlDevice::screenHeight() const { return drawableSize_ ? std::max(drawableSize_().second, 1) : offscreenH_; }

std::string GlDevice::renderer() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

namespace {

GLuint Link(const std::string& shaderName) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, std::string(VertexSource()), "the vertex program");
    GLuint fs = 0;
    // The vertex shader exists by now, so a fragment source that fails to compile must free it
    // before the exception goes on.
    try {
        fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(shaderName), shaderName);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Deleting an attached shader only marks it; GL frees it together with the program, so one
    // delete of the program later releases all three.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(id);
        throw std::runtime_error("GLSL of " + shaderName + " does not link");
    }
    return id;
}

}  // namespace

// Looks first among refused names, then among linked programs, and links on the first use of a
// name. A shader without its own program is still linked and cached under its own name, so its
// later draws find it at once.
GlDevice::Program& GlDevice::ProgramFor(const std::string& shaderName) {
    if (auto alias = aliases_.find(shaderName); alias != aliases_.end()) return *alias->second;
    auto it = programs_.find(shaderName);
    if (it != programs_.end()) return *it->second;
    if (!HasProgram(shaderName)) {
        log::InfoOnce("The shader \"" + shaderName + "\" has no GL program; it draws as a plain sprite.");
    }
    auto program = std::make_unique<Program>();
    try {
        program->id = Link(shaderName);
    } catch (const std::exception& e) {
        // A program the driver refuses draws as the plain sprite from then on, said once.
        const std::string fallback(platform::shaders::kStatic);
        // If the plain program itself fails there is nothing to fall back on; without this rethrow
        // the call below would repeat forever.
        if (shaderName == fallback) throw;
        log::Error(std::string(e.what()) + "; \"" + shaderName + "\" draws as a plain sprite");
        Program& plain = ProgramFor(fallback);
        // The alias does not own the program. The pointer stays valid because programs_ holds its
        // programs by pointer and is cleared only in the destructor.
        aliases_[shaderName] = &plain;
        return plain;
    }
    // Sampler units are part of a program's own state, so they are set once here and Draw only has
    // to bind textures to units 0, 1 and 2. The program must be in use for glUniform1i to reach
    // it.
    glUseProgram(program->id);
    glUniform1i(program->Location("_MainTex"), 0);
    glUniform1i(program->Location("_PrevTex"), 1);
    glUniform1i(program->Location("_AlphaMask"), 2);
    return *programs_.emplace(shaderName, std::move(program)).first->second;
}

// Gives the texture's GL copy, making a fresh one when the old one is out of date. A fresh copy
// has a new serial, which is how histories notice the upload. It binds textures as it works, so
// callers bind what they need afterwards.
GlDevice::Texture& GlDevice::Ensure(platform::Texture& texture) {
    auto* data = dynamic_cast<Texture*>(texture.deviceTexture());
    const bool isTarget = dynamic_cast<platform::RenderTexture*>(&texture) != nullptr;
    const bool sized = data && data->w == texture.width() && data->h == texture.height();
    // A render texture needs only the right size. For a picture, a copy of revision 2 is replaced
    // once the texture reaches revision 3, unless its pixels are empty: then there is nothing to
    // upload and the copy is kept.
    if (data && sized && (isTarget || data->revision == texture.revision() || texture.pixels.empty())) return *data;

    auto fresh = std::make_unique<Texture>();
    fresh->device = shared_;
    fresh->w = texture.width();
    fresh->h = texture.height();
    fresh->revision = texture.revision();
    // Filter and wrap modes are not set here; BindTexture sets them each time the texture is bound
    // for drawing.
    glGenTextures(1, &fresh->name);
    glBindTexture(GL_TEXTURE_2D, fresh->name);
    // The byte count must match exactly, because the conversion and the upload below take the full
    // size for granted.
    const bool hasBytes = !isTarget && texture.pixels.size() == texture.byteSize();
    if (fresh->w > maxTextureSize_ || fresh->h > maxTextureSize_) {
        // Larger than the driver takes: said once for the texture, which draws as transparent.
        log::Error("The picture \"" + texture.name + "\" (" + std::to_string(fresh->w) + " x " +
                   std::to_string(fresh->h) + ") is larger than this GPU's " + std::to_string(maxTextureSize_) +
                   " pixels a side; it is not shown");
        // One transparent pixel is stored, but w and h keep the picture's full size. The next
        // Ensure therefore finds a match and neither logs nor allocates again while size and
        // revision stay the same.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const std::uint8_t none[4] = {0, 0, 0, 0};
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, none);
        Texture* refused = fresh.get();
        texture.SetDeviceTexture(std::move(fresh));
        if (!isTarget) texture.DeviceTookContents();
        return *refused;
    }
    if (hasBytes) {
        // Premultiplied R G B A bytes: the layout drivers take without a conversion of their own.
        static thread_local std::vector<std::uint8_t> staging;
        platform::ToPremultipliedRgba(texture, staging);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fresh->w, fresh->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
        // GL has copied the bytes by the time glTexImage2D returns, so the buffer can go. The
        // limit is 8,294,400 bytes: a 2048 x 2048 picture needs 16,777,216, so its buffer is given
        // back at once.
        if (staging.size() > kKeptStagingBytes) {
            staging.clear();
            staging.shrink_to_fit();
        }
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fresh->w, fresh->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    if (!hasBytes && !isTarget) {
        // Never written: transparent black, as a CPU read would give.
        std::vector<std::uint8_t> zero(static_cast<std::size_t>(fresh->w) * static_cast<std::size_t>(fresh->h) * 4u, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fresh->w, fresh->h, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    }
    if (isTarget) {
        // Made in the middle of a pass (a render texture drawn before anything rendered into it):
        // the pass's own framebuffer stays bound afterwards.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glGenFramebuffers(1, &fresh->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fresh->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fresh->name, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    // Taken before the move, which leaves fresh null. The texture owns the copy from then on.
    Texture* result = fresh.get();
    texture.SetDeviceTexture(std::move(fresh));
    if (!isTarget) texture.DeviceTookContents();
    return *result;
}

// Render textures are passed over because they have no bytes to send; their GL copy is made when
// they are first drawn or rendered into.
void GlDevice::Upload(platform::Texture& texture) {
    if (dynamic_cast<platform::RenderTexture*>(&texture)) return;
    Ensure(texture);
}

unsigned GlDevice::BindTexture(platform::Texture* texture, int unit, unsigned fallback) {
    // The unit is chosen before Ensure runs, since an upload binds its texture to the active unit
    // and would otherwise replace another unit's texture.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    if (!texture) {
        glBindTexture(GL_TEXTURE_2D, fallback);
        return fallback;
    }
    Texture& t = Ensure(*texture);
    glBindTexture(GL_TEXTURE_2D, t.name);
    const GLint filter = texture->filterMode == platform::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture->wrapMode == platform::TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // GL stores these modes in the texture object, so setting them at each bind lets a mode
    // changed since the last draw take effect without a new upload.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t.name;
}

// Draws one quad into whatever framebuffer, viewport and scissor DrawPass has set. The item must
// have a material, and the material a shader, as both are used without a test.
void GlDevice::Draw(const DrawItem& item) {
    const platform::Material& m = *item.material;
    const platform::Shader& shader = *m.shader();
    if (shader.cullBack() && !item.frontFacing()) return;
    Program& p = ProgramFor(shader.name());
    glUseProgram(p.id);

    platform::Texture* main = item.mainTexture.get();
    BindTexture(main, 0, white_);
    BindTexture(m.GetTexture("_PrevTex").get(), 1, clear_);
    BindTexture(m.GetTexture("_AlphaMask").get(), 2, white_);

    const float tw = main ? static_cast<float>(main->width()) : 1.0f;
    const float th = main ? static_cast<float>(main->height()) : 1.0f;
    // A 256 x 128 picture gives 1/256, 1/128, 256, 128, so a program can step by one texel.
    // Without a picture the size counts as 1 x 1.
    glUniform4f(p.Location("_MainTex_TexelSize"), 1.0f / tw, 1.0f / th, tw, th);
    if (item.ui) {
        // Scale 1 and offset 0: interface items ignore the material's own scale and offset.
        glUniform4f(p.Location("_MainTex_ST"), 1, 1, 0, 0);
    } else {
        glUniform4f(p.Location("_MainTex_ST"), m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                    m.mainTextureOffset.y);
    }
    glUniform4f(p.Location("_Color"), item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform1f(p.Location("_Time"), platform::Shader::GetGlobalFloat("_Time"));
    // Both are needed: with the keyword on but no _Light colour set, _LightOn stays 0.
    const bool lit = m.IsKeywordActive(std::string(platform::kLightKeyword)) && m.HasColor("_Light");
    glUniform1f(p.Location("_LightOn"), lit ? 1.0f : 0.0f);
    // A property's kind is found by asking the material, colour first, then vector, then float.
    // Names the linked program does not use have no location and are skipped.
    for (const std::string& property : shader.properties()) {
        const GLint loc = p.Location(property);
        if (loc < 0) continue;
        if (m.HasColor(property)) {
            const platform::Color c = m.GetColor(property);
            glUniform4f(loc, c.r, c.g, c.b, c.a);
        } else if (m.HasVector(property)) {
            const platform::Vector4 v = m.GetVector(property);
            // Texture names hold no float. The prefix test also leaves out names such as
            // _MainTex_ST, which were set above.
            glUniform4f(loc, v.x, v.y, v.z, v.w);
        } else if (property.rfind("_MainTex", 0) != 0 && property != "_PrevTex" && property != "_AlphaMask") {
            // Floats by name: the value set or the shader's default.
            glUniform1f(loc, m.GetFloat(property));
        }
    }

    switch (shader.blend()) {
        // Programs give premultiplied colours (see gl_programs.cpp).
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // The colour already contains its alpha, so it is added in full: red at half alpha
            // arrives as 0.5 and over white gives 0.5 + 0.5 = 1, while green gives 0 + 0.5 = 0.5.
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Colours add up, 0.25 over 0.5 giving 0.75, while the target's alpha stays as it was.
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Multiply:
            glEnable(GL_BLEND);
            // The result is source times target, so 0.5 over 0.8 gives 0.4. The target's alpha is
            // kept here too.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
    }

    // Two triangles as a fan: bottom left, top left, top right, bottom right.
    float v[16];
    // Fills the layout set up in Init: corner 1, for example, takes v[4] to v[7]. The corners must
    // go round the quad, or the fan's two triangles would not cover it.
    for (std::size_t i = 0; i < 4; ++i) {
        v[i * 4 + 0] = item.ndc[i].x;
        v[i * 4 + 1] = item.ndc[i].y;
        v[i * 4 + 2] = item.uv[i].x;
        v[i * 4 + 3] = item.uv[i].y;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++drawCalls_;
}

// Tells the damage calculation what this device knows about shaders and textures. The callbacks
// hold a pointer to the device and may upload textures or link programs, so they must run on its
// thread while it lives.
PassDamageInputs GlDevice::DamageInputs() {
    PassDamageInputs in;
    in.time = platform::Shader::GetGlobalFloat("_Time");
    // A linked program has no location for a uniform it does not use, so only shaders that really
    // depend on _Time count as changing when time moves on.
    in.readsTime = [this](const platform::Shader& shader) { return ProgramFor(shader.name()).Location("_Time") >= 0; };
    in.contents = [this](const platform::Texture* t) {
        TextureContents c;
        // Brought up to date first (as drawing it would), so a new upload shows as a new texture.
        auto* dev = &Ensure(const_cast<platform::Texture&>(*t));
        c.id = dev ? static_cast<const void*>(dev) : static_cast<const void*>(t);
        const std::uint64_t serial = dev ? dev->serial : 0;
        if (dynamic_cast<const platform::RenderTexture*>(t)) {
            const Contents& k = contents_[serial];
            // Serial and pass count are joined into one number: serial 3 at revision 5 gives
            // 12884901893. Each pass into the render texture changes it, and lastChange then says
            // how much of the picture that pass altered.
            c.revision = (serial << 32) ^ k.revision;
            c.lastChange = k.lastChange;
        } else {
            const auto it = contents_.find(serial);
            // A plain picture changes through a new copy, a new revision or CopyTexture, and each
            // has its own part of the number. Only CopyTexture adds an entry to contents_ for such
            // a picture, so a missing one counts as 0.
            c.revision = (serial << 40) ^ (t->revision() << 20) ^ (it == contents_.end() ? 0 : it->second.revision);
        }
        return c;
    };
    return in;
}

// A window's back buffer is undefined after a swap, so partial redraws need a screen picture of
// their own. It is made again only when the size changes.
void GlDevice::EnsureScreenTexture(std::int32_t w, std::int32_t h) {
    if (screenTex_ && screenW_ == w && screenH_ == h) return;
    if (screenFbo_) glDeleteFramebuffers(1, &screenFbo_);
    if (screenTex_) glDeleteTextures(1, &screenTex_);
    screenTex_ = MakeTexture(w, h, nullptr);
    glGenFramebuffers(1, &screenFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenTex_, 0);
    screenW_ = w, screenH_ = h;
    // The new storage holds nothing of the last picture, so the history must not let the next pass
    // keep any part of it.
    histories_[0].Reset();
}

// Forgets what the targets hold, so that their next passes do not rely on it. Setting
// screenChanged_ makes the next EndFrame present even if no pass has drawn to the screen.
void GlDevice::Invalidate() {
    for (auto& [key, history] : histories_) history.Reset();
    screenChanged_ = true;
}

// Works out target, damage and drawing in that order. Damage has to be known before the
// framebuffer is bound and drawing starts, because finding it can create or upload textures.
void GlDevice::DrawPass(const RenderPass& pass) {
    shared_->DeletePending();
    GLuint fbo = drawableSize_ ? 0 : offscreenFbo_;
    std::int32_t w = screenWidth(), h = screenHeight();
    Texture* target = nullptr;
    if (pass.target) {
        target = &Ensure(*pass.target);
        fbo = target->fbo;
        w = target->w, h = target->h;
    } else if (drawableSize_) {
        EnsureScreenTexture(std::max(w, 1), std::max(h, 1));
        fbo = screenFbo_;
    }
    const std::uint64_t key = target ? target->serial : 0;
    // Only what changed since this target's last pass is drawn again (the rest of it is kept).
    std::optional<PixelBox> damage = histories_[key].Damage(pass, w, h, DamageInputs());
    const bool unchanged = damage && damage->empty();
    if (unchanged && !target) return;  // the screen already shows it
    // A render texture is drawn whole when nothing seems to have changed (it costs one picture's
    // fill and mends anything its texture inputs changed unseen), but what reads it is told that
    // nothing changed.
    if (unchanged) damage.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    if (damage) {
        glEnable(GL_SCISSOR_TEST);
        // x1 and y1 lie just outside the box: from 10, 5 to 30, 15 it is 20 by 10, and 200 pixels
        // are counted.
        glScissor(damage->x0, damage->y0, damage->x1 - damage->x0, damage->y1 - damage->y0);
        pixelsDrawn_ += static_cast<std::int64_t>(damage->x1 - damage->x0) * (damage->y1 - damage->y0);
    } else {
        pixelsDrawn_ += static_cast<std::int64_t>(w) * h;
    }
    // The scissor limits glClear as well, so pixels outside the damage keep the last picture.
    if (pass.clear) {
        glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (const DrawItem& item : pass.draws) {
        if (PassHistory::DrawsNothing(item)) continue;
        // An item outside the box would change no pixel there. Those that touch it are drawn in
        // their usual order, so overlaps come out as in a full redraw.
        if (damage && !PassHistory::BoxOf(item, w, h).Intersects(*damage)) continue;
        Draw(item);
    }
    // Turned off before the copy to the window, which the scissor would otherwise cut to the
    // damaged box.
    if (damage) glDisable(GL_SCISSOR_TEST);
    if (target) {
        Contents& c = contents_[key];
        // Rises with each pass, even an unchanged one; readers learn from lastChange whether
        // anything differs. No value there stands for the whole picture, an empty box for no
        // change.
        ++c.revision;
        c.lastChange.reset();
        if (unchanged) {
            c.lastChange = PixelBox{};
        } else if (damage && w > 0 && h > 0) {
            // The box is stored in 65536ths of the target's size, so a reader needs no pixel size:
            // in a target 200 wide, x from 50 to 150 becomes 16384 to 49152. The 64-bit product is
            // needed because 40000 * 65536 does not fit in 32 bits.
            c.lastChange = PixelBox{static_cast<std::int32_t>(std::int64_t{damage->x0} * 65536 / w),
                                    static_cast<std::int32_t>(std::int64_t{damage->y0} * 65536 / h),
                                    static_cast<std::int32_t>(std::int64_t{damage->x1} * 65536 / w),
                                    static_cast<std::int32_t>(std::int64_t{damage->y1} * 65536 / h)};
        }
    } else {
        screenChanged_ = true;
        if (drawableSize_) {
            // The composed screen to the window's framebuffer, to be shown by the swap.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The whole screen is copied, not just the damage, because the back buffer need not
            // hold the previous frame.
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }
}

// Gives 4 bytes a pixel, bottom row first: 100 x 50 makes 20000 bytes. A negative side counts as
// 0, and an empty rectangle returns before GL is called.
std::vector<std::uint8_t> GlDevice::ReadFramebuffer(unsigned fbo, PixelRect rect) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(rect.width, 0)) *
                                      static_cast<std::size_t>(std::max(rect.height, 0)) * 4u, 0);
    if (out.empty()) return out;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::vector<std::uint8_t> GlDevice::ReadPixels(const platform::RenderTexture& source, PixelRect rect) {
    auto* data = dynamic_cast<Texture*>(source.deviceTexture());
    // A render texture that nothing has drawn into yet has no framebuffer to read; the caller gets
    // transparent black of the usual length.
    if (!data || !data->fbo) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(rect.width, 0)) *
                                             static_cast<std::size_t>(std::max(rect.height, 0)) * 4u, 0);
    }
    std::vector<std::uint8_t> out = ReadFramebuffer(data->fbo, rect);
    // Passes leave premultiplied colours in the target, so the alpha is divided out again before
    // the bytes are handed over.
    platform::Unpremultiply(out);
    return out;
}

// Returns the bytes as stored, without the Unpremultiply step of ReadPixels. For a window, read
// before EndFrame, since a swap leaves the back buffer undefined.
std::vector<std::uint8_t> GlDevice::ReadScreen(PixelRect rect) {
    if (drawableSize_) glReadBuffer(GL_BACK);
    return ReadFramebuffer(drawableSize_ ? 0 : offscreenFbo_, rect);
}

void GlDevice::CopyTexture(const platform::RenderTexture& source, platform::Texture& destination) {
    if (source.width() != destination.width() || source.height() != destination.height()) {
        throw std::invalid_argument("CopyTexture needs textures of the same size");
    }
    auto* src = dynamic_cast<Texture*>(source.deviceTexture());
    // Done before the source is tested, so the destination has a GL copy even when the source was
    // never rendered and nothing is copied.
    Texture& dst = Ensure(destination);
    if (!src || !src->fbo) return;
    // The destination already holds these very contents: no copy.
    const std::uint64_t from = (src->serial << 32) ^ contents_[src->serial].revision;
    Contents& held = contents_[dst.serial];
    if (held.copiedFrom == from && dst.revision == destination.revision()) return;
    held.copiedFrom = from;
    // DamageInputs mixes this into the destination's revision, so passes that draw the destination
    // see that it changed.
    ++held.revision;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
    glBindTexture(GL_TEXTURE_2D, dst.name);
    // The copy stays on the GPU and keeps colours premultiplied, the same form that Ensure
    // uploads.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dst.w, dst.h);
    // Marks the GL copy as current for this revision; otherwise the next Ensure could upload the
    // texture's older bytes over it.
    dst.revision = destination.revision();
}

void GlDevice::EndFrame() {
    // A frame that shows the same picture as the last one leaves it on the screen.
    if (!screenChanged_) return;
    // Cleared for the next frame; a screen pass that draws, or Invalidate, sets it again. An
    // off-screen device has no present_ but still counts the frame.
    screenChanged_ = false;
    ++presented_;
    if (present_) present_();
}

}  // namespace bramble::gl
