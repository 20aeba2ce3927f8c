#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error.h"
#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/task.h"

// The scene: a forest of GameObjects, each with ordered children and an ordered list of
// components, the first of which is its Transform (a RectTransform for interface objects).
//
// Component lifecycle, driven by the scene and the frame driver:
//   Awake      once, when the component first sits on an object active in the hierarchy
//              (at AddComponent, or when the object is activated later), whether enabled or not;
//   OnEnable   each time it becomes enabled on an active object (right after Awake the first time);
//   Start      once, in the update phase of the first frame that finds it enabled, before its
//              first Update;
//   Update     every frame in the update phase while enabled (in creation order);
//   LateUpdate every frame in the late phase while enabled;
//   OnDisable  each time it stops being enabled on an active object (disabled, its object
//              deactivated, or destroyed);
//   OnDestroy  when it is destroyed at the end of the frame (only if Awake ran).
// An exception escaping any of these is logged with its message and the frame goes on. A
// component's constructor may use gameObject(); an exception from it leaves nothing attached and
// reaches the caller of AddComponent.
//
// Destroy() is deferred to the end of the frame: until then the object keeps existing (pointers
// stay valid, lookups still find it) but its components get no further Update or LateUpdate.
// Hold a Handle<T> across frames: it reads null once the target has been destroyed.
//
// Clone: Scene::Clone copies an object tree. Each component is copied by its virtual
// CloneComponent(); the default copies through the component type's copy constructor (available
// for every copyable type added with AddComponent<T>); a type that is not copyable overrides
// CloneComponent or cannot be cloned (InvalidOperation). A copy that refers to objects or
// components inside the copied tree re-points those references in OnCloned(map). Events are
// copied without listeners.
//
// Everything here runs on the main thread.
namespace bramble::platform {

class GameObject;
class Scene;
class Transform;
class RectTransform;
class CloneMap;

class Component : public Object {
public:
    virtual ~Component() = default;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const;  // InvalidOperation for a component never attached
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled on an object active in the hierarchy (between OnEnable and OnDisable).
    bool isActiveAndEnabled() const noexcept { return live_; }
    // Destroy() was called on it or its object; it goes at the end of the frame.
    bool destroyRequested() const noexcept { return destroyRequested_; }

    // Starts a deferred task on the scene's scheduler, dropped once this component is destroyed.
    TaskHandle StartTask(Task task);

    // The clone hook (see the top of this file). The copy must have the same dynamic type.
    virtual std::unique_ptr<Component> CloneComponent() const;
    // Called on a fresh copy, once the whole tree is copied and before its Awake.
    virtual void OnCloned(const CloneMap& map) { (void)map; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    Component();
    Component(const Component& other);

private:
    friend class GameObject;
    friend class Scene;
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    GameObject* owner_ = nullptr;
    Cloner cloner_ = nullptr;
    std::int32_t updateIndex_ = -1;
    std::int32_t lateIndex_ = -1;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyRequested_ = false;
    bool hasUpdate_ = false;
    bool hasLateUpdate_ = false;
    bool isTransform_ = false;
};

namespace detail {
// Set while AddComponent or Clone constructs a component, so its constructor knows its object.
GameObject*& ConstructingOwner() noexcept;

template <class T>
inline constexpr bool kInheritsUpdate =
    requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; };
template <class T>
inline constexpr bool kInheritsLateUpdate =
    requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; };
}  // namespace detail

class GameObject final : public Object {
public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& scene() const noexcept { return *scene_; }

    bool activeSelf() const noexcept { return activeSelf_; }
    bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    // Runs Awake/OnEnable or OnDisable through the subtree whose state in the hierarchy changes.
    void SetActive(bool active);

    // Engine layer 0..31 (cameras cull by it); std::out_of_range otherwise.
    int layer() const noexcept { return layer_; }
    void SetLayer(int layer);

    GameObject* parent() const noexcept { return parent_; }
    // nullptr makes it a root. worldPositionStays keeps its world position, rotation and scale.
    // Parenting under itself or a descendant, or into another scene, throws std::invalid_argument.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const noexcept { return children_; }
    std::size_t childCount() const noexcept { return children_.size(); }
    GameObject* child(std::size_t index) const { return children_.at(index); }
    int siblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the sibling range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const GameObject& ancestor) const;  // itself counts

    // A descendant by its path of child names, "a/b/c" (inactive objects too; the first child
    // of each name). An empty path gives this object; an empty segment finds nothing.
    GameObject* Find(std::string_view path) const;

    Transform& transform() const noexcept { return *transform_; }
    // The RectTransform of an interface object, nullptr for a plain one.
    RectTransform* rectTransform() const noexcept;

    bool destroyRequested() const noexcept { return destroyRequested_; }

    template <class T, class... A>
    T& AddComponent(A&&... args);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        }
        return out;
    }
    // Depth first over this object and its descendants; inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* p = GetComponent<T>()) return p;
        for (GameObject* c : children_) {
            if (T* p = c->GetComponentInChildren<T>(includeInactive)) return p;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object or the nearest ancestor with a T.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_) {
            if (T* p = o->GetComponent<T>()) return p;
        }
        return nullptr;
    }

    std::size_t componentCount() const noexcept { return components_.size(); }
    Component& component(std::size_t index) const { return *components_.at(index); }

private:
    friend class Scene;
    friend class Component;
    struct Key {};

public:
    GameObject(Key, Scene& scene, std::string name, bool rect);  // made only by Scene

