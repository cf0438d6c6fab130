#pragma once

namespace qix
{
class Class;
class Object;

// Owns one embedded, not reference-counted object whose class is chosen at
// run time.
class VariableHolder
{
public:
    explicit VariableHolder(Object* object = nullptr);
    ~VariableHolder();
    VariableHolder(const VariableHolder&) = delete;
    VariableHolder& operator=(const VariableHolder&) = delete;

    void set(Object* object, Object* owner);
    void createIfEmpty(Class* classObject, Object* owner);
    Object* get() const noexcept { return held; }

private:
    Object* held = nullptr;
};
} // namespace qix
