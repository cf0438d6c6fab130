// The libraries every host of a benchmark program declares: the object
// library and, for hosts that need them, the graphics and SDK libraries and
// the plug-ins' libraries. A program may hold several hosts, made in the order
// its benchmarks run: each library is declared once, whichever host comes
// first. Declared twice, its classes are registered twice and the conversions
// between them no longer hold: a pixel size, for one, then never reaches an
// ivec2 uniform, and a shader reads (0, 0) instead.
//
// Hosts made once for the program (static) declare through the functions
// below and keep their libraries to the end. A benchmark's own world, made and
// ended with each run, declares through `ScopedLibraries`: it takes what a
// longer-lived host declared as it is and removes, at its end, only what it
// added itself.
#pragma once

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace benchlibraries
{
inline bool isObjectLibraryDeclared()
{
    const qix::TopLevelLibrary* existing = qix::TopLevelLibrary::getInstanceIfExists();
    return existing != nullptr && existing->findSubLibrary("Qix") != nullptr;
}

inline qix::TopLevelLibrary& declareObjectLibraryOnce()
{
    if (!isObjectLibraryDeclared())
        qix::initializeCoreLibraries();
    return qix::TopLevelLibrary::getInstance();
}

// Adds, after the object library, the top-level library of that name that
// `make` returns, unless the program has it already.
template <class Make>
qix::TopLevelLibrary& declareTopLibraryOnce(const juce::String& name, Make&& make)
{
    qix::TopLevelLibrary& top = declareObjectLibraryOnce();
    if (top.findSubLibrary(name) == nullptr)
        top.addSubLibrary(std::forward<Make>(make)());
    return top;
}

inline qix::TopLevelLibrary& declareSdkLibrariesOnce()
{
    declareTopLibraryOnce("Graphics", graphics::createGraphicsLibrary);
    return declareTopLibraryOnce("KavelSDK", kavel::createKavelSDKLibrary);
}

// Adds the library `make` returns to `owner` unless the program has declared
// it already, under this host or another: it is known by one of its classes,
// since libraries of different modules share names ("Node" is both the SDK's
// and the node plug-in's). Returns the library added, or none.
template <class Make>
qix::Library* addLibraryOnce(qix::Library& owner, const char* oneOfItsClasses, Make&& make)
{
    if (qix::findClass(oneOfItsClasses) != nullptr)
        return nullptr;
    qix::Library* library = std::forward<Make>(make)();
    owner.addSubLibrary(library);
    return library;
}

// The libraries of one benchmark's world, for the world's time.
class ScopedLibraries
{
public:
    ScopedLibraries() : ownsObjectLibrary(!isObjectLibraryDeclared()) { declareObjectLibraryOnce(); }

    ~ScopedLibraries()
    {
        qix::TopLevelLibrary& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            top.removeSubLibrary(*it);
        if (ownsObjectLibrary)
            qix::shutdownCoreLibraries();
    }

    ScopedLibraries(const ScopedLibraries&) = delete;
    ScopedLibraries& operator=(const ScopedLibraries&) = delete;

    // Adds a library at the top unless one of its classes is declared already.
    template <class Make>
    qix::Library* add(const char* oneOfItsClasses, Make&& make)
    {
        qix::Library* library =
            addLibraryOnce(qix::TopLevelLibrary::getInstance(), oneOfItsClasses, std::forward<Make>(make));
        if (library != nullptr)
            added.push_back(library);
        return library;
    }

private:
    bool ownsObjectLibrary;
    std::vector<qix::Library*> added;
};
} // namespace benchlibraries
