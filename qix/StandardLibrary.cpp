#include <qix/StandardLibrary.h>

#include <qix/EnumerationTypes.h>
#include <qix/MemorySize.h>
#include <qix/NativeFile.h>
#include <qix/PixelGeometry.h>
#include <qix/Rational.h>
#include <qix/Seed.h>

namespace qix
{
QixStandardLibrary::QixStandardLibrary()
{
    declareClass("MemorySize", new DeclaredClass<MemorySize>(
                                   {"Number", false, {{"minimum", "0"}, {"keepNameInFriendlyNames", "True"}}}));
    declareClass("BoundedMemorySize",
                 new DeclaredClass<BoundedMemorySize>(
                     {"MemorySize", false, {{"interpolationKey", "MemorySize"}, {"unit", "\"bytes\""}}}));
    declareClass("Rational", new DeclaredClass<Rational>({"Object",
                                                          false,
                                                          {},
                                                          {{"PositiveInteger", "p", &memberAccess<&Rational::p>},
                                                           {"StrictlyPositiveInteger", "q", &memberAccess<&Rational::q>}}}));
    declareClass("Seed", new DeclaredClass<Seed>(
                             {"Object",
                              false,
                              {},
                              {{"PositiveInteger", "value", &memberAccess<&Seed::value>},
                               {"Boolean", "incrementAtActivation", &memberAccess<&Seed::incrementAtActivation>}}}));
    declareClass("PixelPoint", new DeclaredClass<PixelPoint>({"Object",
                                                              false,
                                                              {},
                                                              {{"Integer", "x", &memberAccess<&PixelPoint::x>},
                                                               {"Integer", "y", &memberAccess<&PixelPoint::y>}}}));
    declareClass("PixelSize",
                 new DeclaredClass<PixelSize>({"Object",
                                               false,
                                               {},
                                               {{"PositiveInteger", "width", &memberAccess<&PixelSize::width>},
                                                {"PositiveInteger", "height", &memberAccess<&PixelSize::height>}}}));
    declareClass("PixelRectangle",
                 new DeclaredClass<PixelRectangle>({"Object",
                                                    false,
                                                    {},
                                                    {{"PixelPoint", "position", &memberAccess<&PixelRectangle::position>},
                                                     {"PixelSize", "size", &memberAccess<&PixelRectangle::size>}}}));
    declareClass("Justification", new DeclaredEnumerationClass<Justification>({{"centred", 0, {}},
                                                                               {"centredLeft", 1, {}},
                                                                               {"centredRight", 2, {}},
                                                                               {"topLeft", 3, {}},
                                                                               {"centredTop", 4, {}},
                                                                               {"topRight", 5, {}},
                                                                               {"bottomLeft", 6, {}},
                                                                               {"centredBottom", 7, {}},
                                                                               {"bottomRight", 8, {}}}));
    declareClass("FrameSidesLink", new DeclaredEnumerationClass<FrameSidesLink>({{"none", 0, {}},
                                                                                 {"leftRight", 1, {}},
                                                                                 {"topBottom", 2, {}},
                                                                                 {"leftRightAndTopBottom", 3, {}},
                                                                                 {"all", 4, {}}}));
    declareClass("NativeFile", new DeclaredClass<NativeFile>({"Object"}));
    declareClass("NativeDirectory", new DeclaredClass<NativeDirectory>({"NativeFile"}));
}

QixStandardLibrary::~QixStandardLibrary()
{
    // Reverse order of declaration, while the class objects can still be reached.
    removeEverything();
}

Library* createQixStandardLibrary()
{
    return new QixStandardLibrary();
}
} // namespace qix
