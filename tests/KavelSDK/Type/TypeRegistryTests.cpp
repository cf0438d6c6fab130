#include "TypeTestSupport.h"

#include "KavelSDK/CatalogueTestSupport.h"

#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Font.h>
#include <KavelSDK/Type/ObjectAndSpeed.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Precision.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/Type/Shapes.h>
#include <KavelSDK/Type/Task.h>
#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>

#include <qix/values/Enumeration.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::TypeTest;

namespace
{
// The module's 43 rows, in registration order.
const char* const typeClasses[] = {"ImageResolutionPreset",
                                   "ImageResolution",
                                   "InheritableImageResolution",
                                   "Position3d",
                                   "Anchor3d",
                                   "Segment3d",
                                   "Precision2d",
                                   "Precision3d",
                                   "TaskState",
                                   "Task",
                                   "GroupTask",
                                   "Size2d",
                                   "Size3d",
                                   "Interval",
                                   "CanvasUnit",
                                   "CanvasValue",
                                   "HorizontalCanvasValue",
                                   "ClampedHorizontalCanvasValue",
                                   "VerticalCanvasValue",
                                   "ClampedVerticalCanvasValue",
                                   "Canvas2dPosition",
                                   "Canvas2dSize",
                                   "Segment2d",
                                   "Quadrilateral",
                                   "MatrixEstimatorQuadrilateral",
                                   "Direction3d",
                                   "EulerAnglesOrder",
                                   "EulerAngles",
                                   "Ellipse",
                                   "Sphere",
                                   "FontName",
                                   "FontOptions",
                                   "Font",
                                   "DownSamplingFactor",
                                   "DownSamplingFactors",
                                   "RenderingQuality",
                                   "FitMode",
                                   "ObjectAndSpeed",
                                   "RealAndSpeed",
                                   "Position3dAndSpeed",
                                   "MetersAndSpeed",
                                   "AngleAndSpeed",
                                   "Rotation3dAndSpeed"};

juce::StringArray namesOf(const std::vector<qix::Class*>& classes)
{
    juce::StringArray names;
    for (const qix::Class* c : classes)
        names.add(c->getName());
    return names;
}

qix::Library* typeLibrary()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Type");
}
} // namespace

TEST_F(TypeTest, TheRootHoldsTheModulesInTheSdksOrder)
{
    qix::Library* root = qix::TopLevelLibrary::getInstance().findSubLibrary("KavelSDK");
    ASSERT_NE(root, nullptr);
    juce::StringArray modules;
    for (int i = 0; i < root->getNumSubLibraries(); ++i)
        modules.add(root->getSubLibrary(i)->getName());
    EXPECT_EQ(modules.joinIntoString(" "),
              "Type Graphics Device File Engine Network Element Tool Animation Renderable VideoProcessor Project Layer "
              "Math Node Stage Calibration");
    EXPECT_TRUE(root->getClasses().empty()) << "the root declares no class of its own";
}

TEST_F(TypeTest, TheTypeModuleListsItsClassesAndGeneratorsInOrder)
{
    qix::Library* type = typeLibrary();
    ASSERT_NE(type, nullptr);
    juce::StringArray expected;
    for (const char* name : typeClasses)
        expected.add(name);
    EXPECT_EQ(namesOf(type->getClasses()), expected);
    EXPECT_EQ(type->getClassGeneratorNames().joinIntoString(" "), "Size2d Size3d Interval ObjectAndSpeed");
    for (const char* name : typeClasses)
        EXPECT_EQ(qix::findClass(name), type->getClasses()[static_cast<size_t>(expected.indexOf(name))]) << name;
}

TEST_F(TypeTest, EveryClassMatchesItsDeclaration)
{
    qix::Library* type = typeLibrary();
    ASSERT_NE(type, nullptr);
    // A value with speed without value and speed equals no other object.
    declarationtest::expectEveryClassMatchesItsDeclaration(*type, {"ObjectAndSpeed"});
}

