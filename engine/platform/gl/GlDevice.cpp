/*
 * Draws a frame's commands as textured quads with OpenGL ES 2, joining neighbours that share a
 * texture and a clip into one draw call. The constructor resolves the GL functions and builds the
 * program, the index buffer and a white texel. Paint then sets the state and has DrawArea walk the
 * commands for each area, AddQuad gather vertices and Flush send them. batchTexture_ and scissor_
 * mirror what GL has bound, so code that binds a texture elsewhere sets batchTexture_ to 0. The GL
 * context must be current from construction to destruction.
 */
#include "engine/platform/gl/GlDevice.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace engine {

// One list feeds the members, the linked addresses and the loader, so a function added here is
// declared and resolved everywhere. A call through the table to one that is not listed does not
// compile.
#define NEKONAZO_GL_FUNCTIONS(X)                                                                                     \
    X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindTexture)                   \
    X(glBlendEquation) X(glBlendFuncSeparate) X(glBufferData) X(glClear) X(glClearColor) X(glCompileShader)          \
    X(glCreateProgram) X(glCreateShader) X(glDeleteBuffers) X(glDeleteProgram) X(glDeleteShader)                     \
    X(glDeleteTextures) X(glDisable) X(glDrawElements) X(glEnable) X(glEnableVertexAttribArray) X(glGenBuffers)      \
    X(glGenTextures) X(glGetError) X(glGetIntegerv) X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv)  \
    X(glGetUniformLocation) X(glLinkProgram) X(glPixelStorei) X(glReadPixels) X(glScissor) X(glShaderSource)        \
    X(glTexImage2D) X(glTexParameteri) X(glTexSubImage2D) X(glUniform1i) X(glUniform2f) X(glUseProgram)             \
    X(glVertexAttribPointer) X(glViewport)

// The GL functions the device calls.
struct GlDevice::Api {
// The pointer type comes from the GL header's own declaration, so signature and calling convention
// match it.
#define NEKONAZO_GL_MEMBER(name) decltype(&::name) name = nullptr;
    NEKONAZO_GL_FUNCTIONS(NEKONAZO_GL_MEMBER)
#undef NEKONAZO_GL_MEMBER
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Corners in target pixels; the colour multiplies the texel, both straight
// alpha.
const char* const kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec2 uScale;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";
// A fill samples the white texel, so the product is its plain colour and one program serves
// pictures and fills alike.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

// The constructor binds these numbers to the shader's names, and Paint points the vertex fields at
// the same numbers.
enum Attribute : unsigned { kPos = 0, kUv = 1, kColor = 2 };

// The caller owns the shader returned. On failure it is deleted before the throw, once its log has
// been copied.
unsigned Compile(const GlDevice::Api& gl, GLenum kind, const char* source) {
    const GLuint s = gl.glCreateShader(kind);
    gl.glShaderSource(s, 1, &source, nullptr);
    gl.glCompileShader(s);
    GLint ok = 0;
    gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(s, sizeof log, nullptr, log);
        gl.glDeleteShader(s);
        throw std::runtime_error(std::string("the drawing shader does not compile: ") + log);
    }
    return s;
}

// Whole pixels as the SDL device places a copy or a fill that is not
// turned: each of x, y, w and h cut to a whole number.
int Whole(float v) { return static_cast<int>(v); }

}  // namespace

