#pragma once

#include "host/Account.hpp"
#include "platform/SpeechSynthesizer.hpp"

#include <memory>

namespace host {

// The speech synthesiser as the kit sees it in the host: every utterance goes
// to the simulated synthesiser, and is written to the account (kind "speech")
// with its rate and pitch when the kit hands it over.
//
// Threads: the thread that drives the world.
class RecordingSpeechSynthesizer final : public platform::SpeechSynthesizer {
public:
    // REQUIRES: synthesizer and account are not null.
    RecordingSpeechSynthesizer(std::shared_ptr<platform::SpeechSynthesizer> synthesizer,
                               std::shared_ptr<Account> account);

    void speak(platform::SpeechUtterance utterance) override;

private:
    const std::shared_ptr<platform::SpeechSynthesizer> synthesizer_;
    const std::shared_ptr<Account> account_;
};

} // namespace host
