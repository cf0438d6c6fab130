#pragma once

// A counting fake of one OpenGL context: every entry point of the function
// table is filled, each call is logged with its numeric arguments, and the
// state the table caches is modelled (bindings per texture unit, values the
// getters read), so that a test can compare the cache with the "driver". It
// answers any version and extension set.

#include <graphics/GLEntryPoints.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace graphicstest
{
struct GLCall
{
    std::string name;
    std::vector<double> arguments;
};

class FakeGL
{
public:
    FakeGL()
    {
        current = this;
        fillLoggingEntries();
        fillStateEntries();
    }
    ~FakeGL() { current = nullptr; }
    FakeGL(const FakeGL&) = delete;
    FakeGL& operator=(const FakeGL&) = delete;

    static inline FakeGL* current = nullptr;

    graphics::GLEntryPoints entries;
    std::vector<GLCall> calls;

    // What the driver answers.
    std::set<std::string> extensions{"GL_VERSION_3_3", "GL_VERSION_4_2", "GL_VERSION_4_4"};
    std::map<GLenum, std::string> strings{{GL_VENDOR, "Mesa"}};
    std::map<GLenum, std::vector<GLint>> integers{{GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {4}},
                                                  {GL_MAX_TEXTURE_IMAGE_UNITS, {2}},
                                                  {GL_ACTIVE_TEXTURE, {GL_TEXTURE0}}};
    std::map<GLenum, std::vector<GLfloat>> floats;
    std::map<GLenum, std::vector<GLboolean>> booleans;
    std::map<GLenum, bool> enabled;
    std::deque<GLenum> errors;
    // An error that never clears (a lost context), when not GL_NO_ERROR.
    GLenum stuckError = GL_NO_ERROR;
    // Queued by the renderbuffer-storage calls.
    GLenum storageError = GL_NO_ERROR;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    int swapInterval = 1;
    bool swapIntervalAccepted = true;
    // Texture bindings by (unit, binding query) and samplers by unit.
    std::map<std::pair<GLuint, GLenum>, GLuint> textures;
    std::map<GLuint, GLuint> samplers;
    GLDEBUGPROCARB debugCallback = nullptr;

    size_t count(const std::string& name) const
    {
        size_t n = 0;
        for (const auto& call : calls)
            n += call.name == name ? 1 : 0;
        return n;
    }

    // Calls that read state back (queries, strings, support tests).
    size_t countReads() const
    {
        static const std::set<std::string> reads{
            "GetIntegerv",    "GetFloatv", "GetBooleanv", "IsEnabled",
            "GetString",      "GetError",  "isSupported", "isWindowSystemSupported",
            "getSwapInterval"};
        size_t n = 0;
        for (const auto& call : calls)
            n += reads.count(call.name);
        return n;
    }

    size_t countQueries(GLenum pname) const
    {
        size_t n = 0;
        for (const auto& call : calls)
            n += (call.name == "GetIntegerv" || call.name == "GetFloatv" || call.name == "GetBooleanv"
                  || call.name == "GetString" || call.name == "IsEnabled")
                         && !call.arguments.empty() && call.arguments[0] == pname
                     ? 1
                     : 0;
        return n;
    }

    GLuint activeUnit() const { return static_cast<GLuint>(integers.at(GL_ACTIVE_TEXTURE)[0]) - GL_TEXTURE0; }

    template <typename... A>
    void record(const char* name, A... arguments)
    {
        calls.push_back({name, {toNumber(arguments)...}});
    }

private:
    template <typename T>
    static double toNumber(T value)
    {
        if constexpr (std::is_arithmetic_v<T>)
            return static_cast<double>(value);
        else
            return 0.0;
    }

    template <typename T>
    static T answerNothing()
    {
        if constexpr (!std::is_void_v<T>)
            return T{};
    }

    void fillLoggingEntries()
    {
#define FAKE_STATE_ENTRY(result, entry, parameters, arguments)                                                         \
    entries.entry = [](auto... a) -> result {                                                                          \
        current->record(#entry, a...);                                                                                 \
        return answerNothing<result>();                                                                                \
    };
#define FAKE_PASS_THROUGH_ENTRY(result, wrapper, entry, parameters, arguments)                                         \
    FAKE_STATE_ENTRY(result, entry, parameters, arguments)
        KAVEL_GL_STATE_ENTRY_POINTS(FAKE_STATE_ENTRY)
        KAVEL_GL_PASS_THROUGH_ENTRY_POINTS(FAKE_PASS_THROUGH_ENTRY)
#undef FAKE_STATE_ENTRY
#undef FAKE_PASS_THROUGH_ENTRY
    }

    static GLenum bindingQueryOfTexture(GLenum target)
    {
        static const std::map<GLenum, GLenum> queries{
            {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
            {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
            {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
            {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
            {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
            {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
            {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
            {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
            {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
            {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
            {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER}};
        return queries.at(target);
    }

    static GLenum bindingQueryOfBuffer(GLenum target)
    {
        static const std::map<GLenum, GLenum> queries{
            {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
            {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
            {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
            {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
            {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING},
            {GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING},
            {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER},
            {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
            {GL_TEXTURE_BUFFER, GL_TEXTURE_BUFFER}};
        const auto found = queries.find(target);
        return found != queries.end() ? found->second : 0;
    }

    void setInteger(GLenum pname, std::vector<GLint> values)
    {
        integers[pname] = std::move(values);
    }

    void fillStateEntries()
    {
        auto& e = entries;
        e.isSupported = [](const char* name) {
            current->calls.push_back({"isSupported", {}});
            return current->extensions.count(name) > 0;
        };
        e.isWindowSystemSupported = [](const char* name) {
            current->calls.push_back({"isWindowSystemSupported", {}});
            return current->extensions.count(name) > 0;
        };
        e.getSwapInterval = []() {
            current->record("getSwapInterval");
            return current->swapInterval;
        };
        e.setSwapInterval = [](int interval) {
            current->record("setSwapInterval", interval);
            if (!current->swapIntervalAccepted)
                return false;
            current->swapInterval = interval;
            return true;
        };
        e.Enable = [](GLenum cap) {
            current->record("Enable", cap);
            current->enabled[cap] = true;
        };
        e.Disable = [](GLenum cap) {
            current->record("Disable", cap);
            current->enabled[cap] = false;
        };
        e.IsEnabled = [](GLenum cap) -> GLboolean {
            current->record("IsEnabled", cap);
            return current->enabled[cap] ? GL_TRUE : GL_FALSE;
        };
        e.GetIntegerv = [](GLenum pname, GLint* data) {
            current->record("GetIntegerv", pname);
            FakeGL& gl = *current;
            for (GLenum query :
                 {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_1D_ARRAY, GL_TEXTURE_BINDING_2D,
                  GL_TEXTURE_BINDING_RECTANGLE, GL_TEXTURE_BINDING_2D_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE,
                  GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_3D, GL_TEXTURE_BINDING_CUBE_MAP,
                  GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_BUFFER})
                if (pname == query)
                {
                    data[0] = static_cast<GLint>(gl.textures[{gl.activeUnit(), pname}]);
                    return;
                }
            if (pname == GL_SAMPLER_BINDING)
            {
                data[0] = static_cast<GLint>(gl.samplers[gl.activeUnit()]);
                return;
            }
            const auto found = gl.integers.find(pname);
            if (found == gl.integers.end())
            {
                data[0] = 0;
                return;
            }
            for (size_t i = 0; i < found->second.size(); ++i)
                data[i] = found->second[i];
        };
        e.GetFloatv = [](GLenum pname, GLfloat* data) {
            current->record("GetFloatv", pname);
            const auto found = current->floats.find(pname);
            if (found == current->floats.end())
            {
                data[0] = 0;
                return;
            }
            for (size_t i = 0; i < found->second.size(); ++i)
                data[i] = found->second[i];
        };
        e.GetBooleanv = [](GLenum pname, GLboolean* data) {
            current->record("GetBooleanv", pname);
            const auto found = current->booleans.find(pname);
            if (found == current->booleans.end())
            {
                data[0] = GL_FALSE;
                return;
            }
            for (size_t i = 0; i < found->second.size(); ++i)
                data[i] = found->second[i];
        };
        e.GetString = [](GLenum name) -> const GLubyte* {
            current->record("GetString", name);
            const auto found = current->strings.find(name);
            return found != current->strings.end() ? reinterpret_cast<const GLubyte*>(found->second.c_str()) : nullptr;
        };
        e.GetError = []() -> GLenum {
            current->record("GetError");
            FakeGL& gl = *current;
            if (gl.stuckError != GL_NO_ERROR)
                return gl.stuckError;
            if (gl.errors.empty())
                return GL_NO_ERROR;
            const GLenum error = gl.errors.front();
            gl.errors.pop_front();
            return error;
        };
        e.ActiveTexture = [](GLenum texture) {
            current->record("ActiveTexture", texture);
            current->setInteger(GL_ACTIVE_TEXTURE, {static_cast<GLint>(texture)});
        };
        e.BindTexture = [](GLenum target, GLuint name) {
            current->record("BindTexture", target, name);
            current->textures[{current->activeUnit(), bindingQueryOfTexture(target)}] = name;
        };
        e.BindSampler = [](GLuint unit, GLuint sampler) {
            current->record("BindSampler", unit, sampler);
            current->samplers[unit] = sampler;
        };
        e.BindBuffer = [](GLenum target, GLuint name) {
            current->record("BindBuffer", target, name);
            if (const GLenum query = bindingQueryOfBuffer(target); query != 0)
                current->setInteger(query, {static_cast<GLint>(name)});
        };
        e.BindFramebuffer = [](GLenum target, GLuint name) {
            current->record("BindFramebuffer", target, name);
            if (target == GL_DRAW_FRAMEBUFFER || target == GL_FRAMEBUFFER)
                current->setInteger(GL_DRAW_FRAMEBUFFER_BINDING, {static_cast<GLint>(name)});
            if (target == GL_READ_FRAMEBUFFER || target == GL_FRAMEBUFFER)
                current->setInteger(GL_READ_FRAMEBUFFER_BINDING, {static_cast<GLint>(name)});
        };
        // Deleting a bound framebuffer binds 0 in its place, as OpenGL does.
        e.DeleteFramebuffers = [](GLsizei n, const GLuint* names) {
            current->record("DeleteFramebuffers", n);
            for (GLsizei i = 0; i < n; ++i)
                for (GLenum query : {GL_DRAW_FRAMEBUFFER_BINDING, GL_READ_FRAMEBUFFER_BINDING})
                    if (auto& bound = current->integers[query]; !bound.empty() && bound[0] == GLint(names[i]))
                        bound[0] = 0;
        };
        e.RenderbufferStorage = [](GLenum target, GLenum format, GLsizei width, GLsizei height) {
            current->record("RenderbufferStorage", target, format, width, height);
            if (current->storageError != GL_NO_ERROR)
                current->errors.push_back(current->storageError);
        };
        e.RenderbufferStorageMultisample = [](GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                              GLsizei height) {
            current->record("RenderbufferStorageMultisample", target, samples, format, width, height);
            if (current->storageError != GL_NO_ERROR)
                current->errors.push_back(current->storageError);
        };
        e.CheckFramebufferStatus = [](GLenum target) -> GLenum {
            current->record("CheckFramebufferStatus", target);
            return current->framebufferStatus;
        };
        e.DebugMessageCallbackARB = [](GLDEBUGPROCARB callback, const void* userParameter) {
            current->record("DebugMessageCallbackARB", userParameter == nullptr ? 0 : 1);
            current->debugCallback = callback;
        };
    }
};
} // namespace graphicstest
