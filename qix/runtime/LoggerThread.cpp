#include <qix/runtime/LoggerThread.h>

#include <platform/CrashHandler.h>
#include <platform/PrivateFiles.h>

namespace qix
{
struct LoggerThread::OpenFile
{
    explicit OpenFile(const juce::String& path) : file(path.toStdString()) {}

    // Hands the batched pieces to the system; no forced write to the disk,
    // which would make every line wait for it.
    void flush()
    {
        file.write(buffer.data(), buffer.size());
        buffer.clear();
    }

    void write(const juce::String& text)
    {
        buffer.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (buffer.size() >= static_cast<size_t>(streamBufferSize))
            flush();
    }

    // Logs hold command lines and paths: only their owner may read them.
    platform::PrivateAppendFile file;
    std::string buffer;
};

LoggerThread::LoggerThread() : juce::Thread("Logger")
{
}

LoggerThread::~LoggerThread()
{
    if (isThreadRunning())
        stop(1000);
}

void LoggerThread::append(LogRequest request)
{
    {
        const juce::ScopedLock sl(queueLock);
        queue.push_back(std::move(request));
    }
    notify();
}

bool LoggerThread::stop(int timeOutMilliseconds)
{
    signalThreadShouldExit();
    notify();
    if (waitForThreadToExit(timeOutMilliseconds))
        return true;
    stopThread(0);
    return false;
}

std::vector<LogRequest> LoggerThread::takeQueue()
{
    std::vector<LogRequest> taken;
    const juce::ScopedLock sl(queueLock);
    taken.swap(queue);
    return taken;
}

void LoggerThread::run()
{
    const platform::ThreadCrashStack crashStack;
    while (!threadShouldExit())
    {
        const auto requests = takeQueue();
        for (const auto& r : requests)
            perform(r);
        // Woken by each append; the time-out only bounds a missed wake-up.
        if (requests.empty())
            wait(100);
    }
    // What was queued before the stop still belongs in the files, the
    // closing lines of the views above all.
    for (const auto& r : takeQueue())
        perform(r);
    closeAllFiles();
}

void LoggerThread::perform(const LogRequest& request)
{
    auto found = openFiles.find(request.file);
    if (found == openFiles.end())
    {
        std::unique_ptr<OpenFile> opened;
        if (juce::File::isAbsolutePath(request.file))
        {
            opened = std::make_unique<OpenFile>(request.file);
            if (!opened->file.isOpen())
                opened.reset();
        }
        found = openFiles.emplace(request.file, std::move(opened)).first;
    }
    OpenFile* file = found->second.get();
    if (file == nullptr)
        return;
    switch (request.kind)
    {
        case LogRequest::writeText: file->write(request.text); break;
        case LogRequest::flushFile: file->flush(); break;
        case LogRequest::closeFile:
            file->flush();
            openFiles.erase(found);
            break;
        default: break;
    }
}

void LoggerThread::closeAllFiles()
{
    for (auto& [path, file] : openFiles)
        if (file != nullptr)
            file->flush();
    openFiles.clear();
}

} // namespace qix
