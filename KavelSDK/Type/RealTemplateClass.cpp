#include <KavelSDK/Type/RealTemplateClass.h>

namespace kavel
{
qix::StatePtr parseGeneratedMemberLiteral(qix::ExecutionContext& context, const juce::String& literal,
                                          const juce::String& memberName, const juce::String& attributeName)
{
    return qix::State::parse(context, literal, "Declaration of ::" + memberName + "::" + attributeName);
}
} // namespace kavel
