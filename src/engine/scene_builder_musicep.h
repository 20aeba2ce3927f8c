#pragma once

// The scene objects of the music gallery and of the episode select.

namespace bramble {

namespace platform {
class GameObject;
class Scene;
}  // namespace platform

// "GalleryMusic": the definition's root "MusicDef", the track grid "TrackArea/Viewport/Tracks"
// with its scroll bar, the hidden track template; the player logic and the screen.
// "EpisodeList": the definition's root "EpisodeDef", "Heading/Text_Episodeselect", the list
// "ItemArea/Viewport/Items" with six episode buttons (0 to 5) and its scroll bar; the screen.
void BuildExtrasScreens(platform::Scene& scene, platform::GameObject& galleryMusic, platform::GameObject& episodeList);

}  // namespace bramble
