/*
 * Records each utterance the kit hands over in the account as a "speech" line, with text, rate and
 * pitch, and then passes it to the wrapped synthesizer. The float rate and pitch are first turned
 * into the double with the same shortest decimal, so they read as written.
 */
#include "host/RecordingSpeechSynthesizer.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <charconv>
#include <cstdlib>

namespace host {
namespace {

// The float's shortest decimal, as a double: 0.4F is 0.4, not 0.4000000059604645.
double shortest(float value) {
    char digits[32];
    // One byte is kept back for the NUL written next. Without a precision, std::to_chars writes
    // the shortest text that reads back as the same float.
    const auto end = std::to_chars(digits, digits + sizeof digits - 1, value).ptr;
    *end = '\0';
    return std::strtod(digits, nullptr);
}

} // namespace

RecordingSpeechSynthesizer::RecordingSpeechSynthesizer(std::shared_ptr<platform::SpeechSynthesizer> synthesizer,
                                                       std::shared_ptr<Account> account)
    : synthesizer_(std::move(synthesizer)), account_(std::move(account)) {}

void RecordingSpeechSynthesizer::speak(platform::SpeechUtterance utterance) {
    const double rate = shortest(utterance.rate);
    const double pitch = shortest(utterance.pitchMultiplier);
    account_->record("speech",
                     "spoken \"" + utterance.text + "\" (rate " + orvane::NumberUtils::doubleText(rate) + ", pitch " +
                         orvane::NumberUtils::doubleText(pitch) + ")",
                     [&] {
                         return Account::Fields{{"text", utterance.text}, {"rate", rate}, {"pitch", pitch}};
                     });
    // The utterance is moved only after record, whose text and field callback both read it.
    synthesizer_->speak(std::move(utterance));
}

} // namespace host