GlDevice::GlDevice(Loader loader, std::function<void()> present, std::function<void(int& w, int& h)> size)
    : gl_(std::make_unique<Api>()), present_(std::move(present)), size_(std::move(size)) {
    Api& gl = *gl_;
#ifdef __EMSCRIPTEN__
    // The browser build links the GL functions in, so no loader is needed there. Elsewhere a null
    // loader leaves the table empty, which the check below turns into an exception.
    if (loader == nullptr) {
#define NEKONAZO_GL_LINKED(name) gl.name = &::name;
        NEKONAZO_GL_FUNCTIONS(NEKONAZO_GL_LINKED)
#undef NEKONAZO_GL_LINKED
    }
#endif
    if (loader != nullptr) {
#define NEKONAZO_GL_LOAD(name)                                                      \
    gl.name = reinterpret_cast<decltype(&::name)>(loader(#name));                   \
    if (gl.name == nullptr) throw std::runtime_error("OpenGL ES has no " #name);
        NEKONAZO_GL_FUNCTIONS(NEKONAZO_GL_LOAD)
#undef NEKONAZO_GL_LOAD
    }
    // One pointer can stand for the whole table: by now either all are set or none is, since a
    // single missing function has already thrown.
    if (gl.glClear == nullptr) throw std::runtime_error("no OpenGL ES functions: no loader given");

    const GLuint vs = Compile(gl, GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = 0;
    try {
        fs = Compile(gl, GL_FRAGMENT_SHADER, kFragmentShader);
    } catch (...) {
        // Nothing else holds the vertex shader yet, so it must be deleted before the error goes
        // on.
        gl.glDeleteShader(vs);
        throw;
    }
    program_ = gl.glCreateProgram();
    gl.glAttachShader(program_, vs);
    gl.glAttachShader(program_, fs);
    // Attribute numbers take effect at linking, so these calls have to come before glLinkProgram.
    gl.glBindAttribLocation(program_, kPos, "aPos");
    gl.glBindAttribLocation(program_, kUv, "aUv");
    gl.glBindAttribLocation(program_, kColor, "aColor");
    gl.glLinkProgram(program_);
    // An attached shader is only marked for deletion and goes when the program does, also on the
    // failure path below.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint linked = 0;
    gl.glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        char log[1024] = {};
        gl.glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        gl.glDeleteProgram(program_);
        throw std::runtime_error(std::string("the drawing shader does not link: ") + log);
    }
    // glUniform1i writes to the program in use, so this comes first. The sampler reads unit 0, the
    // unit Paint makes active.
    gl.glUseProgram(program_);
    gl.glUniform1i(gl.glGetUniformLocation(program_, "uTexture"), 0);
    GLint largest = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Every implementation takes 64 (OpenGL ES 2's least).
    maxTextureSize_ = std::max(largest, 64);
    scaleLocation_ = gl.glGetUniformLocation(program_, "uScale");

    // Every quad's two triangles, corners top-left, top-right, bottom-left,
    // bottom-right.
    std::vector<uint16_t> indices(static_cast<size_t>(kMaxQuads) * 6);
    for (int q = 0; q < kMaxQuads; ++q) {
        // Indices are 16 bits wide, so the last one, kMaxQuads * 4 - 1, must not pass 65535: at
        // most 16384 quads. Quad 2 starts at 8 and gets 8, 9, 10, 10, 9, 11.
        const auto base = static_cast<uint16_t>(q * 4);
        uint16_t* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = base;
        i[1] = static_cast<uint16_t>(base + 1);
        i[2] = static_cast<uint16_t>(base + 2);
        i[3] = static_cast<uint16_t>(base + 2);
        i[4] = static_cast<uint16_t>(base + 1);
        i[5] = static_cast<uint16_t>(base + 3);
    }
    gl.glGenBuffers(1, &indices_);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                    indices.data(), GL_STATIC_DRAW);
    gl.glGenBuffers(1, &buffer_);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Sets the size only; Flush fills the buffer anew for each batch.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex) * kMaxQuads * 4), nullptr,
                    GL_STREAM_DRAW);
    vertices_.reserve(static_cast<size_t>(kMaxQuads) * 4);

    // The texel fills are drawn with.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl.glGenTextures(1, &white_.name);
    gl.glBindTexture(GL_TEXTURE_2D, white_.name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    white_.w = 1;
    white_.h = 1;
    CountTexture(white_, true);
}

// Keeps the running total and its peak at four bytes a texel: 256 x 128 counts as 131072. It must
// be called once when a texture is made and once when it goes, with the same size.
void GlDevice::CountTexture(const Texture& t, bool made) {
    const size_t bytes = static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    if (made) {
        textureBytes_ += bytes;
        textureBytesPeak_ = std::max(textureBytesPeak_, textureBytes_);
    } else {
        // The total is unsigned; the minimum keeps it from wrapping below zero.
        textureBytes_ -= std::min(bytes, textureBytes_);
    }
}

GlDevice::~GlDevice() {
    Api& gl = *gl_;
    for (const Texture& t : textures_.all()) {
        if (t.name != 0) gl.glDeleteTextures(1, &t.name);
    }
    // The white texel is not in textures_, so the loop above does not reach it.
    gl.glDeleteTextures(1, &white_.name);
    gl.glDeleteBuffers(1, &buffer_);
    gl.glDeleteBuffers(1, &indices_);
    gl.glDeleteProgram(program_);
}

// Asks for the size afresh at each call, giving 0 x 0 without a size function. Paint keeps one
// answer in target_, so that viewport, scale and scissor agree for the whole frame.
IntRect GlDevice::target() const {
    int w = 0;
    int h = 0;
    if (size_) size_(w, h);
    return {0, 0, w, h};
}

// On failure returns kNoTexture and, where `why` is given, puts the reason there. Empty and
// oversized pictures are turned down before GL is touched.
TextureId GlDevice::CreateTexture(const Picture& picture, TextureFilter filter, std::string* why) {
    Api& gl = *gl_;
    if (!picture || picture.width() <= 0 || picture.height() <= 0) {
        if (why != nullptr) *why = "an empty picture";
        return kNoTexture;
    }
    if (picture.width() > maxTextureSize_ || picture.height() > maxTextureSize_) {
        if (why != nullptr) {
            *why = "OpenGL ES takes textures of at most " + std::to_string(maxTextureSize_) + " x " +
                   std::to_string(maxTextureSize_) + ", not " + std::to_string(picture.width()) + " x " +
                   std::to_string(picture.height());
        }
        return kNoTexture;
    }
#ifndef __EMSCRIPTEN__
    // GL keeps errors until they are asked for. Older ones are drained here, or the check after
    // the upload would blame this texture for them.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
#endif
    Texture t;
    gl.glGenTextures(1, &t.name);
    gl.glBindTexture(GL_TEXTURE_2D, t.name);
    // The binding no longer matches what the batch recorded; 0 makes DrawArea bind again.
    batchTexture_ = 0;
    const GLint f = filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    // Any size (WebGL 1 takes sizes other than powers of two only so).
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of four-byte texels are always a multiple of 4 long, so this alignment expects no
    // padding between them.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.pixels());
#ifndef __EMSCRIPTEN__
    // A browser answers glGetError only after a round trip to its GPU
    // process, which waits for every command sent before: tens of
    // milliseconds a scene. There a texture the size check lets through is
    // taken as made (WebGL's own lost context is the page's to handle).
    if (const GLenum e = gl.glGetError(); e != GL_NO_ERROR) {
        gl.glDeleteTextures(1, &t.name);
        if (why != nullptr) {
            *why = "OpenGL ES refused a texture of " + std::to_string(picture.width()) + " x " +
                   std::to_string(picture.height()) + " (error " + std::to_string(e) + ")";
        }
        return kNoTexture;
    }
#endif
    // The size is kept because UpdateTexture compares against it, AddQuad divides by it and
    // DestroyTexture subtracts its bytes.
    t.w = picture.width();
    t.h = picture.height();
    CountTexture(t, true);
    return textures_.Add(t);
}

// Replaces the texels in place, so the id and the byte count stay as they are. glTexSubImage2D
// cannot resize, hence false for a picture of another size, as for an unknown id.
bool GlDevice::UpdateTexture(TextureId id, const Picture& picture) {
    const Texture* found = textures_.Find(id);
    if (found == nullptr) return false;
    const Texture& t = *found;
    if (t.name == 0 || !picture || t.w != picture.width() || t.h != picture.height()) return false;
    Api& gl = *gl_;
    gl.glBindTexture(GL_TEXTURE_2D, t.name);
    batchTexture_ = 0;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels());
    return true;
}

