#pragma once

#include <KavelSDK/Type/Task.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/StringVector.h>
#include <qix/core/ClassRegistry.h>

namespace kavel
{
// The base of tasks that would run an outside program. Nothing in this
// program runs one: the class is declared so that documents naming it load.
// A runner, if one is ever added, starts its program from an argument list,
// never through a shell.
class ExternalProcessTask : public Task
{
    QIX_CLASS(ExternalProcessTask, Task, .abstract = true)
};

// The files and arguments of an FFmpeg run, kept as documents give them;
// nothing in this program reads them.
class FFMpegParameters : public qix::Object
{
public:
    qix::NativeFile inputFile;
    qix::NativeFile outputFile;
    qix::StringVector arguments;

    QIX_CLASS(FFMpegParameters, Object,
              .members = {{QIX_MEMBER(inputFile)}, {QIX_MEMBER(outputFile)}, {QIX_MEMBER(arguments)}})
};
} // namespace kavel
