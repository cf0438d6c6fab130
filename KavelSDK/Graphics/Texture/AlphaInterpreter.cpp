#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>

#include <graphics/PixelFormat.h>

#include <qix/core/Class.h>

namespace kavel
{
void setAlphaInterpreterForPixelFormat(qix::OwnedPointer<AlphaInterpreter>& interpreter,
                                       const graphics::PixelFormat& format)
{
    qix::Class* suited = format.isPremultiplied() ? PremultipliedAlphaInterpreter::getStaticClass()
                                                  : StraightAlphaInterpreter::getStaticClass();
    setAlphaInterpreterClass(interpreter, suited);
}

void setAlphaInterpreterClass(qix::OwnedPointer<AlphaInterpreter>& interpreter, qix::Class* interpreterClass)
{
    if (interpreterClass == nullptr)
        return;
    const AlphaInterpreter* held = interpreter.get();
    if (held != nullptr && held->getClass() == interpreterClass)
    {
        const qix::Object* prototype = interpreterClass->getPrototype();
        if (prototype != nullptr && held->isEqual(*prototype))
            return;
    }
    qix::Object* created = interpreterClass->createObject();
    auto* made = dynamic_cast<AlphaInterpreter*>(created);
    if (made == nullptr)
    {
        delete created;
        return;
    }
    interpreter.set(made, true);
}

bool isAlphaInterpreterSuitedToPixelFormat(const qix::OwnedPointer<AlphaInterpreter>& interpreter,
                                           const graphics::PixelFormat& format)
{
    const AlphaInterpreter* held = interpreter.get();
    if (held == nullptr)
        return false;
    if (format.isPremultiplied())
    {
        const auto* premultiplied = dynamic_cast<const PremultipliedAlphaInterpreter*>(held);
        if (premultiplied == nullptr)
            return false;
        const qix::Color& matte = premultiplied->mattedWithColor;
        return matte.red.getValue() == 0.0 && matte.green.getValue() == 0.0 && matte.blue.getValue() == 0.0;
    }
    return dynamic_cast<const StraightAlphaInterpreter*>(held) != nullptr;
}
} // namespace kavel
