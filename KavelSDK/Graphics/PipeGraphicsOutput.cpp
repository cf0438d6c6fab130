#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

namespace kavel
{
std::pair<int32_t, int32_t> PipeGraphicsOutput::getSize() const
{
    return {static_cast<int32_t>(bounds.size.width.getValue()), static_cast<int32_t>(bounds.size.height.getValue())};
}
} // namespace kavel
