#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// Gives an object of class T a placement in 3D. A new one owns a
// position-orientation-size placement; classes that start with another kind
// replace it in their constructors and declare their own default.
template <class T>
class Placed3dObject : public T
{
public:
    Placed3dObject() { placement.set(new PositionOrientationSize3dPlacement(), false); }

    qix::OwnedPointer<Placement3d> placement;

    Placement3d* getPlacement() const noexcept { return placement.get(); }
};

// The base of the annotated elements that stand somewhere in 3D.
class Placed3dElement : public Placed3dObject<AnnotatedElement>
{
public:
    using PlacementMember = qix::OwnedPointer<Placement3d> Placed3dElement::*;

    QIX_CLASS(Placed3dElement, AnnotatedElement, .abstract = true,
              .members = {{.name = "placement",
                           .member = static_cast<PlacementMember>(&Placed3dElement::placement),
                           .attributes = {{"default", "=> 'PositionOrientationSize3dPlacement void"}}}})
};

// The object itself or its nearest owner that is a placed element; none when neither is.
Placed3dElement* findPlaced3dElementAncestor(const qix::Object* object);
} // namespace kavel
