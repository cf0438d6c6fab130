// The program manager's programs of the shader dialect: its shader library,
// the signatures of shader chains and the programs generated from them.
#include <graphics/ConvertibleToShader.h>
#include <graphics/CustomShaderInterface.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLProgramManager.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/KglslProgramInstance.h>
#include <graphics/KnownTypeCast.h>
#include <graphics/KglslShader.h>
#include <graphics/PreparedUniformBlock.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/TransformFeedback.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/core/CachedCast.h>
#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/containers/Buffer.h>
#include <qix/core/Library.h>
#include <qix/state/DynamicVariable.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <algorithm>
#include <typeinfo>

namespace graphics
{
namespace
{
// The generated names of what the last vertex-processing stage writes for
// each entry of the capture's buffer array: a vertex stage without geometry
// stage and a geometry stage both name their outputs "var_" + field.
juce::StringArray capturedOutputNames(const TransformFeedback* feedback)
{
    juce::StringArray names;
    const qix::BufferArray* arrays = feedback != nullptr ? feedback->bufferArray.get() : nullptr;
    if (arrays == nullptr)
        return names;
    for (int i = 0; i < arrays->size(); ++i)
        if (const qix::BufferWithLayout* entry = (*arrays)[i])
            names.add("var_" + entry->layout.getName());
    return names;
}

} // namespace

void GLProgramManager::initializeGlsl(qix::ExecutionContext& context)
{
    const qix::ExecutionContextScope scope(context, "Initialize glsl");
    buildShaderLibrary(context);
}

void GLProgramManager::buildShaderLibrary(qix::ExecutionContext& context)
{
    releaseGlsl();
    shaderLibrary = std::make_unique<kglsl::ShaderLibrary>(context);
    registerShaderSources(*shaderLibrary, qix::TopLevelLibrary::getInstance());
    // Without a common unit (no class gives one) every unit compiles on its own.
    const std::string common =
        shaderInterface.commonSourceName.isNotEmpty() ? shaderInterface.commonSourceName.toStdString() : "Common.kglsl";
    if (shaderLibrary->units.count(common) != 0)
        shaderLibrary->loadCommonUnit(common);
}

void GLProgramManager::releaseGlsl()
{
    boundKglslProgram = nullptr;
    chainCache.clear();
    chainClassPlans.clear();
    recentChainClassPlans = {};
    nextRecentChainClassPlan = 0;
    blockChoicePlans.clear();
    lastBlockChoiceClass = nullptr;
    lastBlockChoicePlan = nullptr;
    kglslPrograms.clear();
    shaderLibrary.reset();
}

bool GLProgramManager::inlinesChoices() const
{
    // Inlined choices make programs some AMD drivers fail to link.
    return !amdGpu && (configuration == nullptr || configuration->inlineShaderChoices.getValue());
}

std::unique_ptr<kglsl::ProgramSignature> GLProgramManager::createProgramSignature(qix::Object* shaderObject,
                                                                                  int32_t stage, bool withGeometryStage,
                                                                                  qix::Object* uniformBlock)
{
    if (shaderLibrary == nullptr || shaderObject == nullptr)
        return {};
    CreateSignatureShaderChainVisitor visitor(*shaderLibrary, inlinesChoices());
    if (!visitor.visit(*shaderObject))
        return {};
    kglsl::ShaderStruct* globals = nullptr;
    if (uniformBlock != nullptr && uniformBlock->getClass() != nullptr)
    {
        globals = getShaderClassStruct(*shaderLibrary, *uniformBlock->getClass());
        if (globals == nullptr)
            return {};
    }
    const bool folding = configuration == nullptr || configuration->shaderConstantFolding.getValue();
    auto signature = std::make_unique<kglsl::ProgramSignature>(
        visitor.takeRoot(), stage == kglsl::VertexStage && withGeometryStage, globals, folding);
    if (const BlockChoicePlan* plan = findBlockChoicePlan(uniformBlock))
    {
        const uint64_t values = blockChoicesOf(uniformBlock);
        for (size_t i = 0; i < plan->booleans.size(); ++i)
            signature->fixedGlobals.emplace_back(plan->booleans[i].second, ((values >> i) & 1u) != 0);
    }
    return signature;
}

const GLProgramManager::BlockChoicePlan* GLProgramManager::findBlockChoicePlan(const qix::Object* uniformBlock)
{
    const qix::Class* blockClass = uniformBlock != nullptr ? uniformBlock->getClass() : nullptr;
    if (blockClass == nullptr || shaderLibrary == nullptr || !inlinesChoices())
        return nullptr;
    if (blockClass == lastBlockChoiceClass)
        return lastBlockChoicePlan;
    if (const auto known = blockChoicePlans.find(blockClass); known != blockChoicePlans.end())
    {
        lastBlockChoiceClass = blockClass;
        lastBlockChoicePlan = &known->second;
        return lastBlockChoicePlan;
    }
    const kglsl::ShaderStruct* globals = getShaderClassStruct(*shaderLibrary, *blockClass);
    if (globals == nullptr)
        return nullptr;
    BlockChoicePlan plan;
    for (int i = 0; i < blockClass->getNumVariables() && plan.booleans.size() < 64; ++i)
    {
        const qix::VariableSignature* declaration = blockClass->getVariableDeclaration(i);
        if (declaration == nullptr || dynamic_cast<const qix::Boolean*>(uniformBlock->getVariable(i)) == nullptr)
            continue;
        const std::string field = ShaderChainVisitor::fieldNameOf(*globals, declaration->name);
        const int32_t index = field.empty() ? -1 : globals->members.findVariable(field);
        if (index < 0)
            continue;
        const auto& [type, variable] = globals->members.variables[static_cast<size_t>(index)];
        if (type == nullptr || type->isArray || variable == nullptr || variable->isArray
            || globals->members.getVariableTypeName(index) != "bool")
            continue;
        plan.booleans.emplace_back(i, field);
    }
    lastBlockChoiceClass = blockClass;
    lastBlockChoicePlan = &blockChoicePlans.emplace(blockClass, std::move(plan)).first->second;
    return lastBlockChoicePlan;
}

uint64_t GLProgramManager::blockChoicesOf(const qix::Object* uniformBlock)
{
    const BlockChoicePlan* plan = findBlockChoicePlan(uniformBlock);
    if (plan == nullptr)
        return 0;
    uint64_t values = 0;
    for (size_t i = 0; i < plan->booleans.size(); ++i)
        if (const auto* flag = castWithKnownType<const qix::Boolean>(uniformBlock->getVariable(plan->booleans[i].first),
                                                                     &typeid(qix::Boolean));
            flag != nullptr && flag->getValue())
            values |= uint64_t{1} << i;
    return values;
}

std::unique_ptr<KglslProgramInstance> GLProgramManager::buildKglslProgram(GLFunctions& gl,
                                                                          const StageSignatures& signatures,
                                                                          const juce::StringArray& feedbackVaryings,
                                                                          const juce::String& secondSourceOutput,
                                                                          qix::ExecutionContext& context)
{
    GLSLProgramSource source;
    source.feedbackVaryings = feedbackVaryings;
    source.secondSourceOutput = secondSourceOutput;
    juce::String* texts[3] = {&source.vertex, &source.geometry, &source.fragment};
    std::array<const kglsl::ProgramSignature*, 3> stageSignatures{};
    for (size_t stage = 0; stage < stageSignatures.size(); ++stage)
        stageSignatures[stage] = signatures[stage].get();
    std::array<std::string, 3> generated;
    if (!shaderLibrary->generateProgramStages(stageSignatures, generated))
    {
        shaderLibrary->error("Error in shader code generation");
        return {};
    }
    for (size_t stage = 0; stage < generated.size(); ++stage)
        if (stageSignatures[stage] != nullptr)
            *texts[stage] = juce::String::fromUTF8(generated[stage].c_str());
    if (stageSignatures[kglsl::VertexStage] != nullptr)
        source.name = juce::String::fromUTF8(stageSignatures[kglsl::VertexStage]->toString().c_str());
    GLProgramPtr program = getProgram(source, context);
    if (program == nullptr)
        return {};
    return std::make_unique<KglslProgramInstance>(std::move(program), gl);
}

KglslProgramInstance* GLProgramManager::findKglslProgram(GLFunctions& gl, qix::Object* const (&stageObjects)[3],
                                                         qix::Object* uniformBlock,
                                                         const juce::StringArray& feedbackVaryings,
                                                         const juce::String& secondSourceOutput,
                                                         qix::ExecutionContext& context)
{
    // The signatures name the program; the walk that makes them reports
    // nothing for a chain that walked before.
    std::string key;
    StageSignatures signatures;
    for (int32_t stage = kglsl::VertexStage; stage <= kglsl::FragmentStage; ++stage)
    {
        key += std::to_string(stage) + ":";
        if (stageObjects[stage] == nullptr)
            continue;
        auto& signature = signatures[static_cast<size_t>(stage)];
        signature = createProgramSignature(stageObjects[stage], stage, stageObjects[1] != nullptr, uniformBlock);
        if (signature == nullptr)
        {
            context.error("Could not create shader signature");
            return nullptr;
        }
        key += signature->toString() + "\n";
        // Folding changes the generated code without showing in the text.
        if (!signature->constantFolding)
            key += "unfolded\n";
        if (signature->globals != nullptr)
            key += "globals " + signature->globals->name + "\n";
        for (const auto& [field, value] : signature->fixedGlobals)
            key += "fixed " + field + (value ? " true\n" : " false\n");
    }
    if (!feedbackVaryings.isEmpty())
        key += "capture " + feedbackVaryings.joinIntoString(",").toStdString() + "\n";
    if (secondSourceOutput.isNotEmpty())
        key += "second source " + secondSourceOutput.toStdString() + "\n";

    auto found = kglslPrograms.find(key);
    if (found == kglslPrograms.end())
        found =
            kglslPrograms.emplace(key, buildKglslProgram(gl, signatures, feedbackVaryings, secondSourceOutput, context))
                .first;
    return found->second.get();
}

const GLProgramManager::ChainClassPlan* GLProgramManager::findChainClassPlan(const qix::Class* shaderClass, bool learn)
{
    if (shaderClass != nullptr)
        for (const auto& [recentClass, recentPlan] : recentChainClassPlans)
            if (recentClass == shaderClass)
                return recentPlan;
    const auto remember = [this](const qix::Class* planClass, const ChainClassPlan* plan) {
        if (planClass != nullptr)
        {
            recentChainClassPlans[nextRecentChainClassPlan] = {planClass, plan};
            nextRecentChainClassPlan = (nextRecentChainClassPlan + 1) % recentChainClassPlans.size();
        }
        return plan;
    };
    if (const auto known = chainClassPlans.find(shaderClass); known != chainClassPlans.end())
        return remember(shaderClass, &known->second);
    if (!learn)
        return nullptr;
    ChainClassPlan plan;
    plan.shader = isShaderClass(shaderClass);
    if (plan.shader)
    {
        kglsl::ShaderStruct* shaderStruct = getShaderClassStruct(*shaderLibrary, *shaderClass);
        if (shaderStruct == nullptr)
            return nullptr;
        for (int i = 0; i < shaderClass->getNumVariables(); ++i)
        {
            const qix::VariableSignature* declaration = shaderClass->getVariableDeclaration(i);
            if (declaration == nullptr || ShaderChainVisitor::fieldNameOf(*shaderStruct, declaration->name).empty())
                continue;
            plan.fieldMembers.push_back(i);
            plan.dynamicMembers.push_back(declaration->attributes.getBoolean("dynamic", false));
            plan.lengthMembers.push_back(!getInlinedLengthField(*declaration, *shaderStruct).empty());
        }
        plan.memberRecords.resize(plan.fieldMembers.size());
    }
    return remember(shaderClass, &chainClassPlans.emplace(shaderClass, std::move(plan)).first->second);
}

bool GLProgramManager::fingerprintChain(qix::Object& object, bool learn, std::vector<uintptr_t>& fingerprint)
{
    const ChainClassPlan* plan = findChainClassPlan(object.getClass(), learn);
    if (plan == nullptr || !plan->shader
        || std::find(fingerprintPath.begin(), fingerprintPath.end(), &object) != fingerprintPath.end())
        return false;
    fingerprintPath.push_back(&object);
    const bool inlined = inlinesChoices();
    // Tags keep members of different kinds from giving the same numbers.
    enum : uintptr_t
    {
        noMember = 1,
        pointerMember,
        listMember,
        booleanMember,
        integerMember,
        enumerationMember,
        lengthMember,
        otherMember,
        objectEnd
    };
    auto* const objectClass = object.getClass();
    fingerprint.push_back(reinterpret_cast<uintptr_t>(objectClass));
    // A pointed or listed object: its address, then its own chain when it is
    // a shader object.
    auto visitHeld = [&](qix::Object* held) {
        fingerprint.push_back(reinterpret_cast<uintptr_t>(held));
        if (held == nullptr || held->getClass() == nullptr)
            return true;
        const ChainClassPlan* heldPlan = findChainClassPlan(held->getClass(), learn);
        if (heldPlan == nullptr)
            return false;
        return !heldPlan->shader || fingerprintChain(*held, learn, fingerprint);
    };
    using MemberKind = ChainClassPlan::MemberKind;
    for (size_t k = 0; k < plan->fieldMembers.size(); ++k)
    {
        qix::Object* member = object.getVariable(plan->fieldMembers[k]);
        if (member == nullptr)
        {
            fingerprint.push_back(noMember);
            continue;
        }
        // The kind learnt for this member class, or learnt now; the cast to
        // it is still made (and a member that is not of it is looked at
        // again), only the casts bound to fail are saved.
        const qix::Class* memberClass = member->getClass();
        ChainClassPlan::MemberRecord* record = k < plan->memberRecords.size() ? &plan->memberRecords[k] : nullptr;
        MemberKind kind = MemberKind::unknown;
        const std::type_info* knownType = nullptr;
        if (record != nullptr && memberClass != nullptr && record->memberClass == memberClass)
        {
            kind = record->kind;
            knownType = record->type;
        }
        qix::ObjectOwnedPointer* owned = nullptr;
        qix::ObjectWeakPointer* weak = nullptr;
        qix::ObjectOwnedVector* vector = nullptr;
        qix::ObjectSelection* selection = nullptr;
        qix::Boolean* boolean = nullptr;
        qix::Integer* integer = nullptr;
        qix::Enumeration* enumeration = nullptr;
        switch (kind)
        {
            case MemberKind::ownedPointer: owned = castWithKnownType<qix::ObjectOwnedPointer>(member, knownType); break;
            case MemberKind::weakPointer: weak = castWithKnownType<qix::ObjectWeakPointer>(member, knownType); break;
            case MemberKind::ownedVector: vector = castWithKnownType<qix::ObjectOwnedVector>(member, knownType); break;
            case MemberKind::selection: selection = castWithKnownType<qix::ObjectSelection>(member, knownType); break;
            case MemberKind::boolean: boolean = castWithKnownType<qix::Boolean>(member, knownType); break;
            case MemberKind::integer: integer = castWithKnownType<qix::Integer>(member, knownType); break;
            case MemberKind::enumeration: enumeration = castWithKnownType<qix::Enumeration>(member, knownType); break;
            case MemberKind::other: break;
            case MemberKind::unknown: break;
        }
        const bool known = kind == MemberKind::other || owned != nullptr || weak != nullptr || vector != nullptr
                           || selection != nullptr || boolean != nullptr || integer != nullptr
                           || enumeration != nullptr;
        if (!known)
        {
            if ((owned = dynamic_cast<qix::ObjectOwnedPointer*>(member)) != nullptr)
                kind = MemberKind::ownedPointer;
            else if ((weak = dynamic_cast<qix::ObjectWeakPointer*>(member)) != nullptr)
                kind = MemberKind::weakPointer;
            else if ((vector = dynamic_cast<qix::ObjectOwnedVector*>(member)) != nullptr)
                kind = MemberKind::ownedVector;
            else if ((selection = dynamic_cast<qix::ObjectSelection*>(member)) != nullptr)
                kind = MemberKind::selection;
            else if ((boolean = dynamic_cast<qix::Boolean*>(member)) != nullptr)
                kind = MemberKind::boolean;
            else if ((integer = dynamic_cast<qix::Integer*>(member)) != nullptr)
                kind = MemberKind::integer;
            else if ((enumeration = dynamic_cast<qix::Enumeration*>(member)) != nullptr)
                kind = MemberKind::enumeration;
            else
                kind = MemberKind::other;
            // Without a class nothing is learnt.
            if (record != nullptr && memberClass != nullptr)
                *record = {memberClass, kind, &typeid(*member)};
        }
        if (owned != nullptr || weak != nullptr)
        {
            fingerprint.push_back(pointerMember);
            if (!visitHeld(owned != nullptr ? owned->get() : weak->get()))
                return false;
            continue;
        }
        if (vector != nullptr)
        {
            fingerprint.push_back(listMember);
            fingerprint.push_back(static_cast<uintptr_t>(vector->size()));
            for (int i = 0; i < vector->size(); ++i)
                if (!visitHeld(vector->getElement(i)))
                    return false;
            continue;
        }
        if (selection != nullptr)
        {
            fingerprint.push_back(listMember);
            fingerprint.push_back(static_cast<uintptr_t>(selection->size()));
            for (int i = 0; i < selection->size(); ++i)
                if (!visitHeld(selection->getElement(i)))
                    return false;
            continue;
        }
        // Values only count where they are inlined.
        if (!inlined || plan->dynamicMembers[k])
            fingerprint.push_back(otherMember);
        else if (plan->lengthMembers[k])
        {
            const auto* buffer = dynamic_cast<const qix::ResizableBuffer*>(member);
            fingerprint.insert(fingerprint.end(),
                               {lengthMember, buffer != nullptr ? static_cast<uintptr_t>(buffer->getNumElements())
                                                                : static_cast<uintptr_t>(-1)});
        }
        else if (boolean != nullptr)
            fingerprint.insert(fingerprint.end(), {booleanMember, boolean->getValue() ? 1u : 0u});
        else if (integer != nullptr)
            fingerprint.insert(fingerprint.end(),
                               {integerMember, static_cast<uintptr_t>(static_cast<int64_t>(integer->getValue()))});
        else if (enumeration != nullptr)
            fingerprint.insert(
                fingerprint.end(),
                {enumerationMember, static_cast<uintptr_t>(static_cast<int64_t>(enumeration->getValue()))});
        else
            fingerprint.push_back(otherMember);
    }
    // A custom shader's program follows its source, its texture inputs and
    // the shader objects its dynamic variables hold, which no member holds.
    if (const auto* custom = qix::cachedDynamicCast<const CustomShaderInterface>(&object))
    {
        fingerprint.push_back(static_cast<uintptr_t>(custom->getCustomSourceHash()));
        for (int i = 0; i < custom->getNumTextureInputs(); ++i)
            if (!visitHeld(custom->getTextureInput(i)))
                return false;
        if (const qix::DynamicVariableVector* variables = custom->getDynamicVariables())
            for (int i = 0; i < variables->size(); ++i)
                if (const qix::DynamicVariable* variable = variables->getElement(i); variable != nullptr)
                {
                    qix::Object* value = variable->getValue();
                    qix::Object* held = shaderObjectOf(value);
                    if (value != nullptr && (held != value || isShaderClass(value->getClass())) && !visitHeld(held))
                        return false;
                }
    }
    fingerprint.push_back(objectEnd);
    fingerprintPath.pop_back();
    return true;
}

size_t GLProgramManager::FingerprintHash::operator()(const std::vector<uintptr_t>& fingerprint) const noexcept
{
    // FNV-1a over the words: cheap, and addresses differ in their low bits.
    uint64_t hash = 14695981039346656037ull;
    for (const uintptr_t word : fingerprint)
    {
        hash ^= static_cast<uint64_t>(word);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
}

bool GLProgramManager::fingerprintChains(qix::Object* const (&stageObjects)[3], const qix::Object* uniformBlock,
                                         bool learn, std::vector<uintptr_t>& fingerprint)
{
    fingerprint.clear();
    for (const qix::Object* object : stageObjects)
        fingerprint.push_back(reinterpret_cast<uintptr_t>(object));
    fingerprint.push_back(reinterpret_cast<uintptr_t>(uniformBlock != nullptr ? uniformBlock->getClass() : nullptr));
    fingerprint.push_back(static_cast<uintptr_t>(blockChoicesOf(uniformBlock)));
    fingerprint.push_back(inlinesChoices() ? 1u : 0u);
    fingerprint.push_back(configuration == nullptr || configuration->shaderConstantFolding.getValue() ? 1u : 0u);
    for (qix::Object* object : stageObjects)
    {
        fingerprint.push_back(static_cast<uintptr_t>(-1));
        fingerprintPath.clear();
        if (object != nullptr && !fingerprintChain(*object, learn, fingerprint))
            return false;
    }
    return true;
}

bool GLProgramManager::bindProgram(qix::Object* first, qix::Object* second, qix::Object* third,
                                   TransformFeedback* feedback, qix::Object* uniformBlock, bool& programChanged)
{
    programChanged = false;
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr || !initialized || shaderLibrary == nullptr || first == nullptr)
        return false;
    qix::ExecutionContext& context = *shaderLibrary->logger;
    qix::Object* const stageObjects[3] = {first, second, third};

    const juce::StringArray feedbackVaryings = capturedOutputNames(feedback);
    juce::String secondSourceOutput;
    if (const auto* fragment = qix::cachedDynamicCast<const FragmentShader>(third))
        secondSourceOutput = fragment->getSecondSourceOutputName();
    KglslProgramInstance* instance = nullptr;
    if (fingerprintChains(stageObjects, uniformBlock, false, scratchFingerprint))
        if (const auto cached = chainCache.find(scratchFingerprint);
            cached != chainCache.end() && cached->second.feedbackVaryings == feedbackVaryings
            && cached->second.secondSourceOutput == secondSourceOutput)
            instance = cached->second.instance;
    if (instance == nullptr)
    {
        instance = findKglslProgram(*gl, stageObjects, uniformBlock, feedbackVaryings, secondSourceOutput, context);
        if (instance == nullptr)
            return false;
        if (fingerprintChains(stageObjects, uniformBlock, true, scratchFingerprint))
        {
            // Chains of short-lived objects would otherwise pile up entries
            // by addresses that are gone; starting over only costs walks.
            if (chainCache.size() >= maxCachedChains && chainCache.count(scratchFingerprint) == 0)
                chainCache.clear();
            chainCache[scratchFingerprint] = {feedbackVaryings, secondSourceOutput, instance};
        }
    }
    if (!bindProgram(*instance->getProgram(), programChanged))
        return false;
    boundKglslProgram = instance;
    if (uniformBlock != nullptr)
        if (auto* prepared = qix::cachedDynamicCast<PreparedUniformBlock>(uniformBlock))
            prepared->prepareMembersRead(instance->getBlockMembers(), instance->getBlockMemo());
    instance->setUniforms(*gl, {first, second, third, uniformBlock}, &samplerBinder, &bufferBinder);
    return true;
}
} // namespace graphics
