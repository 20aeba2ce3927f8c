/*
 * Runs the life of a tree of objects and their components, from creation or cloning through waking
 * and frame updates to destruction. The scene owns its objects through store_, while roots_ and
 * children_ are plain pointers that give the tree its order; an object owns its components.
 * Activate and Deactivate carry activity down the tree and turn components live or not, and a live
 * component gets Start before its first Update. Destroy only marks and queues; DestroyPending
 * frees later and refuses to run during an update walk, so a walk does not lose the components it
 * is visiting.
 */
#include "platform/scene.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "core/log.h"
#include "platform/transform.h"

namespace bramble::platform {

namespace detail {
// The object that the next Component built on this thread will belong to. It is returned by
// reference so that the constructors can take and clear it and OwnerScope can set and restore it.
GameObject*& ConstructingOwner() noexcept {
    thread_local GameObject* owner = nullptr;
    return owner;
}
}  // namespace detail

namespace {

// Call it only inside a catch block: it rethrows the exception being handled to learn its type,
// and a bare throw with nothing being handled ends the program.
std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Restores the constructing-owner slot however the construction ends.
struct OwnerScope {
    GameObject*& slot;
    GameObject* previous;
    // Keeps the earlier owner, so scopes can nest when building one component leads to building
    // another.
    OwnerScope(GameObject* owner) : slot(detail::ConstructingOwner()), previous(slot) { slot = owner; }
    ~OwnerScope() { slot = previous; }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;
};

}  // namespace

// ---- Component ----

Component::Component() : owner_(std::exchange(detail::ConstructingOwner(), nullptr)) {}

// Copies settings, not life: the waking, live, started and queue state and the list indices are
// left out, so a copy begins as a component that was never woken. The owner comes from the slot
// and not from `other`; taking it also clears the slot, so a second component built inside the
// same scope does not claim the object.
Component::Component(const Component& other)
    : Object(other),
      owner_(std::exchange(detail::ConstructingOwner(), nullptr)),
      cloner_(other.cloner_),
      enabled_(other.enabled_),
      hasUpdate_(other.hasUpdate_),
      hasLateUpdate_(other.hasLateUpdate_),
      isTransform_(other.isTransform_) {}

// transform(), scene() and StartTask all come through here, so each throws InvalidOperation on a
// component without an owner.
GameObject& Component::gameObject() const {
    if (!owner_) throw InvalidOperation("The component is not attached to an object.");
    return *owner_;
}

Transform& Component::transform() const { return gameObject().transform(); }

Scene& Component::scene() const { return gameObject().scene(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before Awake or on an inactive object only the flag changes; Activate or Attach reads it
    // later. A component that disables itself in Awake therefore never gets OnEnable for that
    // activation.
    if (!owner_ || !awoken_ || !owner_->activeInHierarchy_) return;
    if (enabled) {
        owner_->scene_->EnableComponent(*this);
    } else {
        owner_->scene_->DisableComponent(*this);
    }
}

TaskHandle Component::StartTask(Task task) { return scene().tasks().Start(std::move(task), handleId()); }

std::unique_ptr<Component> Component::CloneComponent() const {
    if (!cloner_) {
        throw InvalidOperation(std::string("A component of this type cannot be cloned: ") + typeid(*this).name());
    }
    return cloner_(*this);
}

// ---- GameObject ----

GameObject::GameObject(Key, Scene& scene, std::string name, bool rect) : scene_(&scene), name_(std::move(name)) {
    // The Transform is always components_[0], which is why the cloning loops start at 1. Its owner
    // is set by hand, whatever the slot held, and it is not passed to Register, so it is in
    // neither update list.
    std::unique_ptr<Transform> t;
    if (rect) {
        t = std::make_unique<RectTransform>();
    } else {
        t = std::make_unique<Transform>();
    }
    t->owner_ = this;
    t->isTransform_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

// activeSelf_ is the object's own wish; activeInHierarchy_ also needs every ancestor active. Under
// an inactive parent, SetActive(true) records the wish and Activate returns at once; the callbacks
// come when the parent is activated.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (active) {
        scene_->Activate(*this);
    } else {
        scene_->Deactivate(*this);
    }
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) throw std::out_of_range("A layer is a number from 0 to 31.");
    layer_ = layer;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // The same parent is a complete no-op: the object keeps its place among its siblings.
    if (parent == parent_) return;
    if (parent) {
        if (parent->scene_ != scene_) throw std::invalid_argument("Cannot parent an object into another scene.");
        // IsChildOf counts the object itself, so this also refuses making an object its own
        // parent. A cycle would make the recursive walks endless.
        if (parent->IsChildOf(*this)) throw std::invalid_argument("Cannot parent an object under itself.");
    }
    Vector3 worldPosition;
    Quaternion worldRotation;
    Vector3 worldScale;
    // The world pose must be read before Unlink, while the old parent still takes part in it.
    if (worldPositionStays) {
        worldPosition = transform_->position();
        worldRotation = transform_->rotation();
        worldScale = transform_->lossyScale();
    }
    const bool wasActive = activeInHierarchy_;
    scene_->Unlink(*this);
    scene_->Link(*this, parent, parent ? parent->children_.size() : scene_->roots_.size());
    if (worldPositionStays) {
        transform_->SetRotation(worldRotation);
        Vector3 parentScale = parent ? parent->transform_->lossyScale() : Vector3::one();
        // World scale 6 under a parent scale of 2 gives local scale 3. On an axis where the
        // parent's scale is 0 no local value can restore the world one, so the world value is used
        // as it is.
        auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
        transform_->SetLocalScale({divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                                   divide(worldScale.z, parentScale.z)});
        transform_->SetPosition(worldPosition);
    }
    // Callbacks run only if the move changes the effective state, and only after the new links and
    // pose are in place, so they see the final position in the tree.
    const bool shouldBeActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (wasActive && !shouldBeActive) scene_->Deactivate(*this);
    if (!wasActive && shouldBeActive) scene_->Activate(*this);
}

