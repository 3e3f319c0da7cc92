#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "host/Account.hpp"
#include "host/Catalogue.hpp"
#include "host/PlaceProximities.hpp"
#include "OrvaneProvider/Provider.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace host {

// The host's content provider: a back end played by a catalogue. Each fetch
// is answered `latency` seconds later (on the kit's wall clock), on the
// provider's own queue, never from inside fetchContent: with the contents of
// the places the catalogue knows, and the others as unresolved. While a
// failure set by failFor() lasts at the time of the call, the answer is an
// error of that kind instead.
//
// The receiver is held weakly while the answer waits: a resolver that went
// away gets nothing. Destroying the provider drops the answers not yet given.
//
// Threads: not thread-safe. In the simulated world every queue, the
// resolver's and the provider's own included, runs on the thread that drives
// the world: fetchContent, failFor and the counters are all called there.
class CatalogueProvider final : public orvane::Provider {
public:
    enum class Failure { none, backend, network };

    static constexpr int kBackendErrorCode = 503;
    static constexpr int kNetworkErrorCode = -1009;

    // `epochSeconds`: the world's time at scenario second 0 (seconds since
    // 1970), which puts the contents' campaigns on the world's calendar.
    // `proximities`: what the contents read their place's proximity from.
    // REQUIRES: account is not null; latency >= 0.
    CatalogueProvider(std::shared_ptr<const Catalogue> catalogue, double latency, std::shared_ptr<Account> account,
                      double epochSeconds, std::shared_ptr<const PlaceProximities> proximities = nullptr);

    void fetchContent(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>& context,
                      const std::shared_ptr<orvane::Receiver>& receiver) override;

    // Calls made from now until `seconds` later fail with `failure`
    // (none: the back end works again at once).
    void failFor(Failure failure, double seconds);

    std::size_t fetchCount() const { return fetches_; }
    std::size_t errorCount() const { return errors_; }

private:
    // The failure in force now, if any.
    Failure currentFailure() const;
    void answer(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places, Failure failure,
                double requestTime, const std::weak_ptr<orvane::Receiver>& receiver);

    const std::shared_ptr<const Catalogue> catalogue_;
    const double latency_;
    const double epochSeconds_;
    const std::shared_ptr<const PlaceProximities> proximities_;
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<orvane::DispatchQueue> queue_;
    const orvane::TimeProviderAbsolute clock_;
    Failure failure_ = Failure::none;
    double failureEnds_ = 0; // wall-clock seconds
    std::size_t fetches_ = 0;
    std::size_t errors_ = 0;
};

} // namespace host
