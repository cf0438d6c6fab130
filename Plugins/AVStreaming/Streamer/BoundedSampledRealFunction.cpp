#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>

namespace kavel
{
void BoundedSampledRealFunction::setFromHistory(const std::deque<double>& history)
{
    values.resize(history.size(), false);
    size_t index = 0;
    for (const double value : history)
        values[index++] = static_cast<float>(value);
    values.changed();
}

void BoundedSampledRealFunction::setFromHistory(const std::vector<double>& history)
{
    values.resize(history.size(), false);
    for (size_t index = 0; index < history.size(); ++index)
        values[index] = static_cast<float>(history[index]);
    values.changed();
}

void BoundedSampledRealFunction::appendToHistory(std::deque<double>& history, double value)
{
    history.push_back(value);
    const uint64_t limit = getMaxSize();
    while (history.size() > limit)
        history.pop_front();
    setFromHistory(history);
}

qix::ClassGenerator* BoundedSampledRealFunction::createGenerator()
{
    return new BoundedSampledRealFunctionClassGenerator();
}

void BoundedSampledRealFunctionClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("value", "Object");
}
} // namespace kavel
