#pragma once

namespace qix
{
class Class;
class Object;
} // namespace qix

namespace graphics
{
// An object that a shader chain can take in place of a shader object: it
// names the shader object that stands for it, and the class to fall back
// to when it has none.
class ConvertibleToShader
{
public:
    virtual ~ConvertibleToShader() = default;

    virtual qix::Object* getShaderObject() = 0;
    virtual qix::Class* getDefaultClass() const = 0;
};
} // namespace graphics
