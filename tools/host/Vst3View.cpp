/*
 * Opens a plug-in's own VST3 editor view directly, without the framework's editor. It takes
 * another reference to the module the framework has already loaded, creates the edit controller
 * from the module's factory, and connects it to the component the framework's hosting runs. It
 * then asks for an X11 view and attaches it to a shown host X11Window. State holds every
 * reference, so any early return in open() lets its destructor undo only what was done. Frame
 * answers the view's resize requests and serves its descriptors and timers on this thread's event
 * loop, which idle() pumps.
 */
#include "tools/host/Vst3View.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <map>
#include <vector>

namespace ostrel::host
{
namespace
{
using namespace Steinberg;

// Null when the object is null or lacks the interface; a found interface carries a reference that
// its holder releases, as State does for both connection points.
template <typename Interface>
Interface* queryOf (FUnknown* object, const TUID iid)
{
    Interface* found = nullptr;
    if (object == nullptr || object->queryInterface (iid, reinterpret_cast<void**> (&found)) != kResultOk)
        return nullptr;
    return found;
}

// The host's side of the view: its frame, which the plug-in asks to resize, and its run loop,
// which hands the plug-in's descriptors and timers to this thread's message loop. Owned by the
// view's state; the plug-in's references do not own it.
class Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    // Set by open() before the frame is handed to the view, since resizeView calls it without a
    // check.
    std::function<void (int, int)> resizeWindow;
    // The only view whose resize requests are honoured.
    IPlugView* view = nullptr;

    // Drops every descriptor the plug-in left registered, so the event loop keeps no callback into
    // a handler once the frame goes.
    ~Frame()
    {
        for (const auto& [fd, handler] : fdHandlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop_iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    // Counting is a no-op returning 1, because State owns the frame and the plug-in's references
    // never free it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // As hosts answer it: the window takes the size, and the view is told.
    tresult PLUGIN_API resizeView (IPlugView* requesting, ViewRect* size) override
    {
        // A null argument, or a request from any other view, is refused.
        if (requesting == nullptr || size == nullptr || requesting != view)
            return kInvalidArgument;
        // The window takes the size first; the view's own answer to onSize is what the plug-in
        // gets back.
        resizeWindow (size->getWidth(), size->getHeight());
        return view->onSize (size);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // Keyed by descriptor, so registering a descriptor again replaces its handler in the map.
        fdHandlers[fd] = handler;
        // The callback runs on this thread when the event loop is pumped; the handler pointer is
        // captured without a reference.
        juce::LinuxEventLoop::registerFdCallback (fd, [handler] (int ready) { handler->onFDIsSet (ready); });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // One handler may own several descriptors, and every one of them is unregistered.
        for (auto it = fdHandlers.begin(); it != fdHandlers.end();)
        {
            if (it->second == handler)
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = fdHandlers.erase (it);
            }
            else
                ++it;
        }
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // A second registration for the same handler replaces its timer, and destroying the old
        // one stops it.
        auto& timer = timers[handler];
        timer = std::make_unique<Timer> (*handler);
        timer->startTimer ((int) milliseconds);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        // Destroying the Timer stops it; an unknown handler is a no-op.
        timers.erase (handler);
        return kResultTrue;
    }

private:
    // Calls the plug-in's handler from a framework timer on the message thread.
    struct Timer final : juce::Timer
    {
        explicit Timer (Linux::ITimerHandler& h)
            : handler (h)
        {
        }
        void timerCallback() override { handler.onTimer(); }
        Linux::ITimerHandler& handler;
    };

    std::map<int, Linux::IEventHandler*> fdHandlers;
    std::map<Linux::ITimerHandler*, std::unique_ptr<Timer>> timers;
};

// The first shared object found in the bundle's Contents/x86_64-linux folder, or an empty File
// when there is none.
juce::File sharedObjectOf (const juce::File& bundle)
{
    const auto found =
        bundle.getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}
} // namespace

struct Vst3View::State
{
    Vst3Plugin* plugin = nullptr;
    void* module = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    IPlugView* view = nullptr;
    // Set only once attached() succeeds, so removed() is called only for a view that was attached.
    bool attached = false;
    // Declared after view, so it is destroyed after the destructor body has released the view.
    Frame frame;
    std::unique_ptr<X11Window> window;