// An object not yet linked, such as the top of a copy during OnCloned, is not in roots_, and the
// result is then the number of roots.
int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts places after the object has been taken out. With A, B, C, moving A to 1
    // gives B, A, C; SetAsLastSibling passes 3, which is clamped to 2, the end.
    const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + clamped, this);
}

void GameObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()));
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (o == &ancestor) return true;
    }
    return false;
}

// Follows a path of child names from this object, inactive ones included. Each step takes the
// first child of that name and never backtracks, so with two children "A" a path through the
// second is not found. An empty path is the object itself; an empty segment, as in "A//B" or "A/",
// gives null.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    if (path.empty()) return const_cast<GameObject*>(current);
    std::size_t pos = 0;
    while (true) {
        const std::size_t slash = path.find('/', pos);
        const std::string_view segment =
            path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (segment.empty()) return nullptr;
        const GameObject* next = nullptr;
        for (const GameObject* c : current->children_) {
            if (c->name_ == segment) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return const_cast<GameObject*>(current);
}

RectTransform* GameObject::rectTransform() const noexcept {
    return transform_->rect_ ? static_cast<RectTransform*>(transform_) : nullptr;
}

// Wakes the component at once on an active object; otherwise Awake waits for Activate. Registering
// comes first, so Update order follows the order of attaching even when Awake attaches more
// components.
Component& GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    components_.push_back(std::move(component));
    scene_->Register(c);
    if (activeInHierarchy_) {
        c.awoken_ = true;
        scene_->SafeCall(c, &Component::Awake, "Awake");
        // Awake may have disabled the component, deactivated the object or asked for destruction,
        // so all three are checked again. If it already enabled the component, EnableComponent
        // does nothing.
        if (c.enabled_ && activeInHierarchy_ && !c.destroyRequested_) scene_->EnableComponent(c);
    }
    return c;
}

// ---- Scene ----

Scene::Scene() : ownClock_(std::make_unique<ManualClock>()), clock_(ownClock_.get()) {
    tasks_ = std::make_unique<TaskScheduler>(*clock_);
}

// The clock is borrowed, not owned, and must outlive the scene.
Scene::Scene(Clock& clock) : clock_(&clock), tasks_(std::make_unique<TaskScheduler>(clock)) {}

