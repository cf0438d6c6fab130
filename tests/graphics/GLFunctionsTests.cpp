#include "FakeGL.h"

#include <graphics/GLFunctions.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using graphics::GLFunctions;
using graphicstest::FakeGL;

namespace
{
using Values = std::vector<double>;

template <typename T, size_t N>
Values toValues(const std::array<T, N>& values)
{
    Values out;
    for (const T& v : values)
        out.push_back(static_cast<double>(v));
    return out;
}

template <typename T>
Values toValues(T value)
{
    return {static_cast<double>(value)};
}

class GLFunctionsTest : public ::testing::Test
{
protected:
    GLFunctionsTest() : table(fake.entries) {}

    // Reads the values a setter depends on (the texture-unit limit, the
    // active unit) so that only the call under test is counted.
    void warmUp()
    {
        table.getMaxTextureUnits();
        table.getActiveTexture();
        fake.calls.clear();
    }

    FakeGL fake;
    GLFunctions table;
};

struct SetterCase
{
    const char* name;
    std::function<void(GLFunctions&)> set;
    const char* entry;
    Values arguments;
    std::function<Values(GLFunctions&)> get;
    Values expected;
};

void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << (c.name != nullptr ? c.name : "(none)");
}

const SetterCase setterCases[] = {
    {"enable",
     [](GLFunctions& t) { t.enable(GLFunctions::Capability::depthTest); },
     "Enable",
     {GL_DEPTH_TEST},
     [](GLFunctions& t) { return toValues(t.isEnabled(GLFunctions::Capability::depthTest)); },
     {1}},
    {"disable",
     [](GLFunctions& t) { t.disable(GLFunctions::Capability::scissorTest); },
     "Disable",
     {GL_SCISSOR_TEST},
     [](GLFunctions& t) { return toValues(t.isEnabled(GLFunctions::Capability::scissorTest)); },
     {0}},
    {"useProgram",
     [](GLFunctions& t) { t.useProgram(12); },
     "UseProgram",
     {12},
     [](GLFunctions& t) { return toValues(t.getCurrentProgram()); },
     {12}},
    {"drawFramebuffer",
     [](GLFunctions& t) { t.bindDrawFramebuffer(3); },
     "BindFramebuffer",
     {GL_DRAW_FRAMEBUFFER, 3},
     [](GLFunctions& t) { return toValues(t.getDrawFramebuffer()); },
     {3}},
    {"readFramebuffer",
     [](GLFunctions& t) { t.bindReadFramebuffer(4); },
     "BindFramebuffer",
     {GL_READ_FRAMEBUFFER, 4},
     [](GLFunctions& t) { return toValues(t.getReadFramebuffer()); },
     {4}},
    {"renderbuffer",
     [](GLFunctions& t) { t.bindRenderbuffer(5); },
     "BindRenderbuffer",
     {GL_RENDERBUFFER, 5},
     [](GLFunctions& t) { return toValues(t.getRenderbuffer()); },
     {5}},
    {"vertexArray",
     [](GLFunctions& t) { t.bindVertexArray(6); },
     "BindVertexArray",
     {6},
     [](GLFunctions& t) { return toValues(t.getVertexArray()); },
     {6}},
    {"transformFeedback",
     [](GLFunctions& t) { t.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, 7); },
     "BindTransformFeedback",
     {GL_TRANSFORM_FEEDBACK, 7},
     [](GLFunctions& t) { return toValues(t.getTransformFeedback()); },
     {7}},
    {"activeTexture",
     [](GLFunctions& t) { t.activeTexture(GL_TEXTURE2); },
     "ActiveTexture",
     {GL_TEXTURE2},
     [](GLFunctions& t) { return toValues(t.getActiveTexture()); },
     {GL_TEXTURE2}},
    {"blendFuncSeparate",
     [](GLFunctions& t) { t.blendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_DST_ALPHA); },
     "BlendFuncSeparate",
     {GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_DST_ALPHA},
     [](GLFunctions& t) {
         return Values{double(t.getBlendSourceRgb()), double(t.getBlendDestinationRgb()),
                       double(t.getBlendSourceAlpha()), double(t.getBlendDestinationAlpha())};
     },
     {GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_DST_ALPHA}},
    // The two-factor form gives alpha the same factors as the colour.
    {"blendFunc",
     [](GLFunctions& t) { t.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
     "BlendFuncSeparate",
     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
     [](GLFunctions& t) {
         return Values{double(t.getBlendSourceRgb()), double(t.getBlendDestinationRgb()),
                       double(t.getBlendSourceAlpha()), double(t.getBlendDestinationAlpha())};
     },
     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    {"blendColor",
     [](GLFunctions& t) { t.blendColor(0.25f, 0.5f, 0.75f, 1.0f); },
     "BlendColor",
     {0.25, 0.5, 0.75, 1.0},
     [](GLFunctions& t) { return toValues(t.getBlendColor()); },
     {0.25, 0.5, 0.75, 1.0}},
    {"blendEquation",
     [](GLFunctions& t) { t.blendEquation(GL_MAX); },
     "BlendEquation",
     {GL_MAX},
     [](GLFunctions& t) {
         return Values{double(t.getBlendEquationRgb()), double(t.getBlendEquationAlpha())};
     },
     {GL_MAX, GL_MAX}},
    {"blendEquationSeparate",
     [](GLFunctions& t) { t.blendEquationSeparate(GL_FUNC_ADD, GL_MIN); },
     "BlendEquationSeparate",
     {GL_FUNC_ADD, GL_MIN},
     [](GLFunctions& t) {
         return Values{double(t.getBlendEquationRgb()), double(t.getBlendEquationAlpha())};
     },
     {GL_FUNC_ADD, GL_MIN}},
    {"primitiveRestartIndex",
     [](GLFunctions& t) { t.primitiveRestartIndex(0xffff); },
     "PrimitiveRestartIndex",
     {0xffff},
     [](GLFunctions& t) { return toValues(t.getPrimitiveRestartIndex()); },
     {0xffff}},
    {"viewport",
     [](GLFunctions& t) { t.viewport(1, 2, 30, 40); },
     "Viewport",
     {1, 2, 30, 40},
     [](GLFunctions& t) { return toValues(t.getViewport()); },
     {1, 2, 30, 40}},
    {"viewportRectangle",
     [](GLFunctions& t) { t.viewport(juce::Rectangle<int>(5, 6, 70, 80)); },
     "Viewport",
     {5, 6, 70, 80},
     [](GLFunctions& t) { return toValues(t.getViewport()); },
     {5, 6, 70, 80}},
    {"scissor",
     [](GLFunctions& t) { t.scissor(juce::Rectangle<int>(-1, 0, 8, 9)); },
     "Scissor",
     {-1, 0, 8, 9},
     [](GLFunctions& t) { return toValues(t.getScissorBox()); },
     {-1, 0, 8, 9}},
    {"clearColor",
     [](GLFunctions& t) { t.clearColor(1, 0, 0.5f, 0); },
     "ClearColor",
     {1, 0, 0.5, 0},
     [](GLFunctions& t) { return toValues(t.getClearColor()); },
     {1, 0, 0.5, 0}},
    {"colorMask",
     [](GLFunctions& t) { t.colorMask(true, false, true, false); },
     "ColorMask",
     {1, 0, 1, 0},
     [](GLFunctions& t) { return toValues(t.getColorWriteMask()); },
     {1, 0, 1, 0}},
    {"depthFunc",
     [](GLFunctions& t) { t.depthFunc(GL_LEQUAL); },
     "DepthFunc",
     {GL_LEQUAL},
     [](GLFunctions& t) { return toValues(t.getDepthFunc()); },
     {GL_LEQUAL}},
    {"depthMask",
     [](GLFunctions& t) { t.depthMask(false); },
     "DepthMask",
     {0},
     [](GLFunctions& t) { return toValues(t.getDepthWriteMask()); },
     {0}},
    {"cullFace",
     [](GLFunctions& t) { t.cullFace(GL_FRONT); },
     "CullFace",
     {GL_FRONT},
     [](GLFunctions& t) { return toValues(t.getCullFaceMode()); },
     {GL_FRONT}},
    {"frontFace",
     [](GLFunctions& t) { t.frontFace(GL_CW); },
     "FrontFace",
     {GL_CW},
     [](GLFunctions& t) { return toValues(t.getFrontFace()); },
     {GL_CW}},
    {"pointSize",
     [](GLFunctions& t) { t.pointSize(3.5f); },
     "PointSize",
     {3.5},
     [](GLFunctions& t) { return toValues(t.getPointSize()); },
     {3.5}},
    {"hint",
     [](GLFunctions& t) { t.hint(GLFunctions::Hint::textureCompression, GL_NICEST); },
     "Hint",
     {GL_TEXTURE_COMPRESSION_HINT, GL_NICEST},
     [](GLFunctions& t) { return toValues(t.getHint(GLFunctions::Hint::textureCompression)); },
     {GL_NICEST}},
    {"packAlignment",
     [](GLFunctions& t) { t.pixelStore(GLFunctions::PixelStore::alignment, true, 1); },
     "PixelStorei",
     {GL_PACK_ALIGNMENT, 1},
     [](GLFunctions& t) { return toValues(t.getPixelStore(GLFunctions::PixelStore::alignment, true)); },
     {1}},
    {"unpackSwapBytes",
     [](GLFunctions& t) { t.pixelStore(GLFunctions::PixelStore::swapBytes, false, 1); },
     "PixelStorei",
     {GL_UNPACK_SWAP_BYTES, 1},
     [](GLFunctions& t) { return toValues(t.getPixelStore(GLFunctions::PixelStore::swapBytes, false)); },
     {1}},
    {"bindTexture",
     [](GLFunctions& t) { t.getTextureBindings(GLFunctions::TextureTarget::cubeMap).bindTexture(9); },
     "BindTexture",
     {GL_TEXTURE_CUBE_MAP, 9},
     [](GLFunctions& t) {
         return toValues(t.getTextureBindings(GLFunctions::TextureTarget::cubeMap).getBoundTexture());
     },
     {9}},
    {"bindSampler",
     [](GLFunctions& t) { t.bindSampler(1, 11); },
     "BindSampler",
     {1, 11},
     [](GLFunctions& t) { return toValues(t.getBoundSampler(1)); },
     {11}},
    {"bindBuffer",
     [](GLFunctions& t) { t.bindBuffer(GL_UNIFORM_BUFFER, 13); },
     "BindBuffer",
     {GL_UNIFORM_BUFFER, 13},
     [](GLFunctions& t) { return toValues(t.getBufferBinding(GL_UNIFORM_BUFFER_BINDING)); },
     {13}},
    {"bindCopyBuffer",
     [](GLFunctions& t) { t.bindBuffer(GL_COPY_WRITE_BUFFER, 14); },
     "BindBuffer",
     {GL_COPY_WRITE_BUFFER, 14},
     [](GLFunctions& t) { return toValues(t.getBufferBinding(GL_COPY_WRITE_BUFFER)); },
     {14}},
};

class GLFunctionsSetterTest : public GLFunctionsTest, public ::testing::WithParamInterface<SetterCase>
{
};

// Setters never compare: each issues exactly its own call, also when the
// value is already the cached one, and the getter then answers from memory.
TEST_P(GLFunctionsSetterTest, IssuesOneCallAndAnswersTheValueFromTheCache)
{
    const SetterCase& c = GetParam();
    warmUp();
    for (int round = 0; round < 2; ++round)
    {
        c.set(table);
        ASSERT_EQ(fake.calls.size(), 1u) << "round " << round;
        EXPECT_EQ(fake.calls[0].name, c.entry);
        EXPECT_EQ(fake.calls[0].arguments, c.arguments);
        fake.calls.clear();
        EXPECT_EQ(c.get(table), c.expected);
        EXPECT_TRUE(fake.calls.empty()) << fake.calls.front().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Setters, GLFunctionsSetterTest, ::testing::ValuesIn(setterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct GetterCase
{
    const char* name;
    std::function<Values(GLFunctions&)> get;
    GLenum query;
    // What the fake driver holds before the getter runs.
    std::function<void(FakeGL&)> prepare;
    Values expected;
};

void PrintTo(const GetterCase& c, std::ostream* os)
{
    *os << (c.name != nullptr ? c.name : "(none)");
}

const GetterCase getterCases[] = {
    {"isEnabled",
     [](GLFunctions& t) { return toValues(t.isEnabled(GLFunctions::Capability::blending)); },
     GL_BLEND,
     [](FakeGL& f) { f.enabled[GL_BLEND] = true; },
     {1}},
    {"currentProgram",
     [](GLFunctions& t) { return toValues(t.getCurrentProgram()); },
     GL_CURRENT_PROGRAM,
     [](FakeGL& f) { f.integers[GL_CURRENT_PROGRAM] = {21}; },
     {21}},
    {"activeTexture",
     [](GLFunctions& t) { return toValues(t.getActiveTexture()); },
     GL_ACTIVE_TEXTURE,
     [](FakeGL& f) { f.integers[GL_ACTIVE_TEXTURE] = {GL_TEXTURE3}; },
     {GL_TEXTURE3}},
    {"blendColor",
     [](GLFunctions& t) { return toValues(t.getBlendColor()); },
     GL_BLEND_COLOR,
     [](FakeGL& f) {
         f.floats[GL_BLEND_COLOR] = {0.5f, 0.25f, 0, 1};
     },
     {0.5, 0.25, 0, 1}},
    {"viewport",
     [](GLFunctions& t) { return toValues(t.getViewport()); },
     GL_VIEWPORT,
     [](FakeGL& f) {
         f.integers[GL_VIEWPORT] = {0, 0, 640, 480};
     },
     {0, 0, 640, 480}},
    {"colorWriteMask",
     [](GLFunctions& t) { return toValues(t.getColorWriteMask()); },
     GL_COLOR_WRITEMASK,
     [](FakeGL& f) {
         f.booleans[GL_COLOR_WRITEMASK] = {GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE};
     },
     {1, 1, 0, 1}},
    {"depthWriteMask",
     [](GLFunctions& t) { return toValues(t.getDepthWriteMask()); },
     GL_DEPTH_WRITEMASK,
     [](FakeGL& f) { f.booleans[GL_DEPTH_WRITEMASK] = {GL_TRUE}; },
     {1}},
    {"packLsbFirst",
     [](GLFunctions& t) { return toValues(t.getPixelStore(GLFunctions::PixelStore::lsbFirst, true)); },
     GL_PACK_LSB_FIRST,
     [](FakeGL& f) { f.booleans[GL_PACK_LSB_FIRST] = {GL_TRUE}; },
     {1}},
    {"unpackRowLength",
     [](GLFunctions& t) { return toValues(t.getPixelStore(GLFunctions::PixelStore::rowLength, false)); },
     GL_UNPACK_ROW_LENGTH,
     [](FakeGL& f) { f.integers[GL_UNPACK_ROW_LENGTH] = {256}; },
     {256}},
    {"vendor",
     [](GLFunctions& t) { return toValues(std::string(t.getVendor()) == "Vendor X"); },
     GL_VENDOR,
     [](FakeGL& f) { f.strings[GL_VENDOR] = "Vendor X"; },
     {1}},
    {"maxTextureSize",
     [](GLFunctions& t) { return toValues(t.getMaxTextureSize()); },
     GL_MAX_TEXTURE_SIZE,
     [](FakeGL& f) { f.integers[GL_MAX_TEXTURE_SIZE] = {16384}; },
     {16384}},
    {"maxSamples",
     [](GLFunctions& t) { return toValues(t.getMaxSamples()); },
     GL_MAX_SAMPLES,
     [](FakeGL& f) { f.integers[GL_MAX_SAMPLES] = {8}; },
     {8}},
    {"maxDrawBuffers",
     [](GLFunctions& t) { return toValues(t.getMaxDrawBuffers()); },
     GL_MAX_DRAW_BUFFERS,
     [](FakeGL& f) { f.integers[GL_MAX_DRAW_BUFFERS] = {8}; },
     {8}},
    {"pointSizeRange",
     [](GLFunctions& t) { return toValues(t.getPointSizeRange()); },
     GL_POINT_SIZE_RANGE,
     [](FakeGL& f) {
         f.floats[GL_POINT_SIZE_RANGE] = {1, 255};
     },
     {1, 255}},
    {"maxAnisotropy",
     [](GLFunctions& t) { return toValues(t.getMaxAnisotropy()); },
     GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT,
     [](FakeGL& f) {
         f.extensions.insert("GL_EXT_texture_filter_anisotropic");
         f.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = {16};
     },
     {16}},
    {"arrayBufferBinding",
     [](GLFunctions& t) { return toValues(t.getBufferBinding(GL_ARRAY_BUFFER_BINDING)); },
     GL_ARRAY_BUFFER_BINDING,
     [](FakeGL& f) { f.integers[GL_ARRAY_BUFFER_BINDING] = {31}; },
     {31}},
    {"textureBufferBinding",
     [](GLFunctions& t) { return toValues(t.getBufferBinding(GL_TEXTURE_BUFFER)); },
     GL_TEXTURE_BUFFER,
     [](FakeGL& f) { f.integers[GL_TEXTURE_BUFFER] = {32}; },
     {32}},
};

class GLFunctionsGetterTest : public GLFunctionsTest, public ::testing::WithParamInterface<GetterCase>
{
};

TEST_P(GLFunctionsGetterTest, AsksTheDriverOnceThenAnswersFromTheCache)
{
    const GetterCase& c = GetParam();
    c.prepare(fake);
    EXPECT_EQ(c.get(table), c.expected);
    EXPECT_EQ(fake.countQueries(c.query), 1u);
    fake.calls.clear();
    EXPECT_EQ(c.get(table), c.expected);
    EXPECT_EQ(fake.countReads(), 0u);

    // Forgotten after a reset: the driver is asked again.
    table.resetStateCache();
    fake.calls.clear();
    EXPECT_EQ(c.get(table), c.expected);
    EXPECT_EQ(fake.countQueries(c.query), 1u);
}

INSTANTIATE_TEST_SUITE_P(Getters, GLFunctionsGetterTest, ::testing::ValuesIn(getterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything the table can learn, read once; answers whether the driver was
// asked for anything.
size_t readEverything(GLFunctions& t, FakeGL& fake)
{
    fake.calls.clear();
    for (int c = 0; c < static_cast<int>(GLFunctions::Capability::count); ++c)
        t.isEnabled(static_cast<GLFunctions::Capability>(c));
    t.getCurrentProgram();
    t.getDrawFramebuffer();
    t.getReadFramebuffer();
    t.getRenderbuffer();
    t.getVertexArray();
    t.getTransformFeedback();
    t.getActiveTexture();
    t.getBlendSourceRgb();
    t.getBlendDestinationRgb();
    t.getBlendSourceAlpha();
    t.getBlendDestinationAlpha();
    t.getBlendColor();
    t.getBlendEquationRgb();
    t.getBlendEquationAlpha();
    t.getPrimitiveRestartIndex();
    t.getViewport();
    t.getScissorBox();
    t.getClearColor();
    t.getColorWriteMask();
    t.getDepthFunc();
    t.getDepthWriteMask();
    t.getCullFaceMode();
    t.getFrontFace();
    t.getPointSize();
    for (int h = 0; h < static_cast<int>(GLFunctions::Hint::count); ++h)
        t.getHint(static_cast<GLFunctions::Hint>(h));
    for (int p = 0; p < static_cast<int>(GLFunctions::PixelStore::count); ++p)
    {
        t.getPixelStore(static_cast<GLFunctions::PixelStore>(p), true);
        t.getPixelStore(static_cast<GLFunctions::PixelStore>(p), false);
    }
    t.getSwapInterval();
    t.getVendor();
    t.getRenderer();
    t.getVersion();
    t.getShadingLanguageVersion();
    t.getMaxTextureUnits();
    t.getMaxAnisotropy();
    t.getMaxTextureSize();
    t.getMaxCubeMapTextureSize();
    t.getMaxVertexAttributes();
    t.getMaxRenderbufferSize();
    t.getMaxSamples();
    t.getMaxColorAttachments();
    t.getMaxTransformFeedbackInterleavedComponents();
    t.getMaxTransformFeedbackSeparateComponents();
    t.getMaxTransformFeedbackSeparateAttributes();
    t.getMaxTextureBufferSize();
    t.getMaxDrawBuffers();
    t.getPointSizeRange();
    t.hasVersion33();
    t.hasVersion42();
    t.hasVersion44();
    t.hasDebugOutput();
    t.hasTextureBufferObjectRgb32();
    t.hasProgramBinary();
    t.hasTransformFeedback2();
    t.hasTransformFeedbackInstanced();
    t.hasTextureCompressionS3tc();
    t.hasTextureFilterAnisotropic();
    t.hasNvxGpuMemoryInfo();
    t.hasAtiMeminfo();
    t.hasCreateContext();
    t.hasSwapControl();
    t.hasSwapControlTear();
    t.hasAmdGpuAssociation();
    t.hasRendererQuery();
    t.isNvidia();
    t.isAmd();
    t.isIntel();
    for (int target = 0; target < static_cast<int>(GLFunctions::TextureTarget::count); ++target)
        for (GLuint unit = 0; unit < 4; ++unit)
            t.getTextureBindings(static_cast<GLFunctions::TextureTarget>(target)).getBoundTexture(unit);
    for (GLuint unit = 0; unit < 4; ++unit)
        t.getBoundSampler(unit);
    for (GLenum query : {GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_PIXEL_PACK_BUFFER_BINDING,
                         GL_PIXEL_UNPACK_BUFFER_BINDING, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
                         GL_UNIFORM_BUFFER_BINDING, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GL_TEXTURE_BUFFER})
        t.getBufferBinding(query);
    return fake.countReads();
}

TEST_F(GLFunctionsTest, ResetForgetsEveryCachedValue)
{
    fake.extensions.insert("GLX_EXT_swap_control");
    fake.extensions.insert("GL_ARB_get_program_binary");
    fake.integers[GL_NUM_PROGRAM_BINARY_FORMATS] = {1};
    const size_t firstReads = readEverything(table, fake);
    EXPECT_GT(firstReads, 0u);
    EXPECT_EQ(readEverything(table, fake), 0u);
    table.resetStateCache();
    EXPECT_EQ(readEverything(table, fake), firstReads);
}

TEST_F(GLFunctionsTest, NewEntryPointsStartWithAnEmptyCache)
{
    readEverything(table, fake);
    table.setEntryPoints(fake.entries);
    EXPECT_GT(readEverything(table, fake), 0u);
}

struct BufferVersionCase
{
    const char* name;
    std::vector<std::string> versions;
    GLenum query;
    bool asks;
};

void PrintTo(const BufferVersionCase& c, std::ostream* os)
{
    *os << (c.name != nullptr ? c.name : "(none)");
}

class GLFunctionsBufferVersionTest : public GLFunctionsTest, public ::testing::WithParamInterface<BufferVersionCase>
{
};

// Contexts older than the query count the binding as none without asking.
TEST_P(GLFunctionsBufferVersionTest, AsksOnlyContextsThatKnowTheQuery)
{
    const BufferVersionCase& c = GetParam();
    fake.extensions = {c.versions.begin(), c.versions.end()};
    fake.integers[c.query] = {41};
    EXPECT_EQ(table.getBufferBinding(c.query), c.asks ? 41u : 0u);
    EXPECT_EQ(fake.count("GetIntegerv"), c.asks ? 1u : 0u);
    fake.calls.clear();
    table.getBufferBinding(c.query);
    EXPECT_EQ(fake.count("GetIntegerv"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, GLFunctionsBufferVersionTest,
    ::testing::Values(
        BufferVersionCase{"textureBufferOn33", {"GL_VERSION_3_3"}, GL_TEXTURE_BUFFER, false},
        BufferVersionCase{"copyReadOn33", {"GL_VERSION_3_3"}, GL_COPY_READ_BUFFER, false},
        BufferVersionCase{"copyWriteOn33", {"GL_VERSION_3_3"}, GL_COPY_WRITE_BUFFER, false},
        BufferVersionCase{"textureBufferOn42", {"GL_VERSION_3_3", "GL_VERSION_4_2"}, GL_TEXTURE_BUFFER, false},
        BufferVersionCase{"copyReadOn42", {"GL_VERSION_3_3", "GL_VERSION_4_2"}, GL_COPY_READ_BUFFER, true},
        BufferVersionCase{"textureBufferOn44", {"GL_VERSION_4_2", "GL_VERSION_4_4"}, GL_TEXTURE_BUFFER, true},
        BufferVersionCase{"arrayOn33", {"GL_VERSION_3_3"}, GL_ARRAY_BUFFER_BINDING, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GLFunctionsTest, UncachedQueriesAndTargetsAreNotRecorded)
{
    EXPECT_EQ(table.getBufferBinding(GL_TEXTURE_BINDING_2D), 0u);
    EXPECT_TRUE(fake.calls.empty());
    table.bindBuffer(GL_DRAW_INDIRECT_BUFFER, 3);
    EXPECT_EQ(fake.count("BindBuffer"), 1u);

    // The uncached form binds without recording: the getter still asks.
    table.bindBufferUncached(GL_ARRAY_BUFFER, 8);
    fake.calls.clear();
    EXPECT_EQ(table.getBufferBinding(GL_ARRAY_BUFFER_BINDING), 8u);
    EXPECT_EQ(fake.count("GetIntegerv"), 1u);
}

TEST_F(GLFunctionsTest, UnbindBufferClearsEveryBufferTypeWhereItIsBound)
{
    table.bindBuffer(GL_ARRAY_BUFFER, 5);
    table.bindBuffer(GL_UNIFORM_BUFFER, 5);
    table.bindBuffer(GL_PIXEL_PACK_BUFFER, 6);
    fake.integers[GL_TEXTURE_BUFFER] = {5};
    fake.calls.clear();
    table.unbindBuffer(5);
    EXPECT_EQ(fake.integers[GL_ARRAY_BUFFER_BINDING][0], 0);
    EXPECT_EQ(fake.integers[GL_UNIFORM_BUFFER_BINDING][0], 0);
    EXPECT_EQ(fake.integers[GL_PIXEL_PACK_BUFFER_BINDING][0], 6);
    EXPECT_EQ(fake.integers[GL_TEXTURE_BUFFER][0], 0);
    EXPECT_EQ(fake.count("BindBuffer"), 3u);
    EXPECT_EQ(table.getBufferBinding(GL_UNIFORM_BUFFER_BINDING), 0u);
}

TEST_F(GLFunctionsTest, WithoutSwapControlTheIntervalReadsOneAndCannotBeSet)
{
    fake.swapInterval = 0;
    EXPECT_EQ(table.getSwapInterval(), 1);
    EXPECT_FALSE(table.setSwapInterval(0));
    EXPECT_EQ(fake.count("getSwapInterval") + fake.count("setSwapInterval"), 0u);
}

TEST_F(GLFunctionsTest, SwapIntervalIsRecordedOnlyWhenTheWindowSystemTakesIt)
{
    fake.extensions.insert("GLX_MESA_swap_control");
    EXPECT_TRUE(table.setSwapInterval(0));
    fake.calls.clear();
    EXPECT_EQ(table.getSwapInterval(), 0);
    EXPECT_TRUE(fake.calls.empty());

    fake.swapIntervalAccepted = false;
    EXPECT_FALSE(table.setSwapInterval(2));
    fake.calls.clear();
    EXPECT_EQ(table.getSwapInterval(), 0);
    EXPECT_EQ(fake.count("getSwapInterval"), 1u);
}

struct AnswerCase
{
    const char* name;
    std::function<bool(GLFunctions&)> answer;
    const char* extension;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << (c.name != nullptr ? c.name : "(none)");
}

class GLFunctionsAnswerTest : public GLFunctionsTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(GLFunctionsAnswerTest, FollowsTheExtensionAndIsAskedOnce)
{
    const AnswerCase& c = GetParam();
    fake.extensions.erase(c.extension);
    EXPECT_FALSE(c.answer(table));
    table.resetStateCache();
    fake.extensions.insert(c.extension);
    fake.calls.clear();
    EXPECT_TRUE(c.answer(table));
    const size_t reads = fake.countReads();
    EXPECT_GE(reads, 1u);
    fake.calls.clear();
    EXPECT_TRUE(c.answer(table));
    EXPECT_EQ(fake.countReads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, GLFunctionsAnswerTest,
    ::testing::Values(
        AnswerCase{"version33", [](GLFunctions& t) { return t.hasVersion33(); }, "GL_VERSION_3_3"},
        AnswerCase{"debugOutput", [](GLFunctions& t) { return t.hasDebugOutput(); }, "GL_ARB_debug_output"},
        AnswerCase{"transformFeedback2", [](GLFunctions& t) { return t.hasTransformFeedback2(); },
                   "GL_ARB_transform_feedback2"},
        AnswerCase{"nvxMemory", [](GLFunctions& t) { return t.hasNvxGpuMemoryInfo(); }, "GL_NVX_gpu_memory_info"},
        AnswerCase{"amdAssociation", [](GLFunctions& t) { return t.hasAmdGpuAssociation(); },
                   "GLX_AMD_gpu_association"},
        AnswerCase{"rendererQuery", [](GLFunctions& t) { return t.hasRendererQuery(); }, "GLX_MESA_query_renderer"},
        AnswerCase{"createContext", [](GLFunctions& t) { return t.hasCreateContext(); }, "GLX_ARB_create_context"},
        AnswerCase{"swapControl", [](GLFunctions& t) { return t.hasSwapControl(); }, "GLX_EXT_swap_control"},
        AnswerCase{"swapControlTear", [](GLFunctions& t) { return t.hasSwapControlTear(); },
                   "GLX_EXT_swap_control_tear"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GLFunctionsTest, VideoMemoryComesFromTheWindowSystemWhenItTells)
{
    unsigned int megabytes = 7;
    EXPECT_FALSE(table.getVideoMemoryMegabytes(megabytes));
    EXPECT_EQ(megabytes, 7u);
    graphics::GLEntryPoints entries = fake.entries;
    entries.getVideoMemoryMegabytes = [](unsigned int* answer) {
        *answer = 2048;
        return true;
    };
    table.setEntryPoints(entries);
    EXPECT_TRUE(table.getVideoMemoryMegabytes(megabytes));
    EXPECT_EQ(megabytes, 2048u);
}

TEST_F(GLFunctionsTest, ProgramBinariesNeedAtLeastOneFormat)
{
    fake.extensions.insert("GL_ARB_get_program_binary");
    fake.integers[GL_NUM_PROGRAM_BINARY_FORMATS] = {0};
    EXPECT_FALSE(table.hasProgramBinary());
    table.resetStateCache();
    fake.integers[GL_NUM_PROGRAM_BINARY_FORMATS] = {2};
    EXPECT_TRUE(table.hasProgramBinary());
    EXPECT_FALSE(table.hasDirectStateAccess());
}

TEST_F(GLFunctionsTest, WithoutAnisotropicFilteringTheMaximumIsOne)
{
    fake.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = {16};
    EXPECT_EQ(table.getMaxAnisotropy(), 1.0f);
    EXPECT_EQ(fake.count("GetFloatv"), 0u);
}

struct VendorCase
{
    const char* vendor;
    bool nvidia;
    bool amd;
    bool intel;
};

void PrintTo(const VendorCase& c, std::ostream* os)
{
    *os << (c.vendor != nullptr ? c.vendor : "(none)");
}

class GLFunctionsVendorTest : public GLFunctionsTest, public ::testing::WithParamInterface<VendorCase>
{
};

TEST_P(GLFunctionsVendorTest, ReadsTheVendorString)
{
    const VendorCase& c = GetParam();
    if (c.vendor != nullptr)
        fake.strings[GL_VENDOR] = c.vendor;
    else
        fake.strings.erase(GL_VENDOR);
    EXPECT_EQ(table.isNvidia(), c.nvidia);
    EXPECT_EQ(table.isAmd(), c.amd);
    EXPECT_EQ(table.isIntel(), c.intel);
    EXPECT_EQ(fake.count("GetString"), 1u);
    // The texture-unit limit follows the vendor.
    fake.calls.clear();
    table.getMaxTextureUnits();
    EXPECT_EQ(fake.countQueries(c.amd ? GL_MAX_TEXTURE_IMAGE_UNITS : GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, GLFunctionsVendorTest,
    ::testing::Values(VendorCase{"NVIDIA Corporation", true, false, false}, VendorCase{"nvidia", true, false, false},
                      VendorCase{"ATI Technologies Inc.", false, true, false},
                      VendorCase{"Advanced Micro Devices, Inc.", false, false, false},
                      VendorCase{"AMD", false, true, false}, VendorCase{"X.Org amd", false, true, false},
                      VendorCase{"Corporation", false, false, false},
                      VendorCase{"Intel Open Source Technology Center", false, false, true},
                      VendorCase{"Mesa", false, false, false}, VendorCase{nullptr, false, false, false}));

TEST_F(GLFunctionsTest, ReadingAnotherUnitSwitchesThereAndBack)
{
    auto& cache = table.getTextureBindings(GLFunctions::TextureTarget::texture2d);
    fake.textures[{2, GL_TEXTURE_BINDING_2D}] = 17;
    warmUp();
    EXPECT_EQ(cache.getBoundTexture(2), 17u);
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0].name, "ActiveTexture");
    EXPECT_EQ(fake.calls[0].arguments, Values{GL_TEXTURE2});
    EXPECT_EQ(fake.calls[1].name, "GetIntegerv");
    EXPECT_EQ(fake.calls[2].arguments, Values{GL_TEXTURE0});
    EXPECT_EQ(fake.activeUnit(), 0u);
    fake.calls.clear();
    EXPECT_EQ(cache.getBoundTexture(2), 17u);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GLFunctionsTest, UnitsBeyondTheLimitAreNeverRecorded)
{
    auto& cache = table.getTextureBindings(GLFunctions::TextureTarget::texture3d);
    warmUp();
    // The fake's limit is 4 units.
    table.activeTexture(GL_TEXTURE5);
    cache.bindTexture(8);
    EXPECT_EQ(fake.count("BindTexture"), 1u);
    EXPECT_EQ(fake.textures[std::make_pair(5u, GLenum(GL_TEXTURE_BINDING_3D))], 8u);
    for (int round = 0; round < 2; ++round)
    {
        fake.calls.clear();
        EXPECT_EQ(cache.getBoundTexture(5), 8u);
        EXPECT_EQ(fake.countQueries(GL_TEXTURE_BINDING_3D), 1u) << "round " << round;
    }

    table.bindSampler(6, 3);
    EXPECT_EQ(fake.count("BindSampler"), 1u);
    fake.calls.clear();
    EXPECT_EQ(table.getBoundSampler(6), 3u);
    EXPECT_EQ(fake.countQueries(GL_SAMPLER_BINDING), 1u);
}

// The active unit set beyond the limit is not recorded, and what was recorded
// before no longer holds: a later bind must not land in another unit's entry.
TEST_F(GLFunctionsTest, AnActiveUnitBeyondTheLimitIsReadBackFromTheDriver)
{
    auto& cache = table.getTextureBindings(GLFunctions::TextureTarget::texture2d);
    table.activeTexture(GL_TEXTURE1);
    table.activeTexture(GL_TEXTURE7);
    cache.bindTexture(4);
    EXPECT_EQ(table.getActiveTexture(), GLenum(GL_TEXTURE7));
    fake.textures[{1, GL_TEXTURE_BINDING_2D}] = 0;
    EXPECT_EQ(cache.getBoundTexture(1), 0u);
}

TEST_F(GLFunctionsTest, UnbindTextureClearsEveryUnitAndRestoresTheActiveOne)
{
    auto& cache = table.getTextureBindings(GLFunctions::TextureTarget::texture2d);
    for (GLuint unit : {0u, 2u})
    {
        table.activeTexture(GL_TEXTURE0 + unit);
        cache.bindTexture(9);
    }
    // Bound behind the table's back on a unit the cache does not know yet.
    fake.textures[{3, GL_TEXTURE_BINDING_2D}] = 9;
    table.activeTexture(GL_TEXTURE1);
    cache.bindTexture(10);
    cache.unbindTexture(9);
    for (GLuint unit = 0; unit < 4; ++unit)
    {
        const GLuint expected = unit == 1 ? 10 : 0;
        EXPECT_EQ(fake.textures[std::make_pair(unit, GLenum(GL_TEXTURE_BINDING_2D))], expected) << unit;
        EXPECT_EQ(cache.getBoundTexture(unit), expected) << unit;
    }
    EXPECT_EQ(fake.activeUnit(), 1u);
    EXPECT_EQ(table.getActiveTexture(), GLenum(GL_TEXTURE1));
}

TEST_F(GLFunctionsTest, DeletingTheBoundFramebufferUnbindsItFirst)
{
    table.bindDrawFramebuffer(7);
    table.bindReadFramebuffer(8);
    fake.calls.clear();
    const GLuint names[] = {7, 9};
    table.deleteFramebuffers(2, names);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].name, "BindFramebuffer");
    EXPECT_EQ(fake.calls[0].arguments, (Values{GL_DRAW_FRAMEBUFFER, 0}));
    EXPECT_EQ(fake.calls[1].name, "DeleteFramebuffers");
    fake.calls.clear();
    EXPECT_EQ(table.getDrawFramebuffer(), 0u);
    EXPECT_EQ(table.getReadFramebuffer(), 8u);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GLFunctionsTest, ElementDrawsUseTheBaseVertexFormOnlyWhenNeeded)
{
    struct Case
    {
        bool instanced;
        GLint baseVertex;
        const char* entry;
    };
    for (const Case& c : {Case{false, 0, "DrawElements"}, Case{false, 3, "DrawElementsBaseVertex"},
                          Case{true, 0, "DrawElementsInstanced"}, Case{true, -2, "DrawElementsInstancedBaseVertex"}})
    {
        fake.calls.clear();
        if (c.instanced)
            table.drawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, 4, c.baseVertex);
        else
            table.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, c.baseVertex);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].name, c.entry);
        if (c.baseVertex != 0)
        {
            EXPECT_EQ(fake.calls[0].arguments.back(), c.baseVertex);
        }
    }
}

TEST_F(GLFunctionsTest, RenderbufferStorageDetectsOutOfMemory)
{
    struct Case
    {
        std::deque<GLenum> queuedBefore;
        GLenum raised;
        bool expected;
    };
    for (const Case& c : {Case{{}, GL_NO_ERROR, true}, Case{{GL_OUT_OF_MEMORY}, GL_NO_ERROR, true},
                          Case{{GL_INVALID_ENUM}, GL_OUT_OF_MEMORY, false}, Case{{}, GL_INVALID_VALUE, true}})
    {
        for (bool multisampled : {false, true})
        {
            fake.errors = c.queuedBefore;
            fake.storageError = c.raised;
            const bool result = multisampled
                                    ? table.renderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 64, 64)
                                    : table.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
            EXPECT_EQ(result, c.expected) << c.raised << " multisampled " << multisampled;
            fake.errors.clear();
        }
    }
}

TEST_F(GLFunctionsTest, ErrorQueuesThatNeverEmptyDoNotHang)
{
    fake.stuckError = GL_CONTEXT_LOST;
    table.drainErrors();
    EXPECT_FALSE(table.hasErrorQueued(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(table.hasErrorQueued(GL_CONTEXT_LOST));
}

TEST_F(GLFunctionsTest, HasErrorQueuedStopsAtTheCodeOrTheEnd)
{
    fake.errors = {GL_INVALID_ENUM, GL_OUT_OF_MEMORY, GL_INVALID_VALUE};
    EXPECT_TRUE(table.hasErrorQueued(GL_OUT_OF_MEMORY));
    EXPECT_EQ(fake.errors.size(), 1u);
    EXPECT_FALSE(table.hasErrorQueued(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(fake.errors.empty());
}

TEST_F(GLFunctionsTest, FramebufferCompletenessAsksTheDriver)
{
    for (GLenum status : {GLenum(GL_FRAMEBUFFER_COMPLETE), GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT),
                          GLenum(GL_FRAMEBUFFER_UNSUPPORTED)})
    {
        fake.framebufferStatus = status;
        fake.calls.clear();
        GLenum answered = 0;
        EXPECT_EQ(table.isFramebufferComplete(GL_DRAW_FRAMEBUFFER, answered), status == GL_FRAMEBUFFER_COMPLETE);
        EXPECT_EQ(answered, status);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].arguments, Values{GL_DRAW_FRAMEBUFFER});
    }
}

TEST_F(GLFunctionsTest, FixedArgumentsOfTheWrappedEntryPoints)
{
    table.fenceSync();
    table.copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 2, 3, 4);
    table.getDrawBuffer();
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0].arguments, (Values{GL_SYNC_GPU_COMMANDS_COMPLETE, 0}));
    EXPECT_EQ(fake.calls[1].arguments, (Values{GL_TEXTURE_2D, 0, GL_RGBA8, 1, 2, 3, 4, 0}));
    EXPECT_EQ(fake.calls[2].arguments, Values{GL_DRAW_BUFFER});
}

TEST_F(GLFunctionsTest, PassThroughsCallTheirEntryPointWithTheGivenArguments)
{
    table.uniform4i(3, 1, 2, 3, 4);
    table.blitFramebuffer(0, 0, 10, 10, 0, 0, 20, 20, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    table.drawArraysInstanced(GL_POINTS, 2, 5, 7);
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0].name, "Uniform4i");
    EXPECT_EQ(fake.calls[0].arguments, (Values{3, 1, 2, 3, 4}));
    EXPECT_EQ(fake.calls[1].name, "BlitFramebuffer");
    EXPECT_EQ(fake.calls[1].arguments, (Values{0, 0, 10, 10, 0, 0, 20, 20, GL_COLOR_BUFFER_BIT, GL_LINEAR}));
    EXPECT_EQ(fake.calls[2].name, "DrawArraysInstanced");
    EXPECT_EQ(fake.calls[2].arguments, (Values{GL_POINTS, 2, 5, 7}));
}
} // namespace

namespace
{
// Random sequences of binding changes: after each step, every cached
// binding the table answers must be what the driver holds.
TEST(GLFunctionsConsistency, TheCacheAgreesWithTheDriverAfterEveryStep)
{
    FakeGL fake;
    GLFunctions table(fake.entries);
    juce::Random random(1234);
    const GLenum bufferTargets[] = {GL_ARRAY_BUFFER,        GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_UNPACK_BUFFER,
                                    GL_UNIFORM_BUFFER,      GL_COPY_READ_BUFFER,     GL_TEXTURE_BUFFER,
                                    GL_DRAW_INDIRECT_BUFFER};
    const GLenum bufferQueries[] = {GL_ARRAY_BUFFER_BINDING,
                                    GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                    GL_PIXEL_PACK_BUFFER_BINDING,
                                    GL_PIXEL_UNPACK_BUFFER_BINDING,
                                    GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
                                    GL_UNIFORM_BUFFER_BINDING,
                                    GL_COPY_READ_BUFFER,
                                    GL_COPY_WRITE_BUFFER,
                                    GL_TEXTURE_BUFFER};
    const GLFunctions::TextureTarget textureTargets[] = {GLFunctions::TextureTarget::texture2d,
                                                         GLFunctions::TextureTarget::cubeMap};
    const GLenum textureQueries[] = {GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP};
    // The fake's limit is 4: units 4 and 5 are never cached.
    constexpr GLuint units = 6;

    for (int step = 0; step < 2000; ++step)
    {
        const int op = random.nextInt(10);
        const auto name = static_cast<GLuint>(random.nextInt(3));
        const auto unit = static_cast<GLuint>(random.nextInt(units));
        const int target = random.nextInt(2);
        switch (op)
        {
            case 0: table.activeTexture(GL_TEXTURE0 + unit); break;
            case 1: table.getTextureBindings(textureTargets[target]).bindTexture(name); break;
            case 2: table.getTextureBindings(textureTargets[target]).unbindTexture(name); break;
            case 3: table.bindSampler(unit, name); break;
            case 4: table.bindBuffer(bufferTargets[random.nextInt(std::size(bufferTargets))], name); break;
            case 5: table.unbindBuffer(name); break;
            case 6: table.bindDrawFramebuffer(name); break;
            case 7: table.bindReadFramebuffer(name); break;
            case 8: table.deleteFramebuffers(1, &name); break;
            case 9:
                // A change behind the table's back, followed by the reset it needs.
                fake.textures[{unit, textureQueries[target]}] = name;
                table.resetStateCache();
                break;
        }
        ASSERT_EQ(table.getActiveTexture(), GL_TEXTURE0 + fake.activeUnit()) << "step " << step;
        for (GLuint u = 0; u < units; ++u)
        {
            for (int t = 0; t < 2; ++t)
                ASSERT_EQ(table.getTextureBindings(textureTargets[t]).getBoundTexture(u),
                          fake.textures[std::make_pair(u, textureQueries[t])])
                    << "step " << step << " unit " << u;
            ASSERT_EQ(table.getBoundSampler(u), fake.samplers[u]) << "step " << step << " unit " << u;
        }
        ASSERT_EQ(table.getActiveTexture(), GL_TEXTURE0 + fake.activeUnit()) << "step " << step;
        for (GLenum query : bufferQueries)
        {
            const auto& held = fake.integers[query];
            ASSERT_EQ(table.getBufferBinding(query), held.empty() ? 0u : GLuint(held[0])) << "step " << step;
        }
        for (GLenum query : {GL_DRAW_FRAMEBUFFER_BINDING, GL_READ_FRAMEBUFFER_BINDING})
        {
            const auto& held = fake.integers[query];
            ASSERT_EQ(query == GL_DRAW_FRAMEBUFFER_BINDING ? table.getDrawFramebuffer() : table.getReadFramebuffer(),
                      held.empty() ? 0u : GLuint(held[0]))
                << "step " << step;
        }
        fake.calls.clear();
    }
}
} // namespace

namespace
{
// Before glewInit only the entry points OpenGL exports itself are known;
// the others stay empty until GLEW has resolved them for a current context.
TEST(GLEntryPointsFromGlew, FillsWhatTheLibraryExportsWithoutAContext)
{
    graphics::GLEntryPoints entries;
    graphics::fillGLEntryPointsFromGlew(entries);
    EXPECT_NE(entries.Enable, nullptr);
    EXPECT_NE(entries.BindTexture, nullptr);
    EXPECT_NE(entries.GetIntegerv, nullptr);
    EXPECT_NE(entries.isSupported, nullptr);
    EXPECT_EQ(entries.getSwapInterval, nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