void GlDevice::DestroyTexture(TextureId id) {
    Texture* t = textures_.Find(id);
    if (t == nullptr || t->name == 0) return;
    gl_->glDeleteTextures(1, &t->name);
    // Counted before Remove, while the entry that holds the size still exists.
    CountTexture(*t, false);
    textures_.Remove(id);
}

// Sets the GL state it needs every time rather than relying on the last frame's. A whole frame is
// cleared and drawn once; otherwise only the listed areas are redrawn, and the target keeps what
// it holds outside them.
void GlDevice::Paint(const FramePaint& frame) {
    Api& gl = *gl_;
    target_ = target();
    drawCalls_ = 0;
    vertices_.clear();
    gl.glViewport(0, 0, target_.w, target_.h);
    gl.glUseProgram(program_);
    // Turns pixels into clip space, with the floor of 1 avoiding a division by zero. On a target
    // 800 wide the factor is 0.0025, so x = 200 lands at 200 * 0.0025 - 1 = -0.5.
    gl.glUniform2f(scaleLocation_, 2.0f / static_cast<float>(std::max(target_.w, 1)),
                   2.0f / static_cast<float>(std::max(target_.h, 1)));
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl.glEnableVertexAttribArray(kPos);
    gl.glEnableVertexAttribArray(kUv);
    gl.glEnableVertexAttribArray(kColor);
    // Each pointer call records the buffer bound at that moment, so buffer_ must be bound already;
    // the last argument is an offset into it.
    gl.glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl.glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1.
    gl.glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(Vertex, r)));
    gl.glEnable(GL_BLEND);
    gl.glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5
    // + 1 * 0.5 = 1, where weighting the source by its own alpha would give 0.75.
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batchTexture_ = 0;
    if (frame.whole) {
        // glClear heeds the scissor, so it is off while the whole target, including any margin
        // around the viewport, turns black.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    gl.glEnable(GL_SCISSOR_TEST);
    // Equal to no rectangle that is drawn, so the first SetScissor reaches GL.
    scissor_ = {0, 0, -1, -1};
    if (frame.whole) {
        DrawArea(frame.viewport, frame.commands);
    } else {
        // Every area replays the full command list, cut to that area and kept inside the viewport.
        for (const IntRect& r : frame.areas) DrawArea(Intersection(r, frame.viewport), frame.commands);
    }
    // The last batch must go out while its scissor still applies.
    Flush();
    gl.glDisable(GL_SCISSOR_TEST);
}