Scene::~Scene() {
    tearingDown_ = true;
    tasks_->CancelAll();
    // Destroying runs OnDisable/OnDestroy, which may create or destroy more: go until empty.
    while (!roots_.empty()) {
        // Works on a copy because freeing a root removes it from roots_. A root that a callback
        // creates, even one it also passes to Destroy, is still in roots_ and goes in the next
        // round, so the pending queues can be emptied.
        std::vector<GameObject*> roots = roots_;
        for (GameObject* r : roots) {
            if (!r->destroyRequested_) MarkDestroy(*r);
        }
        for (GameObject* r : roots) DestroyNow(*r);
        pendingObjects_.clear();
        pendingComponents_.clear();
    }
    while (!store_.empty()) Free(*store_.back());  // detached leftovers of a failed clone
    // Callbacks during the teardown may have started tasks after the first cancel.
    tasks_->CancelAll();
}

// Makes an object that the store owns but the tree does not show: it has no parent, is not in
// roots_ and is inactive. storeIndex_ lets Free find its slot without a search.
GameObject& Scene::CreateDetached(std::string name, bool rect) {
    auto object = std::make_unique<GameObject>(GameObject::Key{}, *this, std::move(name), rect);
    GameObject& o = *object;
    o.storeIndex_ = store_.size();
    store_.push_back(std::move(object));
    return o;
}

// The object is active on return if its parent is, so a component attached afterwards gets Awake
// inside Attach.
GameObject& Scene::Create(std::string name, GameObject* parent, bool rect) {
    if (parent && parent->scene_ != this) throw std::invalid_argument("The parent belongs to another scene.");
    GameObject& o = CreateDetached(std::move(name), rect);
    Link(o, parent, parent ? parent->children_.size() : roots_.size());
    Activate(o);
    return o;
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) { return Create(std::move(name), parent, false); }

GameObject& Scene::CreateUIObject(std::string name, GameObject* parent) { return Create(std::move(name), parent, true); }

// Does not look for an earlier place in the tree: the object must be new or unlinked first, or it
// would be listed twice.
void Scene::Link(GameObject& o, GameObject* parent, std::size_t index) {
    o.parent_ = parent;
    auto& list = parent ? parent->children_ : roots_;
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), &o);
}

void Scene::Unlink(GameObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), &o);
    // A detached object is in no list, and that is accepted: Free relies on it when it drops a
    // failed clone.
    if (it != list.end()) list.erase(it);
    o.parent_ = nullptr;
}

// Stores the position in each list so that Unregister can clear the slot directly. Being listed
// does not mean being called: the walks also check that the component is live and started.
void Scene::Register(Component& c) {
    if (c.hasUpdate_) {
        c.updateIndex_ = static_cast<std::int32_t>(updaters_.size());
        updaters_.push_back(&c);
    }
    if (c.hasLateUpdate_) {
        c.lateIndex_ = static_cast<std::int32_t>(lateUpdaters_.size());
        lateUpdaters_.push_back(&c);
    }
}

void Scene::Unregister(Component& c) {
    if (c.updateIndex_ >= 0) {
        // The slot is set to null and not erased, because erasing would shift the entries under a
        // running walk and make the other stored indices wrong. Compact removes the gaps later.
        updaters_[static_cast<std::size_t>(c.updateIndex_)] = nullptr;
        c.updateIndex_ = -1;
        listsDirty_ = true;
    }
    if (c.lateIndex_ >= 0) {
        lateUpdaters_[static_cast<std::size_t>(c.lateIndex_)] = nullptr;
        c.lateIndex_ = -1;
        listsDirty_ = true;
    }
    if (c.startQueued_) {
        std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
        c.startQueued_ = false;
    }
    std::replace(pendingComponents_.begin(), pendingComponents_.end(), &c, static_cast<Component*>(nullptr));
}

void Scene::Compact() {
    // Waits while a walk is running, since moving entries would make it skip some. Afterwards the
    // stored indices are renumbered: with X, null, Y, Y goes from 2 to 1.
    if (!listsDirty_ || iterating_) return;
    std::erase(updaters_, nullptr);
    std::erase(lateUpdaters_, nullptr);
    for (std::size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->updateIndex_ = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) {
        lateUpdaters_[i]->lateIndex_ = static_cast<std::int32_t>(i);
    }
    std::erase(pendingStart_, nullptr);
    listsDirty_ = false;
}

