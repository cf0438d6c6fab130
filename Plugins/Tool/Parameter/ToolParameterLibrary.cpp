#include <Plugins/Tool/Parameter/ToolParameterLibrary.h>

#include <Plugins/Tool/Parameter/MatFiles.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterCurve.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

namespace kavel
{
// Each generator comes right after the abstract class of the same name.
ToolParameterLibrary::ToolParameterLibrary()
{
    declare<ParameterBankPreset>();
    declare<ParameterBankPresets>();
    declare<ParameterBankPresetSelector>();
    declare<ParameterTool>();
    declare<ParameterCurve>();
    declare<MatFileContent>();
    declare<MatFile>();
    declare<MatFileFormat>();
    declare<ReferencedMatFileParameter>();
    declare<MatFileToReferencedMatFileParameter>();
    declare<ParameterBank>();
}

ToolParameterLibrary::~ToolParameterLibrary()
{
    // Last declared, first undeclared: the bank first, each generator just
    // before its class; each kept class handle is cleared with its class.
    removeEverything();
}

qix::Library* createToolParameterLibrary()
{
    return new ToolParameterLibrary();
}
} // namespace kavel
