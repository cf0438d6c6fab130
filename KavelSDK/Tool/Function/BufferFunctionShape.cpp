#include <KavelSDK/Tool/Function/BufferFunctionShape.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/GraphicsContext.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
void ConvolutionParameters::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &windowWidth && windowWidth.getValue() > 0.0 && shape.get() == nullptr)
    {
        if (qix::Class* quad = qix::findClass("QuadFunctionShape"))
        {
            // A programmatic edit, no undo step of its own.
            const qix::ScopedVolatileTransaction volatileEdit(this);
            qix::Object* made = quad->createObject();
            if (auto* window = castTo<FunctionShape>(made))
                shape.set(window, true);
            else
                const qix::Ref<qix::Object> dropped(made);
        }
    }
    qix::Object::variableChanged(variable, origin);
}

bool ConvolutionParameters::declareVariableDependencies(const qix::Object* variable,
                                                        qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &shape || variable == &divisionFactor)
    {
        declarator.declare(const_cast<qix::Percentage*>(&windowWidth));
        return windowWidth.getValue() > 0.0;
    }
    return qix::Object::declareVariableDependencies(variable, declarator);
}

BufferFunctionShape::BufferFunctionShape()
{
    shapeSampler.samplingParameters.horizontalWrapMode.setValue(graphics::TextureWrapMode::repeat);
    // The filters of the declared default, and the sampling parameters
    // owned by the shape that declares them, so that a shape made in code is
    // as one made by its class.
    shapeSampler.samplingParameters.setFilters(true, false);
    shapeSampler.samplingParameters.setOwner(this);
}

uint64_t BufferFunctionShape::getChangeCount() const
{
    return FunctionShape::getChangeCount() + shapeSampler.getNumChanges() + shapeValues.getNumChanges();
}

void BufferFunctionShape::update(const FrameInformation& frame)
{
    FunctionShape::update(frame);
    refreshBuffer();
}

void BufferFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &convolution)
        invalidateBuffer();
    FunctionShape::variableChanged(variable, origin);
}

void BufferFunctionShape::refreshBuffer()
{
    if (!shapeDirty)
        return;
    shapeValues.resize(numSamples, true);
    fillBuffer(shapeValues);
    const FunctionShape* window = convolution.shape.get();
    if (convolution.windowWidth.getValue() > 0.0 && window != nullptr)
        convolve(*window);
    shapeValues.changed();
    if (isLoaded() && isRenderingServiceThread())
        if (graphics::Pixel1dBuffer* texture = shapeSampler.getPixelBuffer())
            if (graphics::GraphicsContext* context = getGraphicsContext())
                context->updateFloat32Pixel1dBuffer(texture, {&shapeValues});
    shapeDirty = false;
}

void BufferFunctionShape::convolve(const FunctionShape& window)
{
    // Subclasses may leave fewer samples than they were given.
    const int n = static_cast<int>(shapeValues.getNumElements());
    if (n == 0)
        return;
    accumulators.assign(static_cast<size_t>(n), 0.0f);
    const double width = convolution.windowWidth.getValue();
    // The same reach for every sample.
    const int f = static_cast<int>((n - 1) * width + 1.0);
    const double reach = f;
    for (int i = 0; i < n; ++i)
    {
        const float v = shapeValues[static_cast<size_t>(i)];
        // Written so that a NaN sample is spread too.
        if (v == 0.0f)
            continue;
        const int lo = std::max(0, i - f);
        const int hi = i + f >= n ? n - 1 : i + f;
        for (int j = lo; j < i; ++j)
            accumulators[static_cast<size_t>(j)] += static_cast<float>(window.evaluate(1.0 - (i - j) / reach) * v);
        accumulators[static_cast<size_t>(i)] += v;
        for (int j = i + 1; j <= hi; ++j)
            accumulators[static_cast<size_t>(j)] += static_cast<float>(window.evaluate(1.0 - (j - i) / reach) * v);
    }
    const auto divisor = static_cast<float>(convolution.divisionFactor.getValue());
    for (int k = 0; k < n; ++k)
        shapeValues[static_cast<size_t>(k)] = accumulators[static_cast<size_t>(k)] / divisor;
}

double BufferFunctionShape::evaluate(double x) const
{
    // The lookup is a read of the shape: the samples are a cache of it.
    const_cast<BufferFunctionShape*>(this)->refreshBuffer();
    const size_t n = shapeValues.getNumElements();
    if (n == 0)
        return 0.0;
    const double i = static_cast<double>(n) * std::clamp(x, 0.0, 1.0);
    const double k = std::floor(i);
    if (k < static_cast<double>(n - 1))
    {
        const auto at = static_cast<size_t>(k);
        const double low = shapeValues[at];
        return low + (static_cast<double>(shapeValues[at + 1]) - low) * (i - k);
    }
    return shapeValues[n - 1];
}

bool BufferFunctionShape::onPreload()
{
    // The texture starts with the current samples.
    refreshBuffer();
    graphics::GraphicsContext* context = getGraphicsContext();
    if (context != nullptr)
    {
        pixelBuffer = context->createFloat32Pixel1dBuffer({&shapeValues}, false);
        shapeSampler.setPixelBuffer(pixelBuffer.get(), true);
    }
    return true;
}

void BufferFunctionShape::onUnload()
{
    graphics::GraphicsContext* context = getGraphicsContext();
    if (graphics::Pixel1dBuffer* texture = shapeSampler.getPixelBuffer(); texture != nullptr && context != nullptr)
        context->releasePixel1dBuffer(texture);
    pixelBuffer = {};
}

qix::Object* BufferFunctionShapeClass::getVariable(qix::Object* instance, int index) const
{
    // The second of the three members declared here.
    const int samplingIndex = getNumVariables() - 2;
    if (index == samplingIndex && instance != nullptr)
    {
        auto* shape = dynamic_cast<BufferFunctionShape*>(instance);
        return shape != nullptr ? &shape->shapeSampler.samplingParameters : nullptr;
    }
    return DeclaredClass::getVariable(instance, index);
}
} // namespace kavel