// Keeps one component's exception from stopping the others. The callers set awoken_, live_ or
// started_ before the call, so a callback that throws still counts as done and is not tried again.
void Scene::SafeCall(Component& c, void (Component::*fn)(), const char* what) {
    try {
        (c.*fn)();
    } catch (...) {
        const std::string name = c.owner_ ? c.owner_->name_ : std::string();
        log::Error(std::string("Exception in ") + what + " of '" + name + "': " + DescribeCurrentException());
    }
}

void Scene::QueueStart(Component& c) {
    // Start runs once in a component's life, so enabling it again after it has started queues
    // nothing, and one already waiting is not queued twice.
    if (c.started_ || c.startQueued_ || c.isTransform_) return;
    c.startQueued_ = true;
    pendingStart_.push_back(&c);
}

void Scene::EnableComponent(Component& c) {
    if (c.live_) return;
    // The flag changes before the callback, so an OnEnable that disables its own component gets a
    // matching OnDisable. Queuing first puts this component's Start ahead of those that its
    // OnEnable enables.
    c.live_ = true;
    QueueStart(c);
    SafeCall(c, &Component::OnEnable, "OnEnable");
}

void Scene::DisableComponent(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    SafeCall(c, &Component::OnDisable, "OnDisable");
}

// Goes down from an object whose parent is active, waking components that have not been woken and
// enabling those switched on, parent before children. It stops at an object that is off itself, so
// that whole branch stays asleep.
void Scene::Activate(GameObject& o) {
    if (o.activeInHierarchy_ || !o.activeSelf_) return;
    if (o.parent_ && !o.parent_->activeInHierarchy_) return;
    o.activeInHierarchy_ = true;
    // Loops by index because callbacks may add components or children and so reallocate the
    // vectors. Something added on the way is reached too, but awoken_ and live_ keep it from being
    // called twice.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy_) return;  // a callback deactivated it again
        Component& c = *o.components_[i];
        if (!c.awoken_) {
            c.awoken_ = true;
            SafeCall(c, &Component::Awake, "Awake");
        }
        if (c.enabled_ && o.activeInHierarchy_ && !c.destroyRequested_) EnableComponent(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        if (!o.activeInHierarchy_) return;
        Activate(*o.children_[i]);
    }
}

void Scene::Deactivate(GameObject& o) {
    if (!o.activeInHierarchy_) return;
    // Cleared before the callbacks, so code in OnDisable already sees the object as inactive, and
    // a component attached there is not woken.
    o.activeInHierarchy_ = false;
    for (std::size_t i = 0; i < o.components_.size(); ++i) DisableComponent(*o.components_[i]);
    for (std::size_t i = 0; i < o.children_.size(); ++i) Deactivate(*o.children_[i]);
}

// Returns only objects active in the hierarchy. A name with a slash is a path from a root:
// "/Canvas/Panel" loses its first slash and splits into root "Canvas" and rest "Panel". "/Canvas"
// leaves an empty rest, which means the root itself, while "Canvas/" is refused. A plain name is
// searched for in the whole tree.
GameObject* Scene::Find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        if (name.front() == '/') name.remove_prefix(1);
        const std::size_t slash = name.find('/');
        const std::string_view rootName = name.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        if (rootName.empty() || (slash != std::string_view::npos && rest.empty())) return nullptr;
        for (GameObject* r : roots_) {
            if (r->name_ != rootName) continue;
            GameObject* found = r->Find(rest);
            // Roots may share a name, so a missing or inactive result moves on to the next root.
            if (found && found->activeInHierarchy_) return found;
        }
        return nullptr;
    }
    // Depth first, skipping inactive subtrees (nothing under them is active).
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_) continue;
        if (o->name_ == name) return o;
        // Pushed in reverse, so the first child is popped first and the search keeps hierarchy
        // order.
        stack.insert(stack.end(), o->children_.rbegin(), o->children_.rend());
    }
    return nullptr;
}

