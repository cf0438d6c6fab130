#pragma once

#include <graphics/GraphicsCardChoice.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/MultiSamplingQuality.h>

#include <qix/Integer.h>
#include <qix/MemorySize.h>
#include <qix/Number.h>
#include <qix/PixelGeometry.h>
#include <qix/StringObject.h>

namespace graphics
{
// How the OpenGL context manages its contexts, memory and shader programs.
class GraphicsContextConfiguration : public qix::Object
{
public:
    GraphicsContextConfiguration();

    // Offscreen contexts made beside the main context.
    qix::PositiveInteger offscreenContextPoolSize{0};
    // Frames after which an unused reusable object is released.
    qix::PositiveInteger maxAgeOfUnusedReusableObjectInFrames{10};
    // Video memory that must stay free beyond an allocation.
    qix::MemorySize minimumFreeVideoMemory{100663296};
    qix::Boolean useShaderCache{true};
    qix::Boolean inlineShaderChoices{true};
    qix::Boolean shaderConstantFolding{true};

    QIX_CLASS(GraphicsContextConfiguration, qix::Object,
              .members = {{QIX_MEMBER(offscreenContextPoolSize), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(maxAgeOfUnusedReusableObjectInFrames), .attributes = {{"default", "10"}}},
                          {QIX_MEMBER(minimumFreeVideoMemory), .attributes = {{"default", "100663296"}}},
                          {QIX_MEMBER(useShaderCache), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(inlineShaderChoices), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(shaderConstantFolding), .attributes = {{"default", "True"}}}})
};

// What a window's OpenGL device must offer.
class GraphicsDeviceParameters : public qix::Object
{
public:
    GraphicsDeviceParameters();

    MultiSamplingQuality multiSampling{1};
    // Bits of each of red, green and blue.
    qix::PositiveInteger colorDepthBits{8};
    qix::PositiveInteger alphaDepthBits{0};
    qix::PositiveInteger depthBufferBits{16};
    // Swaps by exchange rather than by copy.
    qix::Boolean swapExchange{true};
    qix::PositiveInteger graphicsAdapterIndex{0};
    qix::PositiveInteger outputIndex{0};
    qix::Boolean fullScreen{false};
    qix::Boolean debugContext{false};
    // The stored name keeps its spelling: documents hold it.
    qix::Boolean compatibiltyProfile{false};
    qix::Boolean forwardCompatibleProfile{true};

    QIX_CLASS(GraphicsDeviceParameters, qix::Object,
              .members = {{QIX_MEMBER(multiSampling), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(colorDepthBits), .attributes = {{"default", "8"}}},
                          {QIX_MEMBER(alphaDepthBits), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(depthBufferBits), .attributes = {{"default", "16"}}},
                          {QIX_MEMBER(swapExchange), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(graphicsAdapterIndex)},
                          {QIX_MEMBER(outputIndex)},
                          {QIX_MEMBER(fullScreen)},
                          {QIX_MEMBER(debugContext)},
                          {QIX_MEMBER(compatibiltyProfile)},
                          {QIX_MEMBER(forwardCompatibleProfile), .attributes = {{"default", "True"}}}})
};

// One output window: its card, synchronisation, bounds, behaviour and device.
class GraphicsWindowConfiguration : public qix::NameableObject
{
public:
    GraphicsWindowConfiguration();

    GraphicsCardChoice graphicsCard;
    VerticalSynchronizationInterval verticalSynchronization{VerticalSynchronizationInterval::active};
    // Desktop pixels.
    qix::PixelRectangle bounds{0, 0, 1, 1};
    qix::Boolean enableOutput{false};
    qix::Boolean restoreOutputAtBoot{false};
    GraphicsDeviceParameters graphicsDeviceParameters;
    qix::Boolean ejectMouseCursor{true};
    qix::Boolean topMost{true};

    // The bounds are not editable while the engine's general configuration
    // places the windows itself ("autoWindowGlobalBounds").
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(GraphicsWindowConfiguration, qix::NameableObject,
              .members = {{QIX_MEMBER(graphicsCard)},
                          {QIX_MEMBER(verticalSynchronization)},
                          {QIX_MEMBER(bounds), .attributes = {{"default", "{ size={width=1, height=1} }"}}},
                          {QIX_MEMBER(enableOutput)},
                          {QIX_MEMBER(restoreOutputAtBoot)},
                          {QIX_MEMBER(graphicsDeviceParameters)},
                          {QIX_MEMBER(ejectMouseCursor), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(topMost), .attributes = {{"default", "True"}}}})
};
} // namespace graphics