// Commands are drawn in the order given, since later ones blend over earlier ones. Only neighbours
// are joined: with one clip, textures A, A, B, A take three draw calls.
void GlDevice::DrawArea(IntRect area, std::span<const DrawCommand> commands) {
    if (area.empty()) return;
    Api& gl = *gl_;
    // The ground: white.
    Flush();
    // The quads of the area before went out under their own scissor first. The clear below then
    // whitens this area alone.
    SetScissor(area);
    gl.glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    for (const DrawCommand& c : commands) {
        // What cannot show here is dropped early, before it could split a batch.
        if (!Overlap(c.bounds, area)) continue;
        const IntRect clip = Intersection(c.clip, area);
        if (clip.empty()) continue;
        const Texture* t = &white_;
        if (c.texture != kNoTexture) {
            t = textures_.Find(c.texture);
            // A command whose texture is gone is skipped, not drawn as a white fill.
            if (t == nullptr || t->name == 0) continue;
        }
        // A new clip, a new texture or a full batch ends the current one. Flush comes first
        // because the waiting quads need the old scissor and binding; the limit keeps a batch
        // within the index buffer.
        if (clip != scissor_ || t->name != batchTexture_ || vertices_.size() >= static_cast<size_t>(kMaxQuads) * 4) {
            Flush();
            SetScissor(clip);
            if (t->name != batchTexture_) {
                gl.glBindTexture(GL_TEXTURE_2D, t->name);
                batchTexture_ = t->name;
            }
        }
        AddQuad(c, *t);
    }
}

