#pragma once

#include <KavelSDK/Tool/Function/BufferFunctionShape.kglsl.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>

#include <graphics/Sampler.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
// How a buffer shape's samples are spread: each sample that is not zero is
// spread over `windowWidth` of the buffer to each side, weighted by the
// window's profile `shape` (1 in the centre), and every sum is divided by
// `divisionFactor`.
class ConvolutionParameters : public qix::Object
{
public:
    qix::Percentage windowWidth;
    qix::OwnedPointer<FunctionShape> shape;
    qix::PositiveReal divisionFactor{2.0};

    // Widening a window without a profile gives it the quad easing shape,
    // when that class is registered, as no undo step of its own.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The profile and the divisor count only while the window is open.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(ConvolutionParameters, Object,
              .members = {{QIX_MEMBER(windowWidth)},
                          {QIX_MEMBER(shape), .attributes = {{"increasingFunction", "True"}}},
                          {QIX_MEMBER(divisionFactor), .attributes = {{"default", "2.0"}, {"minimum", "1.0"}}}})
};

class ConvolutionParametersClass : public qix::DeclaredClass<ConvolutionParameters>
{
};

// A shape given by 1024 samples over [0, 1] (noise, audio waveforms and
// spectra, MIDI keyboards): the subclasses write them in `fillBuffer` and
// call `invalidateBuffer` when their source changes. The samples may be
// convolved with a window and are uploaded, while the element is loaded, to
// the one-dimensional float texture that the shader side samples.
class BufferFunctionShape : public FunctionShape
{
public:
    static constexpr int numSamples = 1024;

    BufferFunctionShape();

    graphics::Sampler1d shapeSampler;
    ConvolutionParameters convolution;

    // Writes the shape's samples into buffer, which holds 1024 elements;
    // a subclass may resize it to the samples it has.
    virtual void fillBuffer(qix::Float32Buffer& buffer) const = 0;

    // The samples are refilled at the next update or evaluation.
    void invalidateBuffer() { shapeDirty = true; }
    // Refills and convolves the samples when they are out of date, and hands
    // them to the texture when the element is loaded and this is the
    // rendering service's thread.
    void refreshBuffer();
    const qix::Float32Buffer& getShapeValues() const noexcept { return shapeValues; }

    // Between the samples, on the line between them; x is held within [0, 1],
    // and 1 lies one step past the last sample.
    double evaluate(double x) const override;
    // The element's count, the sampler's and the samples'.
    uint64_t getChangeCount() const override;
    void update(const FrameInformation& frame) override;
    // A change of the convolution spreads the samples anew.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool onPreload() override;
    void onUnload() override;

private:
    qix::Float32Buffer shapeValues;
    qix::Ref<graphics::Pixel1dBuffer> pixelBuffer;
    bool shapeDirty = true;
    // The sums of the convolution, kept between refreshes.
    std::vector<float> accumulators;

    void convolve(const FunctionShape& window);

    QIX_CLASS(BufferFunctionShape, FunctionShape, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_BufferFunctionShape},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/BufferFunctionShape.kglsl\""}},
              .members = {{QIX_MEMBER(shapeSampler), .attributes = {{"displayInParameters", "False"}}},
                          {.name = "samplingParameters",
                           .type = "SamplingParameters",
                           .attributes = {{"advanced", "True"},
                                          // The wrap modes of the constructor, which the sampler's
                                          // own defaults would otherwise set back.
                                          {"default", "{bindFilters = False, minificationFilter = True, "
                                                      "magnificationFilter = False, horizontalWrapMode = "
                                                      "\"repeat\", verticalWrapMode = \"repeat\", "
                                                      "depthWrapMode = \"repeat\"}"}}},
                          {QIX_MEMBER(convolution)}})
};

// The member `samplingParameters` is the sampler's own.
class BufferFunctionShapeClass : public qix::DeclaredClass<BufferFunctionShape>
{
public:
    qix::Object* getVariable(qix::Object* instance, int index) const override;
};
} // namespace kavel
