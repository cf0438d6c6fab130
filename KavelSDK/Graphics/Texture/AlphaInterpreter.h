#pragma once

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.kglsl.h>
#include <KavelSDK/Graphics/Texture/IgnoreAlphaInterpreter.kglsl.h>
#include <KavelSDK/Graphics/Texture/PremultipliedAlphaInterpreter.kglsl.h>
#include <KavelSDK/Graphics/Texture/StraightAlphaInterpreter.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Color.h>

namespace graphics
{
class PixelFormat;
}

namespace kavel
{
// Turns what a pixel buffer holds into colours with straight alpha, by the
// buffer's alpha convention.
class AlphaInterpreter : public qix::Object
{
public:
    QIX_CLASS(AlphaInterpreter, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_AlphaInterpreter},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/AlphaInterpreter.kglsl\""}})
};

// Every pixel opaque, whatever the buffer's alpha.
class IgnoreAlphaInterpreter : public AlphaInterpreter
{
public:
    QIX_CLASS(IgnoreAlphaInterpreter, AlphaInterpreter,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_IgnoreAlphaInterpreter},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/IgnoreAlphaInterpreter.kglsl\""}})
};

// The colour as it is: the buffer holds straight alpha already.
class StraightAlphaInterpreter : public AlphaInterpreter
{
public:
    QIX_CLASS(StraightAlphaInterpreter, AlphaInterpreter,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_Texture_StraightAlphaInterpreter},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/StraightAlphaInterpreter.kglsl\""}})
};

// Colours premultiplied over a matte colour, divided back out.
class PremultipliedAlphaInterpreter : public AlphaInterpreter
{
public:
    qix::Color mattedWithColor;

    QIX_CLASS(PremultipliedAlphaInterpreter, AlphaInterpreter,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_PremultipliedAlphaInterpreter},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Texture/PremultipliedAlphaInterpreter.kglsl\""}},
              .members = {{QIX_MEMBER(mattedWithColor)}})
};

// Installs the interpreter that suits the format: premultiplied for a
// premultiplied format, straight otherwise.
void setAlphaInterpreterForPixelFormat(qix::OwnedPointer<AlphaInterpreter>& interpreter,
                                       const graphics::PixelFormat& format);
// Keeps the held interpreter when it is of exactly that class and equals the
// class's default; otherwise installs a new default one (with notification).
void setAlphaInterpreterClass(qix::OwnedPointer<AlphaInterpreter>& interpreter, qix::Class* interpreterClass);
// Whether the held interpreter is what setAlphaInterpreterForPixelFormat
// would install.
bool isAlphaInterpreterSuitedToPixelFormat(const qix::OwnedPointer<AlphaInterpreter>& interpreter,
                                           const graphics::PixelFormat& format);
} // namespace kavel
