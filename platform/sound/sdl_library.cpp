// SPDX-License-Identifier: MIT
#include "platform/sound/sdl_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/sound/square_synth.h"

namespace zumi {

namespace {

// F is deduced from the field passed in, so the untyped address from dlsym is cast to the type
// SDL's header declares; a missing symbol leaves the field null and returns false.
template <typename F>
bool find(void* library, const char* symbol, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, symbol));
    return function != nullptr;
}

}  // namespace

const SdlLibrary* load_sdl(const std::string& name, std::string& why_not) {
    static std::mutex guard;
    // Adding to a map moves no other entry, so pointers returned earlier stay valid. Only complete
    // libraries enter, so a name that failed is tried afresh at the next call.
    static std::map<std::string, SdlLibrary> loaded;
    // Held through the loading too, so two threads asking for one name cannot both load it.
    const std::lock_guard lock(guard);
    if (const auto it = loaded.find(name); it != loaded.end()) return &it->second;
    const auto refuse = [&]() -> const SdlLibrary* {
        why_not = "cannot load " + name;
        return nullptr;
    };
    // Never closed: SDL's threads and handlers may outlive any one device.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return refuse();
    SdlLibrary sdl{};
    if (!find(library, "SDL_SetHint", sdl.set_hint) ||
        !find(library, "SDL_LogSetOutputFunction", sdl.log_set_output_function) ||
        !find(library, "SDL_InitSubSystem", sdl.init_subsystem) ||
        !find(library, "SDL_QuitSubSystem", sdl.quit_subsystem) ||
        !find(library, "SDL_GetError", sdl.get_error) ||
        !find(library, "SDL_OpenAudioDevice", sdl.open_audio_device) ||
        !find(library, "SDL_PauseAudioDevice", sdl.pause_audio_device) ||
        !find(library, "SDL_CloseAudioDevice", sdl.close_audio_device) ||
        !find(library, "SDL_GetCurrentAudioDriver", sdl.get_current_audio_driver))
        return refuse();
    return &loaded.emplace(name, sdl).first->second;
}

SDL_AudioSpec game_stream_spec(Uint16 block, SDL_AudioCallback callback, void* userdata) {
    SDL_AudioSpec stream{};
    stream.freq = static_cast<int>(sample_rate);
    // The machine's own byte order, so the callback can write std::int16_t straight into SDL's
    // buffer.
    stream.format = AUDIO_S16SYS;
    stream.channels = 1;
    // Counted in sample frames, not bytes: with one channel, 480 here reaches the callback as 960
    // bytes.
    stream.samples = block;
    stream.callback = callback;
    stream.userdata = userdata;
    return stream;
}

}  // namespace zumi
