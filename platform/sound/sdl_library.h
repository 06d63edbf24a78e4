// SPDX-License-Identifier: MIT
#pragma once
// SDL2, loaded only when the sound device is opened: a run without sound (--version, a
// headless run, --mute) loads none of SDL's libraries, and a machine without SDL2 plays in
// silence. SDL's headers give the types; these few functions are all the game calls.
#include <SDL.h>

#include <string>

namespace zumi {

struct SdlLibrary {
    decltype(&SDL_SetHint) set_hint;
    decltype(&SDL_LogSetOutputFunction) log_set_output_function;
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_QuitSubSystem) quit_subsystem;
    decltype(&SDL_GetError) get_error;
    decltype(&SDL_OpenAudioDevice) open_audio_device;
    decltype(&SDL_PauseAudioDevice) pause_audio_device;
    decltype(&SDL_CloseAudioDevice) close_audio_device;
    decltype(&SDL_GetCurrentAudioDriver) get_current_audio_driver;
};

// What the game asks of a device: its samples, 16-bit mono at the synthesiser's rate, in
// blocks of `block` samples handed to `callback`.
SDL_AudioSpec game_stream_spec(Uint16 block, SDL_AudioCallback callback, void* userdata);

// The library of that name, loaded once and kept; null, with why_not set ("cannot load
// NAME"), when it is missing or lacks a function.
const SdlLibrary* load_sdl(const std::string& name, std::string& why_not);

}  // namespace zumi
