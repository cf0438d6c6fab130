#include <graphics/GraphicsCardChoice.h>

#include <kedid/GraphicsEnvironment.h>

#include <qix/ExecutionContext.h>

namespace graphics
{
namespace
{
// A display environment opened for one question and closed after it.
class OpenedEnvironment
{
public:
    OpenedEnvironment() { opened = holder.initialize(error, true); }
    ~OpenedEnvironment()
    {
        if (opened)
            holder.deinitialize();
    }
    OpenedEnvironment(const OpenedEnvironment&) = delete;
    OpenedEnvironment& operator=(const OpenedEnvironment&) = delete;

    bool isOpen() const { return opened; }
    const juce::String& getError() const { return error; }
    kedid::GraphicsEnvironment& operator*() { return holder; }
    kedid::GraphicsEnvironment* operator->() { return &holder; }

private:
    kedid::GraphicsEnvironment holder;
    juce::String error;
    bool opened = false;
};

kedid::DeviceOutput* findFirstActiveOutput(kedid::GraphicsCard& card)
{
    for (size_t i = 0; i < card.getNumOutputs(); ++i)
    {
        kedid::DeviceOutput* output = card.getOutput(i);
        if (output != nullptr && (output->hasForcedEdid() || output->isPlugged()))
            return output;
    }
    return nullptr;
}
} // namespace

bool GraphicsCardChoice::hasActiveOutput(kedid::GraphicsCard& card)
{
    return findFirstActiveOutput(card) != nullptr;
}

void GraphicsCardChoice::getChoices(juce::StringArray& choices) const
{
    OpenedEnvironment environment;
    if (!environment.isOpen())
    {
        qix::getCurrentExecutionContext().error(environment.getError());
        return;
    }
    for (size_t i = 0; i < environment->getNumGraphicsCards(); ++i)
    {
        kedid::GraphicsCard* card = environment->getGraphicsCard(i);
        juce::String name;
        if (card != nullptr && hasActiveOutput(*card))
            choices.add(card->getName(name));
    }
}

bool GraphicsCardChoice::getChosenOutputArea(int32_t& x, int32_t& y, uint64_t& width, uint64_t& height) const
{
    if (getValue().isEmpty())
        return false;
    OpenedEnvironment environment;
    if (!environment.isOpen())
        return false;
    kedid::GraphicsCard* card = environment->findGraphicsCard(getValue(), false);
    if (card == nullptr)
        return false;
    kedid::DeviceOutput* output = findFirstActiveOutput(*card);
    if (output == nullptr)
        return false;
    const kedid::Position position = output->getPosition();
    const kedid::Resolution resolution = output->getResolution();
    x = position.x;
    y = position.y;
    width = resolution.width;
    height = resolution.height;
    return true;
}

int GraphicsCardChoice::getChosenCardIndex() const
{
    if (getValue().isEmpty())
        return -1;
    OpenedEnvironment environment;
    if (!environment.isOpen())
        return -1;
    return environment->findGraphicsCardIndex(getValue());
}

bool GraphicsCardChoice::isChosenCardActive() const
{
    if (getValue().isEmpty())
        return false;
    OpenedEnvironment environment;
    if (!environment.isOpen())
        return false;
    kedid::GraphicsCard* card = environment->findGraphicsCard(getValue(), false);
    return card != nullptr && hasActiveOutput(*card);
}

bool GraphicsCardChoice::selectDefaultCard()
{
    OpenedEnvironment environment;
    if (!environment.isOpen())
        return false;
    kedid::GraphicsCard* kept = nullptr;
    juce::String keptName;
    for (size_t i = 0; i < environment->getNumGraphicsCards(); ++i)
    {
        kedid::GraphicsCard* card = environment->getGraphicsCard(i);
        juce::String name;
        if (card == nullptr || card->getName(name).containsIgnoreCase("intel"))
            continue;
        // Only a strictly larger memory replaces: the first of equals stays.
        if (kept == nullptr || card->getVideoMemory() > kept->getVideoMemory())
        {
            kept = card;
            keptName = name;
        }
    }
    if (kept != nullptr)
        setValue(keptName);
    return true;
}
} // namespace graphics
