// What a host reads from the module before it creates anything: the entry points and the
// factory's class descriptions.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace
{
using namespace Steinberg;

// The shared object is found inside the bundle directory given at build time, under
// Contents/x86_64-linux.
const std::string modulePath = std::string (OSTREL_VST3_BUNDLE) + "/Contents/x86_64-linux/OSTREL.so";

struct Module
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here and leaves the
    // handle null, which the test checks before anything else.
    void* handle = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);

    template <typename Fn>
    Fn symbol (const char* name) const
    {
        // dlsym gives null for a missing name, so each entry point is checked for null before it
        // is called.
        return reinterpret_cast<Fn> (dlsym (handle, name));
    }

    ~Module()
    {
        if (handle != nullptr)
            dlclose (handle);
    }
};

std::string classIdTail (const TUID cid)
{
    // TUID is 16 bytes, and this keeps bytes 8 to 15 as raw characters.
    return std::string (reinterpret_cast<const char*> (cid) + 8, 8);
}
} // namespace

TEST (Vst3ModuleInfo, EntryPointsAndClassDescriptions)
{
    Module module;
    ASSERT_NE (module.handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*) ();
    const auto moduleEntry = module.symbol<EntryFn> ("ModuleEntry");
    const auto moduleExit = module.symbol<ExitFn> ("ModuleExit");
    const auto getFactory = module.symbol<FactoryFn> ("GetPluginFactory");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // ModuleEntry gets the library handle and must succeed before the factory is requested.
    ASSERT_TRUE (moduleEntry (module.handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Vesk DSP");

    IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface hands back its own reference, so factory2 is released separately
    // from factory.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };
    // The index order is fixed: class 0 is the audio processor and class 1 its controller.
    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expectedCategories[i]);
        PClassInfo2 classInfo {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), kResultOk);
        EXPECT_STREQ (classInfo.category, expectedCategories[i]);
        EXPECT_STREQ (classInfo.name, "OSTREL");
        EXPECT_STREQ (classInfo.subCategories, "Fx|EQ");
        EXPECT_STREQ (classInfo.vendor, "Vesk DSP");
        EXPECT_STREQ (classInfo.version, "1.1.1");
        EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
        EXPECT_EQ (classIdTail (classInfo.cid), "VskdOs01") << "class ids are formed from the four-character codes";
    }

    // Both references are released before ModuleExit, and the Module destructor then calls
    // dlclose.
    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}