// Copies an object and everything under it without waking anything. The map links each original
// object, Transform and component to its copy for OnCloned to use. The copy is entered in made_
// before its components are built, so that Clone can find and free it if a later step throws.
GameObject& Scene::CopyTree(const GameObject& from, CloneMap& map) {
    GameObject& copy = CreateDetached(from.name_, from.transform_->rect_);
    map.map_[&from] = &copy;
    map.made_.push_back(&copy);
    map.map_[from.transform_] = copy.transform_;
    copy.activeSelf_ = from.activeSelf_;
    copy.layer_ = from.layer_;
    copy.transform_->CopyPose(*from.transform_);
    for (std::size_t i = 1; i < from.components_.size(); ++i) {
        const Component& src = *from.components_[i];
        std::unique_ptr<Component> c;
        {
            OwnerScope scope(&copy);
            c = src.CloneComponent();
        }
        const Component* made = c.get();
        // Catches a hook inherited from a base class, which would return a base object without the
        // derived part.
        if (!made || typeid(*made) != typeid(src)) {
            throw InvalidOperation(std::string("A clone hook must copy its own type: ") + typeid(src).name());
        }
        // Set again here because a hook may build its result without the copy constructor, which
        // would leave these fields at their defaults.
        c->owner_ = &copy;
        c->cloner_ = src.cloner_;
        c->enabled_ = src.enabled_;
        c->hasUpdate_ = src.hasUpdate_;
        c->hasLateUpdate_ = src.hasLateUpdate_;
        c->isTransform_ = false;
        map.map_[&src] = c.get();
        Component& ref = *c;
        copy.components_.push_back(std::move(c));
        Register(ref);
    }
    for (const GameObject* child : from.children_) {
        GameObject& childCopy = CopyTree(*child, map);
        Link(childCopy, &copy, copy.children_.size());
    }
    return copy;
}

void Scene::CollectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (std::size_t i = 0; i < o.children_.size(); ++i) CollectSubtree(*o.children_[i], out);
}

// Works in three stages: copy the tree, let each component adjust its references in OnCloned, then
// link and activate. Awake therefore never sees a half-built copy. Linking last also allows a
// parent that lies inside the original, since the copying is over by then.
GameObject& Scene::Clone(const GameObject& original, GameObject* parent) {
    if (original.scene_ != this) throw std::invalid_argument("Cannot clone an object of another scene.");
    if (parent && parent->scene_ != this) throw std::invalid_argument("The parent belongs to another scene.");
    CloneMap map;
    GameObject* copy = nullptr;
    try {
        copy = &CopyTree(original, map);
    } catch (...) {
        // Nothing was linked or woken: drop whatever was made.
        std::vector<GameObject*> detached;
        for (GameObject* o : map.made_) {
            if (!o->parent_) detached.push_back(o);
        }
        for (GameObject* o : detached) Free(*o);
        throw;
    }
    // The list is fixed before the hooks run, so objects that a hook adds get no OnCloned.
    std::vector<GameObject*> all;
    CollectSubtree(*copy, all);
    for (GameObject* o : all) {
        for (std::size_t i = 1; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            try {
                c.OnCloned(map);
            } catch (...) {
                log::Error("Exception in OnCloned of '" + o->name_ + "': " + DescribeCurrentException());
            }
        }
    }
    Link(*copy, parent, parent ? parent->children_.size() : roots_.size());
    Activate(*copy);
    return *copy;
}

// Marks the whole subtree at once, so the walks skip its components from now on and a later
// Destroy on any part of it does nothing. Only the top object is queued.
void Scene::MarkDestroy(GameObject& o) {
    o.destroyRequested_ = true;
    for (auto& c : o.components_) c->destroyRequested_ = true;
    for (GameObject* child : o.children_) MarkDestroy(*child);
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->destroyRequested_) return;
    if (object->scene_ != this) throw std::invalid_argument("The object belongs to another scene.");
    MarkDestroy(*object);
    pendingObjects_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    if (component->isTransform_) throw InvalidOperation("A Transform goes only with its object.");
    if (!component->owner_ || component->owner_->scene_ != this) {
        throw std::invalid_argument("The component does not belong to this scene.");
    }
    component->destroyRequested_ = true;
    pendingComponents_.push_back(component);
}

// The callbacks run while the component is still in its object's list. It is looked up only after
// them, since they may have changed that list.
void Scene::DestroyComponentNow(Component& c) {
    DisableComponent(c);
    if (c.awoken_) SafeCall(c, &Component::OnDestroy, "OnDestroy");
    Unregister(c);
    GameObject& o = *c.owner_;
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it == o.components_.end()) return;
    // Taken out of the vector before it is deleted, so its destructor runs when the object no
    // longer lists it.
    std::unique_ptr<Component> doomed = std::move(*it);
    o.components_.erase(it);
    doomed.reset();
}