void GlDevice::AddQuad(const DrawCommand& c, const Texture& t) {
    // The middle of the white texel, used by all four corners of a fill.
    float u0 = 0.5f;
    float v0 = 0.5f;
    float u1 = 0.5f;
    float v1 = 0.5f;
    if (c.texture != kNoTexture) {
        // Source texels become fractions of the texture: x = 64 and w = 32 in one 128 wide give
        // 0.5 to 0.75.
        u0 = static_cast<float>(c.src.x) / static_cast<float>(t.w);
        v0 = static_cast<float>(c.src.y) / static_cast<float>(t.h);
        u1 = static_cast<float>(c.src.x + c.src.w) / static_cast<float>(t.w);
        v1 = static_cast<float>(c.src.y + c.src.h) / static_cast<float>(t.h);
        // A flip swaps texture coordinates and leaves the corners in place. The flags are tested
        // as bits, so both can apply at once.
        if ((static_cast<uint8_t>(c.flip) & static_cast<uint8_t>(Flip::Horizontal)) != 0) std::swap(u0, u1);
        if ((static_cast<uint8_t>(c.flip) & static_cast<uint8_t>(Flip::Vertical)) != 0) std::swap(v0, v1);
    }
    // Corners top-left, top-right, bottom-left, bottom-right.
    float xs[4];
    float ys[4];
    // Position and size are cut separately: x = 10.6 with w = 5.7 covers 10 to 15, not 10 to 16.
    // Turned quads keep their fractions.
    if (c.angle == 0.0) {
        const float x0 = static_cast<float>(Whole(c.dst.x));
        const float y0 = static_cast<float>(Whole(c.dst.y));
        const float x1 = x0 + static_cast<float>(Whole(c.dst.w));
        const float y1 = y0 + static_cast<float>(Whole(c.dst.h));
        xs[0] = x0, ys[0] = y0, xs[1] = x1, ys[1] = y0, xs[2] = x0, ys[2] = y1, xs[3] = x1, ys[3] = y1;
    } else {
        // Clockwise on the screen (y grows downwards) about the centre.
        const double a = c.angle * kPi / 180.0;
        const double cs = std::cos(a);
        const double sn = std::sin(a);
        const double cx = c.dst.x + c.dst.w * 0.5;
        const double cy = c.dst.y + c.dst.h * 0.5;
        const double hw = c.dst.w * 0.5;
        const double hh = c.dst.h * 0.5;
        const double dx[4] = {-hw, hw, -hw, hw};
        const double dy[4] = {-hh, -hh, hh, hh};
        for (int i = 0; i < 4; ++i) {
            // With y downwards this turns clockwise. For a 20 x 10 quad centred on (50, 50) at 90
            // degrees, the top-left offset (-10, -5) lands at (55, 40), the new top right.
            xs[i] = static_cast<float>(cx + dx[i] * cs - dy[i] * sn);
            ys[i] = static_cast<float>(cy + dx[i] * sn + dy[i] * cs);
        }
    }
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        // Each vertex carries the colour, so quads of different colours can share a batch. The
        // corner order must match the index buffer's.
        vertices_.push_back({xs[i], ys[i], us[i], vs[i], c.color.r, c.color.g, c.color.b, c.color.a});
    }
}

// The scissor applies when quads are drawn, not when they are gathered, so callers flush first. On
// a target 600 high, y = 100 with h = 50 becomes row 450 from the bottom.
void GlDevice::SetScissor(IntRect r) {
    if (r == scissor_) return;
    scissor_ = r;
    // GL counts rows from the bottom.
    gl_->glScissor(r.x, target_.h - (r.y + r.h), r.w, r.h);
}

// Sends the gathered quads under the current texture and scissor. The buffer is refilled from its
// start, so the indices also begin at 0; 8 vertices, two quads, draw 12 indices.
void GlDevice::Flush() {
    if (vertices_.empty()) return;
    Api& gl = *gl_;
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                    GL_STREAM_DRAW);
    gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls_;
    vertices_.clear();
}

// The areas are not used: the callback shows the target as a whole, and without one nothing
// happens.
void GlDevice::Present(std::span<const IntRect>) {
    if (present_) present_();
}

// Returns RGBA rows from the top down. It reads what the target holds now, so it belongs before
// Present: a buffer swap may leave the contents undefined.
std::vector<uint8_t> GlDevice::ReadPixels() const {
    const IntRect t = target();
    const size_t row = static_cast<size_t>(t.w) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(t.h));
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->glReadPixels(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> out(bottomUp.size());
    for (int y = 0; y < t.h; ++y) {
        // GL gives the bottom row first, so the rows are reversed: for a height of 3, rows 0, 1, 2
        // come from 2, 1, 0.
        std::copy_n(&bottomUp[static_cast<size_t>(t.h - 1 - y) * row], row, &out[static_cast<size_t>(y) * row]);
    }
    return out;
}

}  // namespace engine
