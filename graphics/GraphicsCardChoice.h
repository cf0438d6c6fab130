#pragma once

#include <qix/StringObject.h>

#include <cstdint>

namespace kedid
{
class GraphicsCard;
}

namespace graphics
{
// The graphics card a window is shown on, by the name the display environment
// gives it (letter case counts); the empty text forces no card. Every question
// opens a display environment of its own for its duration, so calls on
// different threads share nothing.
class GraphicsCardChoice : public qix::ConfigurableString
{
public:
    GraphicsCardChoice() = default;
    explicit GraphicsCardChoice(const juce::String& cardName) : qix::ConfigurableString(cardName) {}

    // Appends the names of the cards that have an active output, in the
    // environment's order; reports when the environment cannot be opened.
    void getChoices(juce::StringArray& choices) const override;

    // The desktop position and resolution of the chosen card's first active
    // output; false when there is none.
    bool getChosenOutputArea(int32_t& x, int32_t& y, uint64_t& width, uint64_t& height) const;
    // -1 for the empty text or when no card has this name.
    int getChosenCardIndex() const;
    bool isChosenCardActive() const;
    // Picks the card with the most dedicated video memory, never an Intel
    // one; true when the environment could be opened, a card kept or not.
    bool selectDefaultCard();

    // An output is active when it is plugged or has a forced EDID.
    static bool hasActiveOutput(kedid::GraphicsCard& card);

    // The text is picked from the choices, not typed.
    QIX_CLASS(GraphicsCardChoice, qix::ConfigurableString,
              .attributes = {{"editableText", "False"}, {"textWhenEmpty", "\"OS default\""}})
};
} // namespace graphics
