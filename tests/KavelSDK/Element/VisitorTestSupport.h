#pragma once

// Elements that select any visit operation, holding children under every
// member name the default traversals look for, and a visitor that writes
// down each operation it runs.

#include "KavelSDK/Element/ElementTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Project/Project.h>

#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/StringObject.h>

#include <iterator>
#include <vector>

// Every operation that takes an Element, in the interface's order.
#define VISITTEST_ELEMENT_OPERATIONS(X)                                                                                \
    X(visitElement)                                                                                                    \
    X(visitSetup)                                                                                                      \
    X(visitContentMap)                                                                                                 \
    X(visitVideoRasterizer)                                                                                            \
    X(visitSharedElement)                                                                                              \
    X(visitCue)                                                                                                        \
    X(visitAnimation)                                                                                                  \
    X(visitStageElement)                                                                                               \
    X(visitStageNode)                                                                                                  \
    X(visitMappingStageElement)                                                                                        \
    X(visitVideoProjector)                                                                                             \
    X(visitSurface)                                                                                                    \
    X(visitLedScreen)                                                                                                  \
    X(visitRenderable)                                                                                                 \
    X(visitLight)                                                                                                      \
    X(visitGroupRenderable)                                                                                            \
    X(visitGroup3d)                                                                                                    \
    X(visitScene)                                                                                                      \
    X(visitDirectionalMapGenerator)                                                                                    \
    X(visitField)                                                                                                      \
    X(visitCamera)                                                                                                     \
    X(visitNode)                                                                                                       \
    X(visitSurfaceComponent)                                                                                           \
    X(visitNodeUser)                                                                                                   \
    X(visitVertexMask)                                                                                                 \
    X(visitNodeModifier)                                                                                               \
    X(visitNodeGenerator)                                                                                              \
    X(visitLayer)                                                                                                      \
    X(visitLayerRenderer)                                                                                              \
    X(visitSingleLayerRenderer)                                                                                        \
    X(visitMask)                                                                                                       \
    X(visitLayerModifier)                                                                                              \
    X(visitLayerGenerator)                                                                                             \
    X(visitCompo)

namespace visittest
{
#define VISITTEST_OPERATION_NAME(op) #op,
inline const char* const elementOperationNames[] = {VISITTEST_ELEMENT_OPERATIONS(VISITTEST_OPERATION_NAME)};
#undef VISITTEST_OPERATION_NAME

// Runs the visitor's operation of the given index on the element.
inline void selectOperation(int operation, kavel::ElementVisitor& visitor, kavel::Element& element)
{
    int index = 0;
#define VISITTEST_SELECT(op)                                                                                           \
    if (operation == index++)                                                                                          \
    {                                                                                                                  \
        visitor.op(element);                                                                                           \
        return;                                                                                                        \
    }
    VISITTEST_ELEMENT_OPERATIONS(VISITTEST_SELECT)
#undef VISITTEST_SELECT
}

constexpr int numElementOperations = static_cast<int>(std::size(elementOperationNames));

inline int operationIndex(const juce::String& name)
{
    for (int i = 0; i < numElementOperations; ++i)
        if (name == elementOperationNames[i])
            return i;
    return -1;
}

// An annotated element without children of its own that selects the
// operation it is told to.
class VisitTestLeaf : public kavel::AnnotatedElement
{
public:
    int operation = 0;

    void accept(kavel::ElementVisitor& visitor) override { selectOperation(operation, visitor, *this); }

    QIX_CLASS(VisitTestLeaf, AnnotatedElement)
};

// Dynamic variables declaring one variable "held": an owned pointer to an
// element, the form in which a variable holds an element.
class VisitTestVariables : public qix::DynamicVariableVector
{
public:
    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        qix::OwnedPointer<kavel::Element> empty;
        declarator.declare("held", &empty, nullptr, {}, qix::DynamicVariable::getStaticClass());
    }

    QIX_CLASS(VisitTestVariables, DynamicVariableVector)
};

// A category class chosen at run time, with a child under each member name
// that some default traversal looks for, and one plain value and one map
// and one set of dynamic variables whose children the traversals treat apart.
class VisitTestElement : public kavel::AnnotatedElement
{
public:
    int operation = 0;

