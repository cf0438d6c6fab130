#pragma once

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qix::testing
{
// What an execution context was told, message by message.
struct Recording
{
    std::vector<juce::String> errors;
    std::vector<juce::String> warnings;
    std::vector<juce::String> events; // "enter <name>", "leave", "error"
};

class RecordingView : public ExecutionContextView
{
public:
    explicit RecordingView(Recording& r) : recording(r) {}
    void enterScope(const juce::String& name) override { recording.events.push_back("enter " + name); }
    void leaveScope() override { recording.events.push_back("leave"); }
    void error(const juce::String& text) override
    {
        recording.errors.push_back(text);
        recording.events.push_back("error");
    }
    void warning(const juce::String& text) override { recording.warnings.push_back(text); }

private:
    Recording& recording;
};

class RecordingContext
{
public:
    RecordingContext() { context.addView(new RecordingView(recording)); }
    ExecutionContext context;
    Recording recording;
};

// Small builders so that trees in tables read at a glance.
inline StatePtr vd()
{
    return new State();
}
inline StatePtr in(int64_t v)
{
    return new State(v);
}
inline StatePtr re(double v)
{
    return new State(v);
}
inline StatePtr bo(bool v)
{
    return new State(v);
}
inline StatePtr st(const char* utf8)
{
    return new State(juce::String::fromUTF8(utf8));
}
inline StatePtr weak(uint64_t uid)
{
    return State::makeWeakPointer(uid);
}

inline const ClassExpression* expr(const char* text)
{
    return readClassExpression(text);
}

inline StatePtr cls(const char* text)
{
    return new State(expr(text));
}

inline StatePtr owned(StatePtr pointed)
{
    StatePtr s = new State();
    s->setOwnedPointer(std::move(pointed));
    return s;
}

inline StatePtr list(std::initializer_list<std::pair<const char*, StatePtr>> variables)
{
    StatePtr s = new State();
    s->setKind(State::Kind::Variables);
    for (auto& [name, state] : variables)
        s->addVariable(name, state);
    return s;
}

inline StatePtr buffer(const std::string& bytes)
{
    StatePtr s = new State();
    s->setBuffer(bytes.size(), bytes.data(), true);
    return s;
}

inline StatePtr tagged(StatePtr s, const char* classText, uint64_t uid = 0, int32_t version = 0)
{
    if (classText != nullptr)
        s->setClassExpression(expr(classText));
    s->setUid(uid);
    s->version = version;
    return s;
}

inline juce::String repeated(const char* piece, int count)
{
    return juce::String::repeatedString(juce::String::fromUTF8(piece), count);
}

// A text of code points, surrogates included (a juce::String holds them).
inline juce::String codePoints(std::initializer_list<juce::juce_wchar> points)
{
    juce::String text;
    for (const juce::juce_wchar c : points)
        text += c;
    return text;
}
} // namespace qix::testing
