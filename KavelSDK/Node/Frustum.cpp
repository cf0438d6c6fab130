#include <KavelSDK/Node/Frustum.h>

#include <KavelSDK/Node/InheritedDefaultClass.h>

namespace kavel
{
// --- ClippingDistanceInterval ----------------------------------------------------------------------

// An interval of metres: its four sides are those of "Interval(Meters)".
class ClippingDistanceInterval::ClippingDistanceIntervalClass : public qix::DeclaredClass<ClippingDistanceInterval>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Interval(Meters)"); }
};

qix::Class* ClippingDistanceInterval::createClippingDistanceIntervalClass()
{
    return new ClippingDistanceIntervalClass();
}

ClippingDistanceInterval::ClippingDistanceInterval() : Interval(qix::Meters::getStaticClass(), 0.5, 1.0, 0.0, 1.0)
{
    // The sides were made for "Interval(Meters)"; the interval is of this class.
    if (qix::Class* own = getStaticClass())
        setClass(own);
}

// --- PerspectiveFrustum ------------------------------------------------------------------------------

class PerspectiveFrustum::PerspectiveFrustumClass : public InheritedDefaultClass<PerspectiveFrustum>
{
public:
    PerspectiveFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=0.1, end=100.0}") {}
};

qix::Class* PerspectiveFrustum::createPerspectiveFrustumClass()
{
    return new PerspectiveFrustumClass();
}

PerspectiveFrustum::PerspectiveFrustum()
{
    clippingDistances.setBounds(0.1, 100.0);
}

// --- OrthographicFrustum -----------------------------------------------------------------------------

class OrthographicFrustum::OrthographicFrustumClass : public InheritedDefaultClass<OrthographicFrustum>
{
public:
    OrthographicFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=-100.0, end=100.0}") {}
};

qix::Class* OrthographicFrustum::createOrthographicFrustumClass()
{
    return new OrthographicFrustumClass();
}

OrthographicFrustum::OrthographicFrustum() : size(qix::PositiveMeters::getStaticClass(), 10.0, 10.0)
{
    clippingDistances.setBounds(-100.0, 100.0);
}
} // namespace kavel
