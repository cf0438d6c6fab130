// The headers nearly every test unit of the SDK's, the plug-ins' and the
// player's programs includes, precompiled once for all of those programs in
// the first sanitizer build (tests/CMakeLists.txt). Every unit still includes
// what it uses itself: the second build compiles and checks each test file
// without this header.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// JUCE's image data steps from row to row through an unsigned cast of the row
// stride, which wraps the pointer around and back for an image whose rows run
// bottom-up; tools/sanitizer-ignorelist.txt leaves that check out of JUCE's
// code in our units. The code compiled from this header in its precompiled
// form does not see that list, so the header says it of JUCE's functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>
#include <qix/core/View.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/Vector.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/KavelSDKLibrary.h>
