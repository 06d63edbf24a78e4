/*
 * Opens silent speakers whatever the setup asks for: sound goes to a SilentSpeaker, and the reason
 * for silence stays empty.
 */
#include "sound/speaker_devices.h"

namespace zumi {

namespace {
class NoSpeakers final : public Speakers {
public:
    Speaker& speaker() override { return silent_; }
    std::string silence_reason() const override { return {}; }

private:
    SilentSpeaker silent_;
};
}  // namespace

std::unique_ptr<Speakers> open_speakers(const SpeakerSetup&) { return std::make_unique<NoSpeakers>(); }

}  // namespace zumi