TEST_F(TypeTest, ClassesDeclareTheirBasesAttributesAndMembers)
{
    struct ClassCase
    {
        const char* name;
        const char* base;
        bool abstract;
    };
    const ClassCase classes[] = {
        {"ImageResolutionPreset", "Enumeration", false},
        {"ImageResolution", "Object", false},
        {"InheritableImageResolution", "ImageResolution", false},
        {"Position3d", "Vector3d(Meters)", false},
        {"Anchor3d", "Position3d", false},
        {"Segment3d", "Object", false},
        {"Precision2d", "Object", false},
        {"Precision3d", "Object", false},
        {"TaskState", "Enumeration", false},
        {"Task", "NameableObject", true},
        {"GroupTask", "Task", false},
        {"Size2d", "Object", true},
        {"Size3d", "Object", true},
        {"Interval", "Object", true},
        {"CanvasUnit", "Enumeration", false},
        {"CanvasValue", "UnboundedPercentage", true},
        {"HorizontalCanvasValue", "CanvasValue", false},
        {"ClampedHorizontalCanvasValue", "HorizontalCanvasValue", false},
        {"VerticalCanvasValue", "CanvasValue", false},
        {"ClampedVerticalCanvasValue", "VerticalCanvasValue", false},
        {"Canvas2dPosition", "Object", false},
        {"Canvas2dSize", "Size2d(UnboundedPercentage)", false},
        {"Segment2d", "Object", false},
        {"Quadrilateral", "Object", false},
        {"MatrixEstimatorQuadrilateral", "Quadrilateral", false},
        {"Direction3d", "Object", false},
        {"EulerAnglesOrder", "Enumeration", false},
        {"EulerAngles", "Object", false},
        {"Ellipse", "Object", false},
        {"Sphere", "Object", false},
        {"FontName", "ConfigurableString", false},
        {"FontOptions", "Object", false},
        {"Font", "Object", false},
        {"DownSamplingFactor", "Enumeration", false},
        {"DownSamplingFactors", "Object", false},
        {"RenderingQuality", "Object", false},
        {"FitMode", "Enumeration", false},
        {"ObjectAndSpeed", "Object", false},
        {"RealAndSpeed", "ObjectAndSpeed(Real)", false},
        {"Position3dAndSpeed", "ObjectAndSpeed(Position3d)", false},
        {"MetersAndSpeed", "ObjectAndSpeed(Meters)", false},
        {"AngleAndSpeed", "ObjectAndSpeed(Angle)", false},
        {"Rotation3dAndSpeed", "ObjectAndSpeed(EulerAngles)", false},
        {"ObjectAndSpeed(Meters)", "Object", false},
    };
    for (const ClassCase& c : classes)
    {
        SCOPED_TRACE(c.name);
        qix::Class* classObject = qix::findClass(c.name);
        ASSERT_NE(classObject, nullptr);
        ASSERT_NE(classObject->getBaseClass(), nullptr);
        EXPECT_EQ(classObject->getBaseClass()->getName(), c.base);
        EXPECT_EQ(classObject->isAbstract(), c.abstract);
    }

    struct AttributeCase
    {
        const char* className;
        const char* attribute;
        const char* text;
    };
    const AttributeCase attributes[] = {
        {"ImageResolution", "animatable", "False"},
        {"InheritableImageResolution", "heightWhenUsedInParameterRow", "55"},
        {"InheritableImageResolution", "resizableWhenUsedInParameterRow", "False"},
        {"Size2d", "friendlyName", "\"2D Size\""},
        {"Size3d", "friendlyName", "\"3D Size\""},
        {"CanvasValue", "allowedCharacters", "\"+-*/0123456789.%pxm\""},
        {"ClampedHorizontalCanvasValue", "minimum", "0."},
        {"ClampedVerticalCanvasValue", "maximum", "1."},
        {"Canvas2dPosition", "friendlyName", "\"2D Position\""},
        {"Canvas2dSize", "friendlyName", "\"2D Size\""},
        {"Size2d(Real)", "friendlyName", "\"2D Size\""},
        {"Position3d", "friendlyName", "\"3D Position\""},
        {"Position3d", "learnable", "True"},
        {"Anchor3d", "friendlyName", "\"3D Anchor\""},
        {"EulerAngles", "learnable", "True"},
        {"Segment2d", "friendlyName", "\"2D Segment\""},
        {"Segment3d", "friendlyName", "\"3D Segment\""},
        {"Precision2d", "friendlyName", "\"2D Precision\""},
        {"Precision3d", "friendlyName", "\"3D Precision\""},
        {"ObjectAndSpeed", "friendlyName", "\"Position and Speed\""},
        {"ObjectAndSpeed", "learnable", "True"},
    };
    for (const AttributeCase& a : attributes)
    {
        SCOPED_TRACE(juce::String(a.className) + "::" + a.attribute);
        qix::Class* classObject = qix::findClass(a.className);
        ASSERT_NE(classObject, nullptr);
        const qix::StatePtr state = classObject->getAttribute(a.attribute);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->toString(), a.text);
    }

    struct MemberCase
    {
        const char* className;
        const char* members; // name:type, with ! for read-only
        const char* defaults;
    };
    const MemberCase members[] = {
        {"ImageResolution",
         "preset:ImageResolutionPreset width:PositiveInteger height:PositiveInteger "
         "linked:Boolean aspectRatio:Rational!",
         "\"hd1080\" 1920 1080 False {p = 16, q = 9}"},
        {"InheritableImageResolution",
         "preset:ImageResolutionPreset width:PositiveInteger height:PositiveInteger linked:Boolean "
         "aspectRatio:Rational! sourceResolutionName:String! sourceResolutionCanvas:ObjectWeakPointer! "
         "sourceResolution:PixelSize!",
         "\"inheritedResolution\" 1920 1080 False {p = 16, q = 9} \"Inherited Resolution\" - -"},
        {"Canvas2dPosition", "x:HorizontalCanvasValue y:VerticalCanvasValue", "- -"},
        {"Canvas2dSize", "width:HorizontalCanvasValue height:VerticalCanvasValue linked:Boolean", "- - -"},
        {"Size2d(UnboundedPercentage)", "width:UnboundedPercentage height:UnboundedPercentage linked:Boolean", "- - -"},
        {"Interval(Angle)", "center:Angle size:Angle begin:Angle end:Angle", "0.5 1. 0. 1."},
        {"Position3d", "x:Meters y:Meters z:Meters", "- - -"},
        {"Segment3d", "begin:Position3d end:Position3d", "- -"},
        {"Precision2d", "x:StrictlyPositiveInteger y:StrictlyPositiveInteger uniform:Boolean", "- - True"},
        {"Precision3d", "x:StrictlyPositiveInteger y:StrictlyPositiveInteger z:StrictlyPositiveInteger uniform:Boolean",
         "- - - -"},
        {"Task",
         "name:String paused:Boolean progression:Percentage! progressionString:String! image:OwnedColor2dBuffer! "
         "status:SuccessStatus! state:TaskState! relatedFile:NativeFile",
         "- False - - - - - -"},
        {"GroupTask",
         "name:String paused:Boolean progression:Percentage! progressionString:String! image:OwnedColor2dBuffer! "
         "status:SuccessStatus! state:TaskState! relatedFile:NativeFile tasks:OwnedVector(Task) pausable:Boolean "
         "cancelable:Boolean",
         "- False - - - - - - - False False"},
        {"Segment2d", "begin:Canvas2dPosition end:Canvas2dPosition", "- -"},
        {"Quadrilateral", "a:Canvas2dPosition b:Canvas2dPosition c:Canvas2dPosition d:Canvas2dPosition",
         "{x = 0., y = 0.} {x = 1., y = 0.} {x = 1., y = 1.} {x = 0., y = 1.}"},
        {"MatrixEstimatorQuadrilateral", "a:Canvas2dPosition b:Canvas2dPosition c:Canvas2dPosition d:Canvas2dPosition",
         "{x = 0., y = 0.} {x = 1., y = 0.} {x = 1., y = 1.} {x = 0., y = 1.}"},
        {"Direction3d", "phi:Angle theta:Angle", "- -"},
        {"EulerAngles", "x:Angle y:Angle z:Angle order:EulerAnglesOrder", "- - - -"},
        {"Ellipse", "center:Canvas2dPosition size:Canvas2dSize rotation:Angle",
         "{x = 0.5, y = 0.5} {width = 0.5, height = 0.5, linked = True} -"},
        {"Sphere", "center:Position3d radius:PositiveMeters", "- -"},
        {"FontOptions", "bold:Boolean italic:Boolean underlined:Boolean", "- - -"},
        {"Font", "name:FontName size:PositiveInteger extraKerning:Real options:FontOptions", "\"Arial\" 100 0. -"},
        {"DownSamplingFactors", "width:DownSamplingFactor height:DownSamplingFactor link:Boolean", "- - True"},
        {"RenderingQuality",
         "automatic:Boolean multiSampling:MultiSamplingQuality pixelType:PixelType enableMipMapping:Boolean "
         "downSampling:DownSamplingFactors samplingParameters:SamplingParameters",
         "True 1 - False - -"},
        {"ObjectAndSpeed", "", ""},
        {"ObjectAndSpeed(Meters)", "value:Meters speed:Meters", "- -"},
        {"RealAndSpeed", "value:Real speed:Real", "- -"},
        {"Rotation3dAndSpeed", "value:EulerAngles speed:EulerAngles", "- -"},
    };
    for (const MemberCase& m : members)
    {
        SCOPED_TRACE(m.className);
        qix::Class* classObject = qix::findClass(m.className);
        ASSERT_NE(classObject, nullptr);
        juce::StringArray declared, defaults;
        for (int i = 0; i < classObject->getNumVariables(); ++i)
        {
            const qix::VariableSignature* d = classObject->getVariableDeclaration(i);
            declared.add(d->name + ":" + (d->declaredClass != nullptr ? d->declaredClass->getName() : "?")
                         + (d->readOnly ? "!" : ""));
            const qix::State* state = d->attributes.getState("default");
            defaults.add(state != nullptr ? state->toString() : "-");
        }
        EXPECT_EQ(declared.joinIntoString(" "), m.members);
        EXPECT_EQ(defaults.joinIntoString(" "), m.defaults);
    }
    const qix::VariableSignature* width = qix::findClass("ImageResolution")->findVariableDeclaration("width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->attributes.getInteger("maximum", 0), 16384);
}