    // Teardown runs from the view inwards: detach and release the view, disconnect and release the
    // points, terminate the controller, close the window, and drop the module last.
    ~State()
    {
        if (view != nullptr)
        {
            if (attached)
                view->removed();
            // Clearing the frame before release leaves the view no pointer into State.
            view->setFrame (nullptr);
            view->release();
        }
        if (controllerPoint != nullptr && componentPoint != nullptr)
            controllerPoint->disconnect (componentPoint);
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        window.reset();
        // With RTLD_NOLOAD this drops only the extra reference taken in open().
        if (module != nullptr)
            dlclose (module);
    }
};

std::unique_ptr<Vst3View> Vst3View::open (Vst3Plugin& plugin, std::string& error)
{
    // Built first, so each failure can just return null and let State's destructor undo the
    // earlier steps.
    auto state = std::make_unique<State>();
    state->plugin = &plugin;

    struct ComponentFinder final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } finder;
    plugin.instance().getExtensions (finder);
    TUID controllerClass {};
    if (finder.component == nullptr || finder.component->getControllerClassId (controllerClass) != kResultOk)
    {
        error = "the plug-in names no edit controller";
        return nullptr;
    }

    // The module the framework's hosting has loaded already; this only takes another reference.
    const auto library = sharedObjectOf (juce::File (plugin.description().fileOrIdentifier));
    // RTLD_NOLOAD yields null unless the module is already loaded, so no second copy is ever
    // loaded.
    state->module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    using FactoryFunction = IPluginFactory* (*) ();
    auto getFactory = state->module != nullptr
                          ? reinterpret_cast<FactoryFunction> (dlsym (state->module, "GetPluginFactory"))
                          : nullptr;
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr ||
        factory->createInstance (controllerClass, Vst::IEditController_iid,
                                 reinterpret_cast<void**> (&state->controller)) != kResultOk ||
        state->controller == nullptr)
    {
        error = "no edit controller from the module's factory";
        return nullptr;
    }
    // Initialised with no host context.
    if (state->controller->initialize (nullptr) != kResultOk)
    {
        error = "the edit controller did not initialise";
        return nullptr;
    }

    // Connected to the processor the framework's hosting already runs.
    state->controllerPoint = queryOf<Vst::IConnectionPoint> (state->controller, Vst::IConnectionPoint_iid);
    state->componentPoint = queryOf<Vst::IConnectionPoint> (finder.component, Vst::IConnectionPoint_iid);
    if (state->controllerPoint == nullptr || state->componentPoint == nullptr ||
        state->controllerPoint->connect (state->componentPoint) != kResultOk)
    {
        error = "the edit controller did not connect to the processor";
        return nullptr;
    }

    state->view = state->controller->createView (Vst::ViewType::kEditor);
    // Only a view that embeds in an X11 window by id can be used here.
    if (state->view == nullptr || state->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the plug-in gives no X11 view";
        return nullptr;
    }

    ViewRect size;
    // A zero or negative size is refused, since the window is opened at this size.
    if (state->view->getSize (&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
    {
        error = "the view gives no size";
        return nullptr;
    }
    // X11Window::open writes its own reason into error on failure.
    state->window = X11Window::open (size.getWidth(), size.getHeight(), "OSTREL test host", error);
    if (state->window == nullptr)
        return nullptr;
    if (!state->window->show())
    {
        error = "the X server did not map the host's window";
        return nullptr;
    }

    auto* window = state->window.get();
    state->frame.view = state->view;
    // Captures the raw window, which State owns alongside the frame, so it outlives the lambda's
    // use.
    state->frame.resizeWindow = [window] (int width, int height) { window->resize (width, height); };
    // The frame is set before attaching, so the view can already ask for a resize while it
    // attaches.
    state->view->setFrame (&state->frame);
    if (state->view->attached (reinterpret_cast<void*> (window->id()), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "the view did not attach to the host's window";
        return nullptr;
    }
    state->attached = true;
    return std::unique_ptr<Vst3View> (new Vst3View (std::move (state)));
}

Vst3View::Vst3View (std::unique_ptr<State> s)
    : state (std::move (s))
{
}

Vst3View::~Vst3View() = default;

X11Window& Vst3View::window() noexcept
{
    return *state->window;
}

// Resizes the window and tells the view, skipping checkSizeConstraint; true only when the view's
// onSize accepts.
bool Vst3View::forceSize (int width, int height)
{
    state->window->resize (width, height);
    ViewRect size (0, 0, width, height);
    return state->view->onSize (&size) == kResultOk;
}

// In and out: the view may adjust the offered size, and on failure width and height are left as
// given.
bool Vst3View::constrainedSize (int& width, int& height)
{
    ViewRect size (0, 0, width, height);
    if (state->view->checkSizeConstraint (&size) != kResultOk)
        return false;
    width = size.getWidth();
    height = size.getHeight();
    return true;
}

// The size the view reports now; false leaves width and height untouched.
bool Vst3View::viewSize (int& width, int& height)
{
    ViewRect size;
    if (state->view->getSize (&size) != kResultOk)
        return false;
    width = size.getWidth();
    height = size.getHeight();
    return true;
}

void Vst3View::idle (int milliseconds)
{
    // Pumps the plug-in's message loop, which runs the frame's descriptor and timer callbacks.
    state->plugin->idle (milliseconds);
}
} // namespace ostrel::host
