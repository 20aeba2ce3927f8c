/*
 * Pins down the life of scene objects: when component callbacks run, how activity passes down the
 * tree, how lookups and clones treat inactive objects, and when destroyed things really go.
 * Recorder components append their callbacks to one log, tests step time and frames by hand, and
 * the log is then compared as a whole, so a missing, extra or misplaced callback fails alike.
 * Activation callbacks run at once inside the call that causes them, whereas Start, the updates
 * and destruction wait for a frame. Taking the log empties it, so each comparison covers what
 * happened since the previous one.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/frame.h"

namespace bramble::platform {
namespace {

using Log = std::vector<std::string>;

// Writes "<tag>.<callback>" for every lifecycle callback.
class Recorder : public Component {
public:
    // Keeps just a pointer to the log, which must outlive the component. A cloned recorder copies
    // the pointer and the tag, so it writes to the same log under the same name.
    Recorder(Log& log, std::string tag) : log_(&log), tag_(std::move(tag)) {}
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void Update() override {
        // Logged before the hook runs, so callbacks set off by the hook appear after this entry.
        Add("Update");
        // The hook is empty unless a test sets it, and calling an empty std::function would throw.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

    std::function<void()> onUpdate;

private:
    void Add(const char* what) { log_->push_back(tag_ + "." + what); }
    Log* log_;
    std::string tag_;
};

// A component without Update or LateUpdate.
class Marker : public Component {
public:
    // Tells instances apart, and shows whether a clone took the data along.
    int value = 0;
};

class SceneTest : public ::testing::Test {
protected:
    Log log;  // outlives the scene, whose teardown still writes to it
    ManualClock clock;
    Scene scene{clock};
    // Declared after the scene it drives, so it is destroyed before it.
    FrameDriver driver{scene};

    void Frame() {
        // Time moves before the frame runs, so the frame sees a step of a quarter second and no
        // test depends on real time.
        clock.Advance(0.25);
        driver.RunFrame();
    }
    // Hands out the entries and leaves an empty log in one step. Tests also call it just to
    // discard the entries of their setup.
    Log Take() { return std::exchange(log, {}); }
};

TEST_F(SceneTest, LifecycleRunsInOrderAcrossFrames) {
    GameObject& o = scene.CreateObject("o");
    // Adding to an active object runs Awake and OnEnable inside the call. Start is held back until
    // the next frame.
    o.AddComponent<Recorder>(log, "a");
    EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));

    Frame();
    EXPECT_EQ(Take(), (Log{"a.Start", "a.Update", "a.LateUpdate"}));
    Frame();
    EXPECT_EQ(Take(), (Log{"a.Update", "a.LateUpdate"}));

    // The request comes before the frame, and the object gets no further Update in it: the frame
    // just tears it down, children and components included, until no object is left.
    scene.Destroy(o);
    Frame();
    EXPECT_EQ(Take(), (Log{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(SceneTest, UpdatesFollowCreationOrderAndStartPrecedesTheFirstUpdate) {
    GameObject& o = scene.CreateObject("o");
    auto& a = o.AddComponent<Recorder>(log, "a");
    auto& b = scene.CreateObject("p").AddComponent<Recorder>(log, "b");
    auto& c = o.AddComponent<Recorder>(log, "c");
    // Adding c has already run its Awake and OnEnable, but not its Start. The log so far is thrown
    // away, so the frames below show what a late enable does.
    c.SetEnabled(false);
    Take();

    // a enables c during its Update: c gets no LateUpdate this frame, and its Start comes before
    // its first Update in the next frame.
    a.onUpdate = [&] { c.SetEnabled(true); };
    // Both Starts come before the first Update, not each right before its own. c.OnEnable follows
    // a.Update directly because enabling calls it on the spot, while c itself has to wait for the
    // next frame.
    Frame();
    EXPECT_EQ(Take(), (Log{"a.Start", "b.Start", "a.Update", "c.OnEnable", "b.Update", "a.LateUpdate",
                           "b.LateUpdate"}));
    a.onUpdate = nullptr;
    // Logs b.OnDisable right here, before the frame begins, which is why it leads the next list.
    b.SetEnabled(false);
    Frame();
    EXPECT_EQ(Take(), (Log{"b.OnDisable", "c.Start", "a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate"}));
}

TEST_F(SceneTest, ActivationCascadesThroughTheHierarchy) {
    GameObject& root = scene.CreateObject("root");
    // Deactivated before it gets children, so the components added below are never in an active
    // tree until root is switched on.
    root.SetActive(false);
    GameObject& child = scene.CreateObject("child", &root);
    GameObject& hidden = scene.CreateObject("hidden", &child);
    hidden.SetActive(false);
    child.AddComponent<Recorder>(log, "child");
    hidden.AddComponent<Recorder>(log, "hidden");
    // Added last on purpose: the callbacks below start with root, so they follow the tree from the
    // parent down and not the order in which the components were added.
    root.AddComponent<Recorder>(log, "root");
    EXPECT_TRUE(Take().empty()) << "nothing wakes under an inactive parent";
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    root.SetActive(true);
    EXPECT_EQ(Take(), (Log{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_FALSE(hidden.activeInHierarchy());

    // Its Awake comes only now, since the object's own flag kept it off when root was switched on.
    hidden.SetActive(true);
    EXPECT_EQ(Take(), (Log{"hidden.Awake", "hidden.OnEnable"}));
    root.SetActive(false);
    EXPECT_EQ(Take(), (Log{"root.OnDisable", "child.OnDisable", "hidden.OnDisable"}));
    root.SetActive(true);
    EXPECT_EQ(Take(), (Log{"root.OnEnable", "child.OnEnable", "hidden.OnEnable"})) << "Awake runs once";

    // Reparenting under an inactive object deactivates; back to a root reactivates.
    GameObject& off = scene.CreateObject("off");
    off.SetActive(false);
    // The move itself runs the OnDisable callbacks. The objects keep their own active flags, which
    // is how the move back to a root can wake them again.
    child.SetParent(&off);
    EXPECT_EQ(Take(), (Log{"child.OnDisable", "hidden.OnDisable"}));
    child.SetParent(nullptr);
    EXPECT_EQ(Take(), (Log{"child.OnEnable", "hidden.OnEnable"}));
    // An object may be put neither under itself nor under a descendant, since either would close a
    // loop. hidden is a grandchild of root once child is back under it, so the second check needs
    // the walk up through the parents.
    EXPECT_THROW(root.SetParent(&root), std::invalid_argument);
    child.SetParent(&root);
    EXPECT_THROW(root.SetParent(&hidden), std::invalid_argument);
}

// The tree is UI with panel/slidearea/sliderimg and off/deep below it, plus a second root called
// panel. Names repeat and one branch is inactive, so both the search order and the activity rule
// decide results.
TEST_F(SceneTest, LookupRules) {
    GameObject& ui = scene.CreateObject("UI");
    GameObject& panel = scene.CreateObject("panel", &ui);
    GameObject& slider = scene.CreateObject("slidearea", &panel);
    GameObject& img = scene.CreateObject("sliderimg", &slider);
    GameObject& off = scene.CreateObject("off", &ui);
    GameObject& offChild = scene.CreateObject("deep", &off);
    off.SetActive(false);
    GameObject& second = scene.CreateObject("panel");  // a second "panel", a root
    panel.AddComponent<Marker>().value = 1;
    offChild.AddComponent<Marker>().value = 2;

    // By name: active objects only, depth first over the roots in order.
    EXPECT_EQ(scene.Find("panel"), &panel);
    EXPECT_EQ(scene.Find("off"), nullptr);
    EXPECT_EQ(scene.Find("deep"), nullptr);
    EXPECT_EQ(scene.Find("UI/panel/slidearea"), &slider);
    // A leading slash is allowed here and starts at the roots; in a child path, further down, it
    // makes the lookup fail.
    EXPECT_EQ(scene.Find("/UI/panel"), &panel);
    EXPECT_EQ(scene.Find("UI/off"), nullptr);
    EXPECT_EQ(scene.Find("nothing"), nullptr);
    panel.SetActive(false);
    EXPECT_EQ(scene.Find("panel"), &second);
    panel.SetActive(true);

    // By child path: inactive objects too.
    EXPECT_EQ(panel.Find("slidearea/sliderimg"), &img);
    EXPECT_EQ(ui.Find("off/deep"), &offChild);
    // The empty path names the object itself.
    EXPECT_EQ(ui.Find(""), &ui);
    // In turn: an empty part in the middle, a trailing slash, a leading slash, a missing child,
    // and the name of a deeper object. The last shows that a child path goes one level for each
    // part and does not search the tree.
    for (const char* bad : {"panel//sliderimg", "panel/", "/panel", "panel/missing", "sliderimg"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ui.Find(bad), nullptr);
    }

    // All of a type, with and without inactive objects.
    auto active = scene.FindAllOfType<Marker>();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->value, 1);
    EXPECT_EQ(scene.FindAllOfType<Marker>(true).size(), 2u);
    EXPECT_EQ(ui.GetComponentInChildren<Marker>()->value, 1);
    EXPECT_EQ(off.GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(off.GetComponentInChildren<Marker>(true)->value, 2);
    // Goes up from sliderimg through slidearea to panel, the first ancestor holding a marker.
    EXPECT_EQ(img.GetComponentInParent<Marker>()->value, 1);
    // Seven objects were made, active or not, and each has exactly one Transform.
    EXPECT_EQ(scene.FindAllOfType<Transform>(true).size(), 7u);
}

// Refers to a component inside its own tree and to one outside it.
class Linker : public Component {
public:
    Handle<Marker> inside;
    Handle<Marker> outside;
    Event<> changed;
    // Right after copying, both handles still point at what the original pointed at. Only inside
    // is translated to the copied component; outside is left alone and so stays shared with the
    // original.
    void OnCloned(const CloneMap& map) override { inside = map.Map(inside); }
};

class NotCopyable : public Component {
public:
    // Has to be spelled out, because declaring the copy constructor, even as deleted, removes the
    // implicit default one that AddComponent needs.
    NotCopyable() = default;
    NotCopyable(const NotCopyable&) = delete;
};

TEST_F(SceneTest, CloneCopiesTheTreeAndRepointsInnerReferences) {
    Marker& elsewhere = scene.CreateObject("elsewhere").AddComponent<Marker>();
    GameObject& tmpl = scene.CreateObject("template");
    tmpl.SetLayer(9);
    tmpl.transform().SetLocalPosition({1, 2, 3});
    GameObject& part = scene.CreateObject("part", &tmpl);
    Marker& partMarker = part.AddComponent<Marker>();
    partMarker.value = 7;
    GameObject& hiddenPart = scene.CreateObject("hiddenPart", &tmpl);
    hiddenPart.SetActive(false);
    Linker& linker = tmpl.AddComponent<Linker>();
    linker.inside = &partMarker;
    linker.outside = &elsewhere;
    int calls = 0;
    Connection keep = linker.changed.Connect([&] { ++calls; });
    tmpl.AddComponent<Recorder>(log, "r").SetEnabled(false);
    // The recorder has been awake and is now off twice over, by its own flag and by its object.
    // Its setup entries are dropped so that the clone's own callbacks stand alone.
    tmpl.SetActive(false);
    Take();

    GameObject& parent = scene.CreateObject("parent");
    GameObject& copy = scene.Clone(tmpl, &parent);
    EXPECT_TRUE(Take().empty()) << "an inactive template gives an inactive copy";
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(copy.name(), "template");
    EXPECT_FALSE(copy.activeSelf());
    EXPECT_EQ(copy.layer(), 9);
    EXPECT_EQ(copy.transform().localPosition(), Vector3(1, 2, 3));
    ASSERT_NE(copy.Find("part"), nullptr);
    ASSERT_NE(copy.Find("hiddenPart"), nullptr);
    EXPECT_FALSE(copy.Find("hiddenPart")->activeSelf());
    Marker* copiedMarker = copy.Find("part")->GetComponent<Marker>();
    ASSERT_NE(copiedMarker, nullptr);
    // The copy must be another component with the same value, not the original reached through a
    // new object.
    EXPECT_NE(copiedMarker, &partMarker);
    EXPECT_EQ(copiedMarker->value, 7);

    Linker* copiedLinker = copy.GetComponent<Linker>();
    ASSERT_NE(copiedLinker, nullptr);
    EXPECT_EQ(copiedLinker->inside.get(), copiedMarker);
    EXPECT_EQ(copiedLinker->outside.get(), &elsewhere);
    copiedLinker->changed.Invoke();
    EXPECT_EQ(calls, 0) << "listeners stay with the original";
    EXPECT_FALSE(copy.GetComponent<Recorder>()->enabled());

    // Enabling under an inactive object logs nothing yet. Once the copy is activated it gets an
    // Awake of its own, although the original had already had one.
    copy.GetComponent<Recorder>()->SetEnabled(true);
    copy.SetActive(true);
    EXPECT_EQ(Take(), (Log{"r.Awake", "r.OnEnable"}));

    // A component that cannot be copied fails the clone and leaves nothing behind.
    scene.CreateObject("bad", &tmpl).AddComponent<NotCopyable>();
    // Counted after the uncopyable child has been added, so any difference comes from the failed
    // clone alone. The three roots below are elsewhere, template and parent; the earlier copy sits
    // under parent.
    const std::size_t before = scene.objectCount();
    EXPECT_THROW(scene.Clone(tmpl), InvalidOperation);
    EXPECT_EQ(scene.objectCount(), before);
    EXPECT_EQ(scene.roots().size(), 3u);
    Frame();  // the half-made copy's components are not updated
}

TEST_F(SceneTest, DestructionWaitsForTheEndOfTheFrameAndHandlesThenReadNull) {
    GameObject& a = scene.CreateObject("a");
    auto& first = a.AddComponent<Recorder>(log, "first");
    GameObject& b = scene.CreateObject("b");
    GameObject& bChild = scene.CreateObject("bChild", &b);
    auto& victim = bChild.AddComponent<Recorder>(log, "victim");
    GameObject& c = scene.CreateObject("c");
    auto& lone = c.AddComponent<Recorder>(log, "lone");
    // Gets the Start callbacks out of the way, so the next frame logs updates and destruction
    // only.
    Frame();
    Take();

    Handle<GameObject> hb = &b;
    Handle<GameObject> hChild = &bChild;
    Handle<Recorder> hVictim = &victim;
    Handle<Recorder> hLone = &lone;
    Handle<GameObject> hc = &c;
    bool seenDuringFrame = false;
    first.onUpdate = [&] {
        // Destroy just makes a request. From then on the affected components get no Update or
        // LateUpdate, as the log below shows, yet handles and lookups still reach them for the
        // rest of the frame.
        scene.Destroy(b);      // an object later in the update order
        scene.Destroy(&lone);  // just a component
        seenDuringFrame = hb && hVictim && scene.Find("bChild") == &bChild;
    };
    Frame();
    EXPECT_TRUE(seenDuringFrame) << "still there until the end of the frame";
    // The lone component goes before the object tree, although its destruction was asked for
    // second.
    EXPECT_EQ(Take(), (Log{"first.Update", "first.LateUpdate", "lone.OnDisable", "lone.OnDestroy",
                           "victim.OnDisable", "victim.OnDestroy"}));
    EXPECT_FALSE(hb);
    EXPECT_FALSE(hChild);
    EXPECT_FALSE(hVictim);
    EXPECT_EQ(hVictim.get(), nullptr);
    EXPECT_FALSE(hLone);
    EXPECT_TRUE(hc) << "the object of a destroyed component stays";
    // What remains is the Transform, which an object cannot lose: asking to destroy it throws at
    // the end of this test.
    EXPECT_EQ(c.componentCount(), 1u);
    EXPECT_EQ(scene.Find("bChild"), nullptr);

    // A slot reused by a new object does not revive old handles.
    first.onUpdate = nullptr;
    // Several new objects make it likely that freed slots are taken again. A handle that compared
    // just the slot would then point at a stranger.
    for (int i = 0; i < 8; ++i) scene.CreateObject("new").AddComponent<Marker>();
    EXPECT_FALSE(hb);
    EXPECT_FALSE(hVictim);

    EXPECT_THROW(scene.Destroy(&c.transform()), InvalidOperation);
}

// Destroys another object from its OnDestroy.
class ChainDestroyer : public Component {
public:
    GameObject* next = nullptr;
    void OnDestroy() override {
        // The request arrives while the scene is already working through its destructions, so they
        // have to go on until no request is left.
        if (next) scene().Destroy(next);
    }
};

TEST_F(SceneTest, DestroyAskedDuringDestructionHappensTheSameFrame) {
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b");
    a.AddComponent<ChainDestroyer>().next = &b;
    Handle<GameObject> hb = &b;
    scene.Destroy(a);
    // A single frame has to remove both: b is asked for only while a is being torn down, and
    // waiting for the next frame would leave its handle alive here.
    Frame();
    EXPECT_FALSE(hb);
    EXPECT_EQ(scene.objectCount(), 0u);
}

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("broken component"); }
};

TEST_F(SceneTest, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    // Made first, so its Update throws before the good component has its turn, which shows that
    // the rest of the loop still runs.
    scene.CreateObject("bad").AddComponent<Thrower>();
    scene.CreateObject("good").AddComponent<Recorder>(log, "good");
    Take();
    // Must exist before the frame to collect its messages. The fixture's member called log does
    // not get in the way, as a name before :: is looked up among namespaces and types only.
    log::Capture capture;
    Frame();
    EXPECT_TRUE(capture.contains("broken component"));
    EXPECT_TRUE(capture.contains("'bad'"));
    EXPECT_EQ(Take(), (Log{"good.Start", "good.Update", "good.LateUpdate"}));
}

// Uses its object from the constructor; refuses a second instance.
class Single : public Component {
public:
    explicit Single(int& count) {
        // Throws before counting, so a refused instance leaves the count at 1.
        if (count > 0) throw InvalidOperation("only one");
        ++count;
        // Works because the owning object is already known while the constructor runs, not just
        // after AddComponent returns.
        name = gameObject().name();
    }
    std::string name;
};

TEST_F(SceneTest, AConstructorKnowsItsObjectAndAFailedOneAttachesNothing) {
    int count = 0;
    GameObject& o = scene.CreateObject("holder");
    EXPECT_EQ(o.AddComponent<Single>(count).name, "holder");
    // The exception reaches the caller, and the object must not keep a half-built component: the
    // count below is still 1.
    EXPECT_THROW(o.AddComponent<Single>(count), InvalidOperation);
    EXPECT_EQ(o.GetComponents<Single>().size(), 1u);
}

TEST(SceneTeardown, DestroyingTheSceneRunsOnDisableAndOnDestroy) {
    // The log and the handle live outside the block, since both are used after the scene has gone.
    // The handle must then read null instead of pointing into freed memory.
    Log log;
    Handle<GameObject> handle;
    {
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        scene.CreateObject("child", &o).AddComponent<Recorder>(log, "c");
        scene.CreateObject("asleep", &o).SetActive(false);
        handle = &o;
        // Drops the entries from Awake and OnEnable, leaving those of the teardown.
        log.clear();
    }
    EXPECT_EQ(log, (Log{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_FALSE(handle);
}

TEST_F(SceneTest, SetParentKeepsTheWorldPoseAndSiblingOrderIsEditable) {
    GameObject& p = scene.CreateObject("p");
    p.transform().SetLocalPosition({100, 0, 0});
    p.transform().SetLocalEulerAngles({0, 0, 90});
    p.transform().SetLocalScale({2, 2, 2});
    GameObject& o = scene.CreateObject("o");
    o.transform().SetLocalPosition({100, 50, 0});
    // The world position (100, 50) is kept by working out new local values: less the parent's
    // (100, 0) it is (0, 50), turned back by 90 degrees (50, 0), and divided by the scale of 2
    // (25, 0). The local scale becomes 1 / 2.
    o.SetParent(&p);
    const Vector3 world = o.transform().position();
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 50, 1e-3);
    EXPECT_NEAR(o.transform().localScale().x, 0.5f, 1e-6);
    EXPECT_NEAR(o.transform().localPosition().x, 25, 1e-3);  // 50 up is +x in the parent's frame
    EXPECT_NEAR(o.transform().localPosition().y, 0, 1e-3);

    GameObject& q = scene.CreateObject("q", &p);
    GameObject& r = scene.CreateObject("r", &p);
    // The children were o, q, r. Moving r to 0 shifts the others back and keeps their order, and
    // as last of three it has index 2 again.
    r.SetSiblingIndex(0);
    EXPECT_EQ(p.children(), (std::vector<GameObject*>{&r, &o, &q}));
    r.SetAsLastSibling();
    EXPECT_EQ(r.siblingIndex(), 2);
    // Cameras select layers by bit, and 32 lies just past the last bit of a 32-bit mask.
    EXPECT_THROW(o.SetLayer(32), std::out_of_range);
}

}  // namespace
}  // namespace bramble::platform