TEST_F(TypeTest, EnumerationsKeepTheirIdentifiersAndDisplayNames)
{
    struct Case
    {
        const char* className;
        const char* elements; // identifier=value[:us-en]
    };
    const Case cases[] = {
        {"CanvasUnit", "percents=0:% pixels=1:px meters=2:m"},
        {"FitMode", "fitInside=0 fitOutside=1 pixelPerfect=2 stretch=3"},
        {"TaskState", "uninitialized=0 running=1 canceled=2 terminated=3"},
        {"EulerAnglesOrder", "xyz=0 xzy=1 yxz=2 yzx=3 zxy=4 zyx=5"},
        {"DownSamplingFactor", "one=0:1 oneOverTwo=1:1 / 2 oneOverFour=2:1 / 4 oneOverEight=3:1 / 8 "
                               "oneOverSixteen=4:1 / 16 oneOverThiryTwo=5:1 / 32 oneOverSixtyFour=6:1 / 64"},
    };
    for (const Case& c : cases)
    {
        auto* e = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.className));
        ASSERT_NE(e, nullptr) << c.className;
        juce::StringArray elements;
        for (int i = 0; i < e->getNumElements(); ++i)
        {
            const juce::String display = e->getElementAttribute(i, "us-en");
            elements.add(e->getElementName(i) + "=" + juce::String(e->getElementValue(i))
                         + (display.isNotEmpty() ? ":" + display : ""));
        }
        EXPECT_EQ(elements.joinIntoString(" "), c.elements);
    }
    EXPECT_EQ(kavel::CanvasUnit().getValue(), kavel::CanvasUnit::percents);
    EXPECT_EQ(kavel::FitMode().getValue(), kavel::FitMode::fitInside);
    EXPECT_EQ(kavel::ImageResolutionPreset().getValue(), kavel::ImageResolutionPreset::cga);
}

