#include <graphics/PixelFormat.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace graphics
{
namespace
{
using CS = PixelColorSpace;
using CT = qix::BufferComponentType;

// Bytes of one component; the components types without a size of their own
// here count as one byte, as the upload table treats them as bytes too.
uint64_t componentSize(int64_t componentType)
{
    switch (componentType)
    {
        case CT::int16:
        case CT::float16: return 2;
        case CT::int32:
        case CT::float32: return 4;
        case CT::int24: return 3;
        default: return 1;
    }
}

bool isYuv(int64_t colorSpace)
{
    return colorSpace == CS::yuvItu601 || colorSpace == CS::yuvItu601FullScale || colorSpace == CS::yuvItu709;
}

// Columns (Y, Cb, Cr, offset), each (R, G, B, w).
glm::mat4 columns(glm::vec4 y, glm::vec4 cb, glm::vec4 cr, glm::vec4 offset)
{
    return glm::mat4(y, cb, cr, offset);
}

const glm::mat4& bt601StudioMatrix()
{
    static const glm::mat4 m = columns({1.1644f, 1.1644f, 1.1644f, 0.0f}, {0.0f, -0.39176f, 2.0172f, 0.0f},
                                       {1.596f, -0.81297f, 0.0f, 0.0f}, {-0.8742f, 0.53167f, -1.0856f, 1.0f});
    return m;
}

const glm::mat4& bt601FullMatrix()
{
    static const glm::mat4 m = columns({1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, -0.34414f, 1.772f, 0.0f},
                                       {1.402f, -0.71414f, 0.0f, 0.0f}, {-0.70375f, 0.53121f, -0.88947f, 1.0f});
    return m;
}

const glm::mat4& bt709StudioMatrix()
{
    static const glm::mat4 m = columns({1.1644f, 1.1644f, 1.1644f, 0.0f}, {0.0f, -0.21325f, 2.1124f, 0.0f},
                                       {1.7927f, -0.53291f, 0.0f, 0.0f}, {-0.97295f, 0.30148f, -1.1334f, 1.0f});
    return m;
}

// Components stored divided by 64: they are scaled back before the conversion.
glm::mat4 scaledBy64()
{
    const glm::mat4 scale(glm::vec4(64.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 64.0f, 0.0f, 0.0f),
                          glm::vec4(0.0f, 0.0f, 64.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return bt601StudioMatrix() * scale;
}

const glm::mat4& identityMatrix()
{
    static const glm::mat4 m(1.0f);
    return m;
}

void addProperty(qix::OwnedVector<qix::Property>& properties, const juce::String& name, const juce::String& value)
{
    auto* property = new qix::Property(name, value);
    property->enableReferenceCounting();
    properties.append(property, true);
}
} // namespace

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

PixelFormat::PixelFormat() : PixelFormat(CS::grayScale, 0, PixelSubSampling::none, CT::int8, PixelCompression::none)
{
}

PixelFormat::PixelFormat(int64_t colorSpaceValue, int32_t flagsValue, int64_t subSamplingValue,
                         int64_t componentTypeValue, int64_t compressionValue)
    : colorSpace(colorSpaceValue),
      flags(flagsValue),
      subSampling(subSamplingValue),
      componentType(componentTypeValue),
      compression(compressionValue)
{
}

PixelFormat::PixelFormat(const PixelFormat& other)
    : PixelFormat(other.getColorSpace(), other.getFlags(), other.getSubSampling(), other.getComponentType(),
                  other.getCompression())
{
}

PixelFormat PixelFormat::createStandard(bool withAlpha)
{
    return PixelFormat(withAlpha ? CS::bgra : CS::rgb, premultipliedFlag | bottomToTopFlag, PixelSubSampling::none,
                       CT::int8, PixelCompression::none);
}

unsigned PixelFormat::getNumComponents() const
{
    switch (getColorSpace())
    {
        case CS::grayScale:
        case CS::depth: return 1;
        case CS::grayScaleAndAlpha: return 2;
        case CS::rgba:
        case CS::bgra:
        case CS::argb:
        case CS::yuvAItu601Scale64:
        case CS::yCoCg: return 4;
        case CS::rgb:
        case CS::bgr:
        case CS::yuvItu601:
        case CS::yuvItu601FullScale:
        case CS::yuvItu601Scale64:
        case CS::yuvItu709: {
            // Packed 4:2:2: each pixel holds luma and one of the two chroma
            // components; in RGBA texels, each texel holds both chroma
            // components and the luma of two pixels, as it is uploaded.
            const int64_t s = getSubSampling();
            if (isPlanar())
                return 3;
            if (s == PixelSubSampling::uyvy422rgba)
                return 4;
            return s == PixelSubSampling::yuyv422 || s == PixelSubSampling::uyvy422 ? 2 : 3;
        }
        default: return 0;
    }
}

uint64_t PixelFormat::getBytesPerPixel() const
{
    if (getComponentType() == CT::int2_10_10_10)
        return 4;
    return getNumComponents() * componentSize(getComponentType());
}

bool PixelFormat::hasAlpha() const
{
    switch (getColorSpace())
    {
        case CS::grayScaleAndAlpha:
        case CS::rgba:
        case CS::bgra:
        case CS::argb:
        case CS::yuvAItu601Scale64:
        case CS::yCoCg: return true;
        default: return false;
    }
}

double PixelFormat::getAlphaScale() const
{
    return getColorSpace() == CS::yuvAItu601Scale64 ? 64.0 : 1.0;
}

const glm::mat4& PixelFormat::getColorMatrix() const
{
    switch (getColorSpace())
    {
        case CS::yuvItu601: return bt601StudioMatrix();
        case CS::yuvItu601FullScale: return bt601FullMatrix();
        case CS::yuvItu709: return bt709StudioMatrix();
        case CS::yuvItu601Scale64: {
            static const glm::mat4 m = scaledBy64();
            return m;
        }
        case CS::yuvAItu601Scale64: {
            static const glm::mat4 m = scaledBy64();
            return m;
        }
        default: return identityMatrix();
    }
}

unsigned PixelFormat::getBlockWidth() const
{
    return isCompressed() ? 4 : 1;
}

unsigned PixelFormat::getBlockHeight() const
{
    return isCompressed() ? 4 : 1;
}

uint64_t PixelFormat::getBytesPerBlock() const
{
    switch (getCompression())
    {
        case PixelCompression::none: return getBytesPerPixel();
        case PixelCompression::s3tcDxt1: return 8;
        default: return 16;
    }
}

int64_t PixelFormat::getRowSize(int width) const
{
    return isCompressed() ? 0 : static_cast<int64_t>(width) * static_cast<int64_t>(getBytesPerPixel());
}

uint64_t PixelFormat::getImageSize(int width, int height, int64_t rowSize) const
{
    if (width < 0 || height < 0)
        return 0;
    if (isCompressed())
    {
        const uint64_t across = (static_cast<uint64_t>(width) + getBlockWidth() - 1) / getBlockWidth();
        const uint64_t down = (static_cast<uint64_t>(height) + getBlockHeight() - 1) / getBlockHeight();
        return saturatingMultiply(saturatingMultiply(getBytesPerBlock(), across), down);
    }
    const uint64_t row = rowSize < 0 ? 0 - static_cast<uint64_t>(rowSize) : static_cast<uint64_t>(rowSize);
    return saturatingMultiply(static_cast<uint64_t>(height), row);
}

uint64_t PixelFormat::getVolumeSize(int /*width*/, int /*height*/, int depth, int64_t /*rowSize*/,
                                    int64_t sliceSize) const
{
    if (isCompressed() || depth < 0)
        return 0;
    const uint64_t slice = sliceSize < 0 ? 0 - static_cast<uint64_t>(sliceSize) : static_cast<uint64_t>(sliceSize);
    return saturatingMultiply(static_cast<uint64_t>(depth), slice);
}

void PixelFormat::assign(const PixelFormat& other)
{
    if (&other == this)
        return;
    colorSpace.setValue(other.getColorSpace());
    flags.setValue(other.getFlags(), true);
    subSampling.setValue(other.getSubSampling());
    componentType.setValue(other.getComponentType());
    compression.setValue(other.getCompression());
}

void PixelFormat::copyTo(qix::Object& target) const
{
    if (auto* format = dynamic_cast<PixelFormat*>(&target))
    {
        propagateClassTo(target);
        format->assign(*this);
    }
    else
        qix::Object::copyTo(target);
}

void PixelFormat::setFlag(int32_t mask, bool on)
{
    flags.setValue(on ? (getFlags() | mask) : (getFlags() & ~mask), true);
}

juce::String PixelFormat::getFlagsText() const
{
    const char letters[] = {'M', 'I', 'V', 'P'};
    juce::String text;
    for (int bit = 0; bit < 4; ++bit)
        text += juce::String::charToString((getFlags() & (1 << bit)) != 0 ? letters[bit] : '.');
    return text;
}

void PixelFormat::describe(qix::OwnedVector<qix::Property>& properties) const
{
    properties.reserve(properties.size() + 6);
    addProperty(properties, "Color space", colorSpace.toString());
    if (isCompressed())
    {
        addProperty(properties, "Compression", compression.toString());
        addProperty(properties, "Block size", juce::String(getBlockWidth()) + " x " + juce::String(getBlockHeight()));
        addProperty(properties, "Bytes per block", juce::String(getBytesPerBlock()));
    }
    else
    {
        addProperty(properties, "Subsampling", subSampling.toString());
        addProperty(properties, "Components type", componentType.toString());
        addProperty(properties, "Bytes per pixel", juce::String(getBytesPerPixel()));
    }
    addProperty(properties, "Flags", getFlagsText());
}

int32_t PixelFormat::getGLInternalFormat() const
{
    const int64_t cs = getColorSpace();
    const int64_t type = getComponentType();
    const int64_t c = getCompression();
    const bool compressed = isCompressed();
    const auto byType = [type](GLenum i8, GLenum i10, GLenum i16, GLenum f16, GLenum other) -> int32_t {
        switch (type)
        {
            case CT::int8: return static_cast<int32_t>(i8);
            case CT::int2_10_10_10:
                if (i10 != 0)
                    return static_cast<int32_t>(i10);
                break;
            case CT::int16: return static_cast<int32_t>(i16);
            case CT::float16: return static_cast<int32_t>(f16);
            default: break;
        }
        return static_cast<int32_t>(other);
    };

    if (cs == CS::grayScale && !compressed)
        return byType(GL_R8, 0, GL_R16, GL_R16F, GL_R32F);
    if (cs == CS::grayScaleAndAlpha && !compressed)
        return byType(GL_RG8, 0, GL_RG16, GL_RG16F, GL_RG32F);
    if (cs == CS::rgb || cs == CS::bgr)
    {
        if (!compressed)
            return byType(GL_RGB8, GL_RGB10, GL_RGB16, GL_RGB16F, GL_RGB32F);
        if (c == PixelCompression::s3tcDxt1)
            return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    }
    if (cs == CS::rgba || cs == CS::bgra || cs == CS::argb || cs == CS::yCoCg)
    {
        if (!compressed)
            return byType(GL_RGBA8, GL_RGB10_A2, GL_RGBA16, GL_RGBA16F, GL_RGBA32F);
        switch (c)
        {
            case PixelCompression::s3tcDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
            case PixelCompression::s3tcDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            case PixelCompression::s3tcDxt5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
            default: break;
        }
    }
    if (isYuv(cs) && !compressed)
    {
        const int64_t s = getSubSampling();
        if (s == PixelSubSampling::yuyv422 || s == PixelSubSampling::uyvy422)
            return byType(GL_RGBA8, GL_RGB10, GL_RGBA16, GL_RGBA16F, GL_RGBA32F);
        if (s == PixelSubSampling::uyvy422rgba)
            return GL_RGBA;
    }
    if (cs == CS::depth)
    {
        switch (type)
        {
            case CT::int16: return GL_DEPTH_COMPONENT16;
            case CT::int24: return GL_DEPTH_COMPONENT24;
            case CT::int32: return GL_DEPTH_COMPONENT32;
            case CT::float32: return GL_DEPTH_COMPONENT32F;
            default: return GL_DEPTH_COMPONENT24;
        }
    }
    return static_cast<int32_t>(getBytesPerPixel());
}

uint32_t PixelFormat::getGLFormat() const
{
    switch (getColorSpace())
    {
        case CS::grayScale: return GL_RED;
        case CS::grayScaleAndAlpha: return GL_RG;
        case CS::rgb: return GL_RGB;
        case CS::bgr: return GL_BGR;
        case CS::rgba:
        case CS::yCoCg: return GL_RGBA;
        case CS::bgra:
        case CS::argb: return GL_BGRA;
        case CS::yuvItu601:
        case CS::yuvItu601FullScale:
        case CS::yuvItu709: {
            const int64_t s = getSubSampling();
            if ((s == PixelSubSampling::yuyv422 || s == PixelSubSampling::uyvy422) && !isPlanar())
                return GL_RG;
            return s == PixelSubSampling::uyvy422rgba ? GL_RGBA : GL_RGB;
        }
        case CS::depth: return GL_DEPTH_COMPONENT;
        default: return 0;
    }
}

uint32_t PixelFormat::getGLType() const
{
    switch (getComponentType())
    {
        case CT::int8: return getColorSpace() == CS::argb ? GL_UNSIGNED_INT_8_8_8_8 : GL_UNSIGNED_BYTE;
        case CT::int16: return GL_UNSIGNED_SHORT;
        case CT::int32: return GL_UNSIGNED_INT;
        case CT::int2_10_10_10: return GL_UNSIGNED_INT_10_10_10_2;
        case CT::float16: return GL_HALF_FLOAT;
        case CT::float32: return GL_FLOAT;
        case CT::int24: return getColorSpace() == CS::depth ? GL_FLOAT : GL_UNSIGNED_BYTE;
        default: return GL_UNSIGNED_BYTE;
    }
}

bool PixelFormat::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const PixelFormat*>(&other);
    return o != nullptr && getColorSpace() == o->getColorSpace() && getSubSampling() == o->getSubSampling()
           && getFlags() == o->getFlags() && getComponentType() == o->getComponentType()
           && getCompression() == o->getCompression();
}
} // namespace graphics
