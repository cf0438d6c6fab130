#include <KavelSDK/Layer/Compo.h>

#include <KavelSDK/Node/InheritedDefaultClass.h>

namespace kavel
{
class CompoVideoRasterizer::CompoVideoRasterizerClass : public InheritedDefaultClass<CompoVideoRasterizer>
{
public:
    CompoVideoRasterizerClass() : InheritedDefaultClass("alphaLayer", "True") {}
};

qix::Class* CompoVideoRasterizer::createCompoVideoRasterizerClass()
{
    return new CompoVideoRasterizerClass();
}
} // namespace kavel
