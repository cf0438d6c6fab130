// The struct of one instance: a copy of a registered struct's specifier under
// the instance's own name and without base clause, whose members are the
// struct's member variables (inherited first) with interface types replaced
// by the bound instances, arrays of bound instances spread into numbered
// members, and members with fixed values left out.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/ShaderStruct.h>

#include <cstddef>

namespace kglsl
{

class StructRewriter : public Rewriter
{
public:
    // `shaderStruct` gives the specifier and the members (a merged copy when
    // the key carries custom code); the suffix of the new name is
    // `instanceNumber`, the entry count of the registered struct's cache, so
    // that an instance made from a merged copy is numbered beside the others.
    StructRewriter(ShaderStruct& shaderStruct, const InstanceKey& key, size_t instanceNumber)
        : shaderStruct(shaderStruct), key(key), instanceNumber(instanceNumber)
    {
    }

    void visitStructSpecifier(GLSLStructSpecifier* node) override;
    // Drops the list: member lists are rebuilt from the registered members.
    void visitDeclarationList(GLSLDeclarationList* node) override;

    ShaderStruct& shaderStruct;
    const InstanceKey& key;
    size_t instanceNumber;

private:
    std::unique_ptr<GLSLStructDeclarationList> instanceMembers();
};

} // namespace kglsl