TEST_F(TypeTest, DeclarationLiteralsNameTheirPlaceWhenTheyFail)
{
    juce::StringArray reports;
    qix::ExecutionContext context;
    context.addView(new typetest::Messages(reports));
    qix::Class* resolution = qix::findClass("ImageResolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->parseDeclarationLiteral(context, "{unclosed", "maximum", "width"), nullptr);
    EXPECT_EQ(resolution->parseDeclarationLiteral(context, "{unclosed", "animatable"), nullptr);
    const juce::String text = reports.joinIntoString("\n");
    EXPECT_TRUE(text.contains("Declaration of ImageResolution::width::maximum")) << text;
    EXPECT_TRUE(text.contains("Declaration of ImageResolution::animatable")) << text;
}

TEST_F(TypeTest, UnloadingTheSdkTearsModulesAndClassesDownInReverse)
{
    ASSERT_NE(kavel::ImageResolution::getStaticClass(), nullptr);
    struct
    {
        juce::StringArray names;
    } order;
    order.names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });

    // The type module goes last, its classes from the last to the first.
    // The template instances made over the SDK's classes by generators of
    // the object library ("OwnedPointer(Element)") go afterwards, each as
    // the class it names is undeclared.
    sdktest::expectDeinitialisedInReverse(order.names, typeClasses);
    juce::StringArray declared;
    for (const juce::String& name : order.names)
        if (!name.containsChar('('))
            declared.add(name);
    ASSERT_FALSE(declared.isEmpty());
    EXPECT_EQ(declared[declared.size() - 1], "ImageResolutionPreset");
    // From its last class on, only the type module's classes, those its
    // generators made ("Size2d(Meters)") and template instances go: every
    // other module went before.
    const int firstType = order.names.indexOf("Rotation3dAndSpeed");
    ASSERT_GE(firstType, 0);
    const juce::StringArray types(typeClasses, static_cast<int>(std::size(typeClasses)));
    for (int i = firstType; i < order.names.size(); ++i)
        EXPECT_TRUE(order.names[i].containsChar('(')
                    || types.contains(order.names[i].upToFirstOccurrenceOf("(", false, false)))
            << order.names[i];
    EXPECT_LT(order.names.indexOf("FramePerSecond"), order.names.indexOf("FrameInformation"))
        << "the tool module goes before the engine module";

    EXPECT_EQ(kavel::ImageResolution::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::InheritableImageResolution::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Size2d::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Interval::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::CanvasUnit::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Canvas2dSize::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FitMode::getStaticClass(), nullptr);
    const qix::Class* const getters[] = {kavel::Position3d::getStaticClass(),
                                         kavel::Anchor3d::getStaticClass(),
                                         kavel::Segment3d::getStaticClass(),
                                         kavel::Precision2d::getStaticClass(),
                                         kavel::Precision3d::getStaticClass(),
                                         kavel::TaskState::getStaticClass(),
                                         kavel::Task::getStaticClass(),
                                         kavel::GroupTask::getStaticClass(),
                                         kavel::Segment2d::getStaticClass(),
                                         kavel::Quadrilateral::getStaticClass(),
                                         kavel::MatrixEstimatorQuadrilateral::getStaticClass(),
                                         kavel::Direction3d::getStaticClass(),
                                         kavel::EulerAnglesOrder::getStaticClass(),
                                         kavel::EulerAngles::getStaticClass(),
                                         kavel::Ellipse::getStaticClass(),
                                         kavel::Sphere::getStaticClass(),
                                         kavel::FontName::getStaticClass(),
                                         kavel::FontOptions::getStaticClass(),
                                         kavel::Font::getStaticClass(),
                                         kavel::DownSamplingFactor::getStaticClass(),
                                         kavel::DownSamplingFactors::getStaticClass(),
                                         kavel::RenderingQuality::getStaticClass(),
                                         kavel::ObjectAndSpeed::getStaticClass(),
                                         kavel::RealAndSpeed::getStaticClass(),
                                         kavel::Position3dAndSpeed::getStaticClass(),
                                         kavel::MetersAndSpeed::getStaticClass(),
                                         kavel::AngleAndSpeed::getStaticClass(),
                                         kavel::Rotation3dAndSpeed::getStaticClass()};
    for (const qix::Class* getter : getters)
        EXPECT_EQ(getter, nullptr);
    EXPECT_EQ(qix::findClass("ObjectAndSpeed(Real)"), nullptr);
    EXPECT_EQ(qix::findClass("ImageResolution"), nullptr);
    EXPECT_EQ(qix::findClass("Interval(Meters)"), nullptr) << "the generator went with its class";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