private:
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_) {
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        }
        for (GameObject* c : children_) c->CollectInChildren(out, includeInactive);
    }
    Component& Attach(std::unique_ptr<Component> component);

    Scene* scene_;
    std::string name_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    std::size_t storeIndex_ = 0;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyRequested_ = false;
};

// Maps originals to their copies during Scene::Clone. Anything outside the copied tree maps to
// itself.
class CloneMap {
public:
    template <class T>
        requires std::is_base_of_v<Object, T>
    T* Map(T* original) const {
        if (!original) return nullptr;
        auto it = map_.find(static_cast<const Object*>(original));
        return it == map_.end() ? original : static_cast<T*>(it->second);
    }
    template <class T>
    Handle<T> Map(const Handle<T>& original) const {
        return Handle<T>(Map(original.get()));
    }

private:
    friend class Scene;
    std::unordered_map<const Object*, Object*> map_;
    std::vector<GameObject*> made_;
};

class Scene {
public:
    // Uses its own ManualClock (for tests that never advance time).
    Scene();
    explicit Scene(Clock& clock);
    // Deactivates and destroys every object (OnDisable, OnDestroy) and drops every task.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Clock& clock() const noexcept { return *clock_; }
    TaskScheduler& tasks() noexcept { return *tasks_; }

    // A new active object with a Transform, at the end of the parent's children (or the roots).
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // The same with a RectTransform (an interface object).
    GameObject& CreateUIObject(std::string name, GameObject* parent = nullptr);

    // The first object active in the hierarchy with this name (depth first over the roots in
    // order). A name with "/" is a path from a root object ("root/child/leaf"; a leading "/" is
    // allowed) whose end must be active in the hierarchy.
    GameObject* Find(std::string_view name) const;

    // Every component of type T (depth first over the roots), on active objects only unless asked.
    template <class T>
    std::vector<T*> FindAllOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* r : roots_) r->CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* FindFirstOfType(bool includeInactive = false) const {
        for (GameObject* r : roots_) {
            if (T* p = r->GetComponentInChildren<T>(includeInactive)) return p;
        }
        return nullptr;
    }

    // Copies the object tree of `original` (names, active flags, layers, transforms, components)
    // under `parent` (or as a root), keeping the local transform values. The copy runs Awake and
    // OnEnable if it lands active in the hierarchy.
    GameObject& Clone(const GameObject& original, GameObject* parent = nullptr);

    // Deferred to the end of the frame. Destroying an object takes its subtree; a Transform goes
    // only with its object (InvalidOperation). Null pointers are ignored.
    void Destroy(GameObject* object);
    void Destroy(GameObject& object) { Destroy(&object); }
    void Destroy(Component* component);
    void Destroy(Component& component) { Destroy(&component); }

    const std::vector<GameObject*>& roots() const noexcept { return roots_; }
    std::size_t objectCount() const noexcept { return store_.size(); }

    // Frame phases (the frame driver calls them in its fixed order).
    // Start for every component due, then Update of every enabled one in creation order.
    void RunUpdates();
    void RunLateUpdates();
    // The end-of-frame destruction: OnDisable/OnDestroy, then the objects and components go
    // (also what a Destroy during those callbacks asks for). Does nothing when called from
    // inside an update phase.
    void DestroyPending();
    bool destroyPending() const noexcept { return !pendingObjects_.empty() || !pendingComponents_.empty(); }

private:
    friend class GameObject;
    friend class Component;

    GameObject& Create(std::string name, GameObject* parent, bool rect);
    void Register(Component& c);
    void Unregister(Component& c);
    void QueueStart(Component& c);
    void Activate(GameObject& o);
    void Deactivate(GameObject& o);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    GameObject& CreateDetached(std::string name, bool rect);
    GameObject& CopyTree(const GameObject& from, CloneMap& map);
    void CollectSubtree(GameObject& o, std::vector<GameObject*>& out);
    void MarkDestroy(GameObject& o);
    void DestroyNow(GameObject& o);
    void Free(GameObject& o);
    void DestroyComponentNow(Component& c);
    void Unlink(GameObject& o);
    void Link(GameObject& o, GameObject* parent, std::size_t index);
    void Compact();
    void SafeCall(Component& c, void (Component::*fn)(), const char* what);

    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::vector<std::unique_ptr<GameObject>> store_;  // ownership; order is not meaningful
    std::vector<GameObject*> roots_;
    std::vector<Component*> updaters_;  // creation order; null where destroyed
    std::vector<Component*> lateUpdaters_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;
    bool listsDirty_ = false;
    bool iterating_ = false;
    bool tearingDown_ = false;
};

template <class T, class... A>
T& GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a Component type");
    static_assert(!std::is_base_of_v<Transform, T>, "an object has exactly one Transform, made with it");
    if (destroyRequested_) throw InvalidOperation("Cannot add a component to a destroyed object.");
    GameObject*& slot = detail::ConstructingOwner();
    GameObject* previous = slot;
    slot = this;
    std::unique_ptr<T> made;
    try {
        made = std::make_unique<T>(std::forward<A>(args)...);
    } catch (...) {
        slot = previous;
        throw;
    }
    slot = previous;
    T& ref = *made;
    Component& base = ref;
    base.owner_ = this;
    if constexpr (std::is_copy_constructible_v<T>) {
        base.cloner_ = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    base.hasUpdate_ = !detail::kInheritsUpdate<T>;
    base.hasLateUpdate_ = !detail::kInheritsLateUpdate<T>;
    Attach(std::move(made));
    return ref;
}

}  // namespace bramble::platform

#include "platform/transform.h"
