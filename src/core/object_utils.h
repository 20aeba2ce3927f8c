#pragma once

#include <utility>

namespace bramble {

// Scene-wide object queries. The scene lives above this library, so the query takes the scene as
// a parameter: any type with FindAllOfType<T>(includeInactive) (the platform's Scene) will do.
struct ObjectUtils {
    // Every loaded object of type T in the scene, active or not.
    template <typename T, typename Scene>
    static auto FindNonPersistentObjectsOfType(Scene& scene) {
        return scene.template FindAllOfType<T>(true);
    }
};

}  // namespace bramble
