#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// --- SvgSplineGeometry -------------------------------------------------------------------------------------

SvgSplineGeometry::SvgSplineGeometry()
{
    content.setOwner(this);
}

void SvgSplineGeometry::buildPath(juce::Path& path)
{
    if (const SvgContent* shown = content.get())
        path = shown->path;
}

void SvgSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    JucePathSplineGeometry::variableChanged(variable, origin);
    if (variable == &importScaleFactor)
        invalidate();
}

// --- ReferencedSvgSplineNodeGenerator ----------------------------------------------------------------------

ReferencedSvgSplineNodeGenerator::ReferencedSvgSplineNodeGenerator()
{
    geometry.setOwner(this);
    // Edited through the generator, the geometry's members notify it as its
    // own do; it hands the changes to the geometry.
    const qix::Class* storage = qix::findClass("ParametricGeometry");
    for (int i = storage != nullptr ? storage->getNumVariables() : 0; i < geometry.getNumVariables(); ++i)
        if (qix::Object* member = geometry.getVariable(i))
            member->setOwner(this);
}

ReferencedSvgSplineNodeGenerator::~ReferencedSvgSplineNodeGenerator()
{
    getPlacementTransform().geometry.set(nullptr, false);
}

Geometry* ReferencedSvgSplineNodeGenerator::createGeometry(GraphicsRenderer& /*renderer*/)
{
    return &geometry;
}

void ReferencedSvgSplineNodeGenerator::onContentChanged()
{
    SvgContent* loaded = loadedContent.get();
    geometry.content.set(loaded, true);
    geometry.setPathDirty();
    if (loaded == nullptr || !isLoaded())
        return;
    if (graphics::GraphicsContext* context = getGraphicsContext())
        geometry.isValid(*context);
}

void ReferencedSvgSplineNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable != nullptr && variable->getOwner() == this && geometry.getVariableIndex(variable) >= 0)
        geometry.variableChanged(variable, origin);
    SvgFileLoaderElement::variableChanged(variable, origin);
}

// --- ReferencedSvgSplineNodeGeneratorClass -----------------------------------------------------------------

void ReferencedSvgSplineNodeGeneratorClass::declareVariables(qix::ExecutionContext& context)
{
    qix::DeclaredClass<ReferencedSvgSplineNodeGenerator>::declareVariables(context);
    copiedStart = getNumVariables();
    // The geometry's class may be declared after this one in the module.
    if (qix::Class* geometryClass = resolveClassExpression("SvgSplineGeometry"))
        geometryClass->initialize();
    if (qix::Class* storage = qix::findClass("ParametricGeometry"))
    {
        storage->initialize();
        skipped = storage->getNumVariables();
    }
    copyVariableDeclarations("SvgSplineGeometry", skipped, -1);
}

qix::Object* ReferencedSvgSplineNodeGeneratorClass::getVariable(qix::Object* instance, int index) const
{
    const auto& own = ReferencedSvgSplineNodeGenerator::getClassDeclaration().members;
    const int ownStart = copiedStart - static_cast<int>(own.size());
    if (index < ownStart)
        return qix::Class::getVariable(instance, index);
    if (instance == nullptr || index >= getNumVariables())
        return nullptr;
    auto* generator = static_cast<ReferencedSvgSplineNodeGenerator*>(instance);
    if (index < copiedStart)
        return own[static_cast<size_t>(index - ownStart)].member.get(*generator);
    return generator->getSplineGeometry().getVariable(index - copiedStart + skipped);
}

bool ReferencedSvgSplineNodeGeneratorClass::isVariableAtFixedPlace(int index) const
{
    const auto& own = ReferencedSvgSplineNodeGenerator::getClassDeclaration().members;
    const int ownStart = copiedStart - static_cast<int>(own.size());
    if (index < ownStart)
    {
        const qix::Class* base = getBaseClassIfKnown();
        return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
    }
    return index < copiedStart && own[static_cast<size_t>(index - ownStart)].member.isSet();
}

// --- FileToReferencedSvgSplineNodeGenerator ----------------------------------------------------------------

bool FileToReferencedSvgSplineNodeGenerator::convertTyped(
    qix::ExecutionContext& /*context*/, const SvgFile& source,
    qix::OwnedPointer<ReferencedSvgSplineNodeGenerator>& target) const
{
    auto* generator = new ReferencedSvgSplineNodeGenerator();
    target.set(generator, true);
    generator->file.setFile(const_cast<SvgFile*>(&source));
    return true;
}
} // namespace kavel
