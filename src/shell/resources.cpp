// GPU objects behind the public handles: textures, off-screen targets and materials, and
// the frame capture that reads the window back.
#include "shell/context.h"
#include "shell/image.h"
#include "shell/window.h"

#include <algorithm>
#include <cstring>

namespace qlm::shell {

template struct GpuDelete<TextureObject>;
template struct GpuDelete<TargetObject>;
template struct GpuDelete<MaterialObject>;

Texture ShellAccess::make_texture(std::unique_ptr<TextureObject> o) {
    Texture t;
    t.object_.reset(o.release());
    return t;
}
RenderTarget ShellAccess::make_target(std::unique_ptr<TargetObject> o) {
    RenderTarget t;
    t.object_.reset(o.release());
    return t;
}
Material ShellAccess::make_material(std::unique_ptr<MaterialObject> o) {
    Material m;
    m.object_.reset(o.release());
    return m;
}

// --- Textures ------------------------------------------------------------------------

void release_gpu(TextureObject& texture) {
    if (!texture.id) return;
    forget_texture(texture.id);
    glDeleteTextures(1, &texture.id);
}
int Texture::width() const { return object_ ? object_->width : 0; }
int Texture::height() const { return object_ ? object_->height : 0; }
bool Texture::valid() const { return object_ && object_->id && context_alive(object_->generation); }

namespace {

constexpr int MAX_TEXTURE_SIDE = 16384;

std::expected<Texture, Message> make_texture(int width, int height, const void* rgba) {
    if (!window_is_open()) return std::unexpected(Message("No window is open for drawing."));
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    if (width <= 0 || height <= 0 || width > std::min<int>(max_side, MAX_TEXTURE_SIDE) ||
        height > std::min<int>(max_side, MAX_TEXTURE_SIDE))
        return std::unexpected(Message("The picture is too large or empty for a texture."));
    auto object = std::make_unique<TextureObject>();
    object->width = width;
    object->height = height;
    object->generation = context_generation();
    glGenTextures(1, &object->id);
    glBindTexture(GL_TEXTURE_2D, object->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The stream remembers which texture it bound; binding here behind its back is fine
    // because the stream binds its own texture again before every draw.
    return ShellAccess::make_texture(std::move(object));
}

}  // namespace

std::expected<Texture, Message> load_texture(const Image& image) {
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return std::unexpected(Message("The picture's pixels do not match its size."));
    return make_texture(image.width, image.height, image.rgba.data());
}

std::expected<Texture, Message> load_texture_png(std::span<const unsigned char> png) {
    auto image = decode_png(png);
    if (!image) return std::unexpected(image.error());
    return load_texture(*image);
}

std::expected<Texture, Message> load_texture_rgba(int width, int height, std::span<const unsigned char> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::unexpected(Message("The picture's pixels do not match its size."));
    return make_texture(width, height, rgba.data());
}

// --- Render targets ----------------------------------------------------------------------

void end_target_if(TargetObject* target);

// Its colour texture goes with the record, after the framebuffers that draw into it.
void release_gpu(TargetObject& target) {
    end_target_if(&target);
    glDeleteFramebuffers(1, &target.framebuffer);
    if (target.resolve_framebuffer) glDeleteFramebuffers(1, &target.resolve_framebuffer);
    if (target.colour_buffer) glDeleteRenderbuffers(1, &target.colour_buffer);
    glDeleteRenderbuffers(1, &target.depth_buffer);
}
int RenderTarget::width() const { return object_ ? object_->width : 0; }
int RenderTarget::height() const { return object_ ? object_->height : 0; }
int RenderTarget::samples() const { return object_ ? object_->samples : 0; }
const Texture& RenderTarget::texture() const {
    static const Texture none;
    return object_ ? object_->texture : none;
}

namespace {

int max_samples() {
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return samples;
}

void delete_target_objects(TargetObject& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.resolve_framebuffer) glDeleteFramebuffers(1, &t.resolve_framebuffer);
    if (t.colour_buffer) glDeleteRenderbuffers(1, &t.colour_buffer);
    if (t.depth_buffer) glDeleteRenderbuffers(1, &t.depth_buffer);
    t.framebuffer = t.resolve_framebuffer = t.colour_buffer = t.depth_buffer = 0;
}

// Builds the framebuffers for `samples`; false when the driver will not complete them.
bool build_target(TargetObject& t, int samples) {
    GLuint texture = ShellAccess::of(t.texture)->id;
    glGenFramebuffers(1, &t.framebuffer);
    glGenRenderbuffers(1, &t.depth_buffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    if (samples > 1) {
        glGenRenderbuffers(1, &t.colour_buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, t.colour_buffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, t.width, t.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour_buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth_buffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, t.width, t.height);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth_buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_buffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 1) {
        glGenFramebuffers(1, &t.resolve_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.resolve_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!complete) delete_target_objects(t);
    t.samples = samples > 1 ? samples : 1;
    return complete;
}

}  // namespace

bool multisample_resolve_supported() { return window_is_open() && max_samples() >= 4; }

std::expected<RenderTarget, Message> create_render_target(int width, int height, int samples) {
    if (!window_is_open()) return std::unexpected(Message("No window is open for drawing."));
    flush();
    auto texture = make_texture(width, height, nullptr);
    if (!texture) return std::unexpected(texture.error());
    auto object = std::make_unique<TargetObject>();
    object->width = width;
    object->height = height;
    object->generation = context_generation();
    object->texture = std::move(*texture);
    ShellAccess::of(object->texture)->premultiplied = true;
    // Ask for no more samples than the driver has; fall back to plain drawing when a
    // multisampled target cannot be completed, so callers always get a target.
    int wanted = std::min(std::max(samples, 1), std::max(max_samples(), 1));
    bool built = build_target(*object, wanted);
    if (!built && wanted > 1) built = build_target(*object, 1);
    rebind_current_framebuffer();
    if (!built) return std::unexpected(Message("The driver cannot draw into an off-screen target."));
    return ShellAccess::make_target(std::move(object));
}

void end_target();

void begin_target(RenderTarget& target) {
    TargetObject* t = ShellAccess::of(target);
    if (!t || !context_alive(t->generation)) return;
    if (current_render_target()) end_target();
    flush();
    set_render_target(t);
}

void end_target() {
    TargetObject* t = current_render_target();
    if (!t) return;
    flush();
    if (t->samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t->resolve_framebuffer);
        glBlitFramebuffer(0, 0, t->width, t->height, 0, 0, t->width, t->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    set_render_target(nullptr);
}

bool copy_target_to_window(const RenderTarget& target) {
    const TargetObject* t = ShellAccess::of(target);
    if (!t || !context_alive(t->generation) || current_render_target()) return false;
    if (t->width != current_target_width() || t->height != current_target_height() || framebuffer_samples() != 1)
        return false;
    flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->samples > 1 ? t->resolve_framebuffer : t->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, t->width, t->height, 0, 0, t->width, t->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    rebind_current_framebuffer();
    return true;
}

void end_target_if(TargetObject* target) {
    if (current_render_target() == target) end_target();
}

// --- Materials ------------------------------------------------------------------------------

void release_gpu(MaterialObject& material) {
    if (!material.program) return;
    if (active_material() == &material) end_material();
    glDeleteProgram(material.program);
}
bool Material::valid() const { return object_ && object_->program && context_alive(object_->generation); }

namespace {

std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

GLuint compile(GLenum stage, std::string_view source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.data();
    auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + shader_log(shader);
    if (error.ends_with('\n')) error.pop_back();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GLuint build_program(std::string_view vertex_source, std::string_view fragment_source, std::string& error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source, error);
    if (!vertex) return 0;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, ATTRIBUTE_POSITION, "position");
    glBindAttribLocation(program, ATTRIBUTE_TEXCOORD, "texcoord");
    glBindAttribLocation(program, ATTRIBUTE_COLOR, "color");
    glBindAttribLocation(program, ATTRIBUTE_NORMAL, "normal");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    error = "link: " + program_log(program);
    if (error.ends_with('\n')) error.pop_back();
    glDeleteProgram(program);
    return 0;
}

std::expected<Material, Message> load_material(std::string_view vertex_source, std::string_view fragment_source) {
    if (!window_is_open()) return std::unexpected(Message("No window is open for drawing."));
    flush();
    std::string error;
    GLuint program = build_program(vertex_source, fragment_source, error);
    if (!program) return std::unexpected(Message(error.empty() ? "the shaders did not build" : error));
    auto object = std::make_unique<MaterialObject>();
    object->program = program;
    object->generation = context_generation();
    object->projection = glGetUniformLocation(program, "Projection");
    object->model = glGetUniformLocation(program, "Model");
    object->sampler = glGetUniformLocation(program, "Texture");
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        UniformSlot slot;
        slot.name.assign(name, static_cast<std::size_t>(length));
        slot.location = glGetUniformLocation(program, slot.name.c_str());
        slot.type = type;
        object->uniforms.push_back(std::move(slot));
    }
    return ShellAccess::make_material(std::move(object));
}

namespace {

bool store_uniform(Material& material, std::string_view name, GLenum type, const float* values, int count) {
    MaterialObject* m = ShellAccess::of(material);
    if (!m || !context_alive(m->generation)) return false;
    for (auto& slot : m->uniforms) {
        if (slot.name != name || slot.type != type) continue;
        // Pending shapes were meant to be drawn with the old value.
        if (active_material() == m) flush();
        std::copy(values, values + count, slot.values);
        slot.set = true;
        return true;
    }
    return false;
}

}  // namespace

bool set_uniform(Material& material, std::string_view name, float value) {
    return store_uniform(material, name, GL_FLOAT, &value, 1);
}
bool set_uniform(Material& material, std::string_view name, Vec4 value) {
    float v[4] = {value.x, value.y, value.z, value.w};
    return store_uniform(material, name, GL_FLOAT_VEC4, v, 4);
}
bool set_uniform(Material& material, std::string_view name, const Mat4& value) {
    return store_uniform(material, name, GL_FLOAT_MAT4, value.m, 16);
}

// --- Capture ----------------------------------------------------------------------------------

namespace {

// Reads the window's pixels, bottom row first, as RGBA.
std::expected<std::vector<std::uint8_t>, Message> read_window(int& width, int& height) {
    if (!window_is_open()) return std::unexpected(Message("No window is open to capture."));
    flush();
    Vec2 size = drawable_size();
    width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    if (width <= 0 || height <= 0) return std::unexpected(Message("The window has no pixels to capture."));
    while (glGetError() != GL_NO_ERROR) {
    }
    // Reading a multisampled framebuffer gives unresolved samples: resolve it into a
    // single-sample copy of the same format first (a format mismatch makes the blit fail).
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alpha_bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha_bits);
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, alpha_bits > 0 ? GL_RGBA8 : GL_RGB8, width, height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum error = glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    rebind_current_framebuffer();
    if (error != GL_NO_ERROR) return std::unexpected(Message("The frame could not be read back."));
    return rgba;
}

}  // namespace

std::expected<Image, Message> read_frame() {
    int width = 0, height = 0;
    auto pixels = read_window(width, height);
    if (!pixels) return std::unexpected(pixels.error());
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels->size());
    auto row_bytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        auto from = pixels->data() + static_cast<std::size_t>(height - 1 - y) * row_bytes;
        std::copy(from, from + row_bytes, image.rgba.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

std::expected<void, Message> capture_frame(const std::filesystem::path& path) {
    int width = 0, height = 0;
    auto rgba = read_window(width, height);
    if (!rgba) return std::unexpected(rgba.error());
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0, j = 0; i < rgba->size(); i += 4, j += 3) {
        rgb[j] = (*rgba)[i];
        rgb[j + 1] = (*rgba)[i + 1];
        rgb[j + 2] = (*rgba)[i + 2];
    }
    return write_png_bottom_up(path, width, height, rgb.data());
}

}  // namespace qlm::shell