    qix::Integer number;
    qix::OwnedVector<kavel::Element> contentMaps;
    VisitTestLeaf stage;
    qix::OwnedVector<kavel::Element> compos;
    qix::OwnedVector<kavel::Element> parameters;
    qix::OwnedVector<kavel::Element> virtualScreens;
    VisitTestLeaf processor;
    qix::OwnedPointer<kavel::Element> rootArea;
    qix::OwnedVector<kavel::Element> modifiers;
    qix::OwnedPointer<kavel::Element> content;
    qix::OwnedVector<kavel::Element> elements;
    qix::OwnedPointer<kavel::Element> geometry;
    qix::OwnedPointer<kavel::Element> renderer;
    qix::OwnedVector<kavel::Element> calibrationElements;
    qix::OwnedPointer<kavel::Placement3d> placement;
    qix::OwnedVector<kavel::Element> fields;
    qix::OwnedVector<kavel::Element> cameras;
    qix::OwnedVector<kavel::Element> renderables;
    qix::OwnedPointer<kavel::Element> mainAnimation;
    qix::OwnedPointer<kavel::Element> generator;
    qix::OwnedVector<kavel::Element> users;
    qix::OwnedPointer<kavel::Element> baker;
    qix::OwnedPointer<kavel::Element> currentCamera;
    elementtest::TestPlainValue plain;
    qix::Map<qix::StringObject, kavel::Element> table;
    VisitTestVariables variables;

    void accept(kavel::ElementVisitor& visitor) override { selectOperation(operation, visitor, *this); }

    QIX_CLASS(VisitTestElement, AnnotatedElement,
              .members = {{QIX_MEMBER(number)},        {QIX_MEMBER(contentMaps)},
                          {QIX_MEMBER(stage)},         {QIX_MEMBER(compos)},
                          {QIX_MEMBER(parameters)},    {QIX_MEMBER(virtualScreens)},
                          {QIX_MEMBER(processor)},     {QIX_MEMBER(rootArea)},
                          {QIX_MEMBER(modifiers)},     {QIX_MEMBER(content)},
                          {QIX_MEMBER(elements)},      {QIX_MEMBER(geometry)},
                          {QIX_MEMBER(renderer)},      {QIX_MEMBER(calibrationElements)},
                          {QIX_MEMBER(placement)},     {QIX_MEMBER(fields)},
                          {QIX_MEMBER(cameras)},       {QIX_MEMBER(renderables)},
                          {QIX_MEMBER(mainAnimation)}, {QIX_MEMBER(generator)},
                          {QIX_MEMBER(users)},         {QIX_MEMBER(baker)},
                          {QIX_MEMBER(currentCamera)}, {QIX_MEMBER(plain)},
                          {QIX_MEMBER(table)},         {QIX_MEMBER(variables)}})
};

// A class derived from a category class that selects nothing of its own.
class VisitTestDerivedElement : public VisitTestElement
{
public:
    QIX_CLASS(VisitTestDerivedElement, VisitTestElement)
};

// A project of the tests' own, with the two embedded elements its traversal
// enters: its master scene and its setup.
class VisitTestProject : public kavel::Project
{
public:
    QIX_CLASS(VisitTestProject, Project)
};

class VisitTestLibrary : public qix::Library
{
public:
    VisitTestLibrary()
    {
        declare<VisitTestLeaf>();
        declare<VisitTestVariables>();
        declare<VisitTestElement>();
        declare<VisitTestDerivedElement>();
        declare<VisitTestProject>();
    }
    juce::String getName() const override { return "VisitTest"; }
};

// Writes "operation label" for each operation run, then runs the base's.
template <class Base>
class RecordingVisitor : public Base
{
public:
    std::vector<juce::String> visits;
    bool inactiveToo = false;

    bool visitsInactiveElements() const override { return inactiveToo; }

#define VISITTEST_RECORD(op)                                                                                           \
    void op(kavel::Element& element) override                                                                          \
    {                                                                                                                  \
        visits.push_back(juce::String(#op) + " " + element.label.getValue());                                          \
        Base::op(element);                                                                                             \
    }
    VISITTEST_ELEMENT_OPERATIONS(VISITTEST_RECORD)
#undef VISITTEST_RECORD

    void visitProject(kavel::Project& project) override
    {
        visits.push_back("visitProject " + project.label.getValue());
        Base::visitProject(project);
    }

    // The labels reached, in order, each once per visit.
    std::vector<juce::String> labels() const
    {
        std::vector<juce::String> result;
        for (const auto& v : visits)
            result.push_back(v.fromFirstOccurrenceOf(" ", false, false));
        return result;
    }
};

inline VisitTestLeaf* makeVisitLeaf(const juce::String& label, int operation = 0)
{
    auto* leaf = new VisitTestLeaf();
    leaf->label.setValue(label, false);
    leaf->operation = operation;
    return leaf;
}
} // namespace visittest