void Scene::DestroyNow(GameObject& o) {
    Deactivate(o);  // OnDisable through the subtree
    std::vector<GameObject*> subtree;
    CollectSubtree(o, subtree);
    // OnDestroy reaches the whole subtree before anything is freed, so callbacks can still use
    // each other's objects. Components that were never woken get no OnDestroy.
    for (GameObject* s : subtree) {
        for (std::size_t i = 0; i < s->components_.size(); ++i) {
            Component& c = *s->components_[i];
            if (c.awoken_) SafeCall(c, &Component::OnDestroy, "OnDestroy");
        }
    }
    Free(o);
}

// Releases a subtree without any callbacks; DestroyNow makes those first, and a failed clone needs
// none. Queue entries become null instead of being erased, and DestroyPending skips them.
void Scene::Free(GameObject& o) {
    std::vector<GameObject*> subtree;
    CollectSubtree(o, subtree);
    Unlink(o);
    for (GameObject* s : subtree) {
        for (auto& c : s->components_) Unregister(*c);
        std::replace(pendingObjects_.begin(), pendingObjects_.end(), s, static_cast<GameObject*>(nullptr));
    }
    // Children first, so nothing freed is reachable from a live parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* s = *it;
        const std::size_t index = s->storeIndex_;
        std::unique_ptr<GameObject> doomed = std::move(store_[index]);
        // The last object fills the gap and takes over its index. With four objects, freeing index
        // 1 moves the one at 3 to 1, and the store shrinks to three.
        if (index + 1 != store_.size()) {
            store_[index] = std::move(store_.back());
            store_[index]->storeIndex_ = index;
        }
        store_.pop_back();
        doomed->children_.clear();
        doomed.reset();
    }
}

// Handles all waiting components, then one object, and repeats until both queues are empty, so
// whatever OnDisable or OnDestroy adds goes in the same call. Each entry leaves its queue before
// it is destroyed, so callbacks can safely append to it.
void Scene::DestroyPending() {
    if (iterating_) return;
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        while (!pendingComponents_.empty()) {
            Component* c = pendingComponents_.front();
            pendingComponents_.erase(pendingComponents_.begin());
            if (c) DestroyComponentNow(*c);
        }
        if (!pendingObjects_.empty()) {
            GameObject* o = pendingObjects_.front();
            pendingObjects_.erase(pendingObjects_.begin());
            if (o) DestroyNow(*o);
        }
    }
    Compact();
}

namespace {
// Marks the update lists as being walked; only the outermost walk clears the mark.
class IterationScope {
public:
    // Remembers whether the flag was already set, so a nested walk leaves it set for the outer
    // one.
    explicit IterationScope(bool& flag) : flag_(flag), outer_(!flag) { flag_ = true; }
    ~IterationScope() {
        if (outer_) flag_ = false;
    }
    IterationScope(const IterationScope&) = delete;
    IterationScope& operator=(const IterationScope&) = delete;

private:
    bool& flag_;
    bool outer_;
};
}  // namespace

void Scene::RunUpdates() {
    const IterationScope scope(iterating_);

    // Start may enable more components, which go into the emptied queue and are started in the
    // next round, before any Update of this call.
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c) continue;
            c->startQueued_ = false;
            // A component disabled while it waited is dropped without being started; since
            // startQueued_ is now false, enabling it again queues it anew.
            if (c->started_ || !c->live_ || c->destroyRequested_) continue;
            c->started_ = true;
            SafeCall(*c, &Component::Start, "Start");
        }
    }
    // The count is fixed first, so components registered during the walk wait for the next call.
    // An older one activated by an Update is live but not started, so it waits too. Entries are
    // read by index because the vector may grow.
    const std::size_t count = updaters_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updaters_[i];
        if (c && c->live_ && c->started_ && !c->destroyRequested_) SafeCall(*c, &Component::Update, "Update");
    }
}

void Scene::RunLateUpdates() {
    const IterationScope scope(iterating_);

    const std::size_t count = lateUpdaters_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = lateUpdaters_[i];
        // A component first enabled during Update has not had Start yet, so its LateUpdate waits
        // until a later RunUpdates has started it.
        if (c && c->live_ && c->started_ && !c->destroyRequested_) {
            SafeCall(*c, &Component::LateUpdate, "LateUpdate");
        }
    }
}

}  // namespace bramble::platform
