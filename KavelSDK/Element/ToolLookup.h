#pragma once

#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedVector.h>

#include <vector>

namespace kavel
{
// Finding, collecting and creating the tools of an element. The walk starts
// at the annotated element at or above the object and, unless `localOnly`,
// climbs through the annotated elements above it up to the content root.
// With `enabledOnly`, a tool whose `editable` is "inactive" or a bank whose
// edition mode is off does not count.

// The first tool of the class (or a class derived from it) on the walk.
Tool* findTool(const qix::Object* object, const qix::Class* toolClass, bool localOnly, bool enabledOnly);
// Every such tool, in the order of the walk.
std::vector<Tool*> collectTools(const qix::Object* object, const qix::Class* toolClass, bool localOnly,
                                bool enabledOnly);
// Where a new tool goes: the start element's tools with `localOnly`; else the
// content root's with `atContentRoot`, or the nearest composition, group, 3D
// group, scene or document top element's. A content element, when the
// element has one, takes the tool instead.
qix::OwnedVector<Tool>* findToolsVector(const qix::Object* object, bool localOnly, bool atContentRoot);
// A new tool of the class appended where it goes, in a transaction
// "Create <friendly name of the class>"; none when it goes nowhere.
Tool* createTool(const qix::Object* object, qix::Class* toolClass, bool localOnly);
Tool* findOrCreateTool(const qix::Object* object, qix::Class* toolClass, bool localOnly, bool enabledOnly);
} // namespace kavel
