#include <KavelSDK/Math/KavelSDKMathLibrary.h>

#include <KavelSDK/Math/LogicalOperator.h>

namespace kavel
{
KavelSDKMathLibrary::KavelSDKMathLibrary()
{
    declare<LogicalOperator>();
}

qix::Library* createKavelSDKMathLibrary()
{
    return new KavelSDKMathLibrary();
}
} // namespace kavel
