#pragma once

// An environment variable set to a value for as long as the object lives,
// then put back as it was.

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport
{
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* variableName, const std::string& value) : name(variableName)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* const name;
    std::optional<std::string> previous;
};
} // namespace testsupport
