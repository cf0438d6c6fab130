#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The kernel's calls into the layers above it. Declared here, so that the
// kernel never includes their headers; each is defined beside what it serves:
// the object spaces of the state layer (ObjectSpace.cpp), the pointers and
// converters of the containers layer (ObjectOwnedPointer.cpp, ObjectConverter.cpp).
namespace qix
{
class Class;
class Object;
class ObjectSpace;

namespace spaceCalls
{
juce::String getName(const ObjectSpace& space);
void registerObject(ObjectSpace& space, Object* object, uint64_t& uid);
void unregisterUid(ObjectSpace& space, uint64_t uid);
Object* createInstance(ObjectSpace& space, Class* classObject, Object* owner);
Object* findObject(const ObjectSpace& space, uint64_t uid);
void notifyObjectCreated(ObjectSpace& space, Object* object);
void notifyObjectChanged(ObjectSpace& space, Object* object);
void notifyObjectDestroyed(ObjectSpace& space, Object* object);
void notifyObjectDetached(ObjectSpace& space, Object* object);
void releaseHold(ObjectSpace& space, Object* object);
} // namespace spaceCalls

// Whether the object is an owned pointer (of any pointee class).
bool isOwnedPointer(const Object* object);
// Whether a converter of the process turns the source into an object of the class.
bool hasObjectConverter(const Object& source, const Class* requestedClass);
} // namespace qix
