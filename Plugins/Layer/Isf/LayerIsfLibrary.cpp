#include <Plugins/Layer/Isf/LayerIsfLibrary.h>

#include <Plugins/Layer/Isf/IsfFile.h>
#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Isf/IsfInputValues.h>
#include <Plugins/Layer/Isf/IsfRendering.h>

#include <qix/core/BaseExpressionClass.h>

#include <new>

namespace kavel
{
LayerIsfLibrary::LayerIsfLibrary()
{
    declare<IsfEvent>();
    declare<IsfEnumerationElement>();
    declare<IsfEnumeration>();
    qix::declareOnBase<IsfEnumerationDynamicVariable>(*this, "DynamicVariable(IsfEnumeration)");
    declare<IsfVector2d>();
    declare<IsfCanvas2dPosition>();
    declare<IsfPixelsCanvas2dPosition>();
    declare<IsfShaderType>();
    declare<IsfFileContent>();
    declare<IsfFile>();
    declare<IsfFileFormat>();
    declare<IsfVertexShader>();
    declare<IsfFragmentShader>();
    declare<IsfRenderer>();
}

LayerIsfLibrary::~LayerIsfLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createLayerIsfLibrary()
{
    return new (std::nothrow) LayerIsfLibrary();
}
} // namespace kavel
