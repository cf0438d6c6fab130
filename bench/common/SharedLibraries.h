// The libraries every host of a benchmark program declares: the object
// library and, for hosts that need them, the graphics and SDK libraries. A
// program may hold several hosts, made in the order its benchmarks run: each
// library is declared once, whichever host comes first. Declared twice, its
// classes are registered twice and the conversions between them no longer
// hold: a pixel size, for one, then never reaches an ivec2 uniform, and a
// shader reads (0, 0) instead.
#pragma once

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

namespace benchlibraries
{
inline qix::TopLevelLibrary& declareObjectLibraryOnce()
{
    const qix::TopLevelLibrary* existing = qix::TopLevelLibrary::getInstanceIfExists();
    if (existing == nullptr || existing->findSubLibrary("Qix") == nullptr)
        qix::initializeCoreLibraries();
    return qix::TopLevelLibrary::getInstance();
}

inline qix::TopLevelLibrary& declareSdkLibrariesOnce()
{
    qix::TopLevelLibrary& top = declareObjectLibraryOnce();
    if (top.findSubLibrary("Graphics") == nullptr)
        top.addSubLibrary(graphics::createGraphicsLibrary());
    if (top.findSubLibrary("KavelSDK") == nullptr)
        top.addSubLibrary(kavel::createKavelSDKLibrary());
    return top;
}
} // namespace benchlibraries
