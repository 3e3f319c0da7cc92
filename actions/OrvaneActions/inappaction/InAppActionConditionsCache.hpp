#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditions.hpp"
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterClasses.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/utils/LruCache.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

// The conditions strategies by key and the per-place state they update: at
// every foreground update each in-app content in proximity is governed by the
// strategy its keys name, which updates the content's parameter, found in (or
// added to) a store of at most lruCacheSize parameters keyed by the content
// object (its own equality and hash: see PlaceInAppAction).
//
// Thread-safe: updates, lookups, registrations and finished actions take the
// cache's lock (the parameter store also has its own), so a host thread that
// finishes an action never races a delivery. Of the host's code, these run
// under the cache's lock: a strategy's update of a parameter, a visitor given
// to forEachConditions (the in-app manager's hands the strategies their
// settings there) and the contents' own equality and hash (the parameter
// store's keys); none of them may wait for another thread that calls the
// cache. A content's keys, a stored parameter's class name and a parameter
// factory run under no lock of the kit.
class InAppActionConditionsCache {
public:
    using ParameterStore = LRUCache<std::shared_ptr<PlaceInAppAction>, std::shared_ptr<InAppActionConditionsParameter>,
                                    PlaceInAppActionHash, PlaceInAppActionEqual>;
    using ConditionsDictionary = std::map<std::string, std::shared_ptr<InAppActionConditions>, std::less<>>;

    static constexpr std::int64_t lruCacheSize = 50;

    // The four stock strategies and an empty store of lruCacheSize entries.
    InAppActionConditionsCache();

    InAppActionConditionsCache(const InAppActionConditionsCache&) = delete;
    InAppActionConditionsCache& operator=(const InAppActionConditionsCache&) = delete;

    // The registered strategies by key (a copy).
    ConditionsDictionary getConditionsDictionary() const;
    // Replaces every registered strategy (null ones are left out).
    void setConditionsDictionary(const ConditionsDictionary& conditionsDictionary);
    ParameterStore& getInAppActionConditionsParameterCache() { return parameters_; }

    // Registers, in this order, "=", ">=" and "<=" (8 updates to reset, 3
    // before action) and "none", each with a reset time of 60 s and the wall
    // clock, replacing strategies of those keys.
    void initializeStrategies();
    // Registers a strategy under its key, replacing any strategy of that key.
    // Its parameter class is read here, once. Null is ignored.
    void addInAppActionConditions(const std::shared_ptr<InAppActionConditions>& inAppActionConditions);

    // One update of the contents in list order: each is governed by the
    // strategy of its custom key (when hasCustomConditions() and registered),
    // else of its default key ("none" when empty); a content with no
    // registered strategy is skipped with a warning, one whose strategy names
    // no registered parameter class is skipped silently. The parameter stored
    // for a content is kept when its class's simple name is the strategy's
    // parameter class, else replaced by a new one. The contents' keys are
    // read once each, before the cache's lock; a class name is read and a
    // parameter built between two holds of it.
    void updatePlacesInAppActionConditionsIfNeeded(
        const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction);

    // The parameter the update uses for `placeInAppAction` under `strategy`:
    // the stored one when its class fits, else a new one (null when the class
    // is not registered).
    std::shared_ptr<InAppActionConditionsParameter> buildInAppActionConditionsParams(
        const InAppActionConditions& strategy, const std::shared_ptr<PlaceInAppAction>& placeInAppAction);
    // A new parameter of the class the strategy names, or null.
    std::shared_ptr<InAppActionConditionsParameter> buildIAACPFromClassName(
        const InAppActionConditions& strategy, const std::shared_ptr<PlaceInAppAction>& placeInAppAction) const;
    // The parameter class registered as `nameSpace` + "." + `className`, or null.
    static std::shared_ptr<const InAppActionConditionsParameterClasses::Factory> stringClassFromString(
        std::string_view nameSpace, std::string_view className);

    // The parameter stored for a content, or null.
    std::shared_ptr<InAppActionConditionsParameter> get(const std::shared_ptr<PlaceInAppAction>& placeInAppAction);
    // Stores a parameter for a content (nothing for a null one).
    void put(const std::shared_ptr<PlaceInAppAction>& placeInAppAction,
             std::shared_ptr<InAppActionConditionsParameter> inAppActionConditionsParameter);

    // The host finished `placeInAppAction`: its stored parameter becomes done
    // when it is inProgress; otherwise nothing changes. Answers whether it did.
    bool finishAction(const std::shared_ptr<PlaceInAppAction>& placeInAppAction);

    // Runs `visit` on every registered strategy, under the cache's lock (so
    // that a strategy's settings never change during an update).
    void forEachConditions(const std::function<void(InAppActionConditions&)>& visit);

private:
    // A registered strategy with its parameter class, read at registration.
    struct Registered {
        std::shared_ptr<InAppActionConditions> conditions;
        std::string nameSpace;
        std::string parameterClass;
    };

    // A strategy with its key, read before the cache's lock is taken.
    struct Registration {
        std::string key;
        Registered registered;
    };

    // A content of an update, with what the update read of it under no lock.
    struct Pending {
        // Made from its content alone (a value-initialized one would be
        // zeroed first); the update reads the rest.
        explicit Pending(const std::shared_ptr<PlaceInAppAction>& place) : place(&place) {}

        const std::shared_ptr<PlaceInAppAction>* place;
        bool hasCustomConditions = false;
        std::string customConditions;
        std::string defaultConditions;
        // The parameter the store held for it when last looked at, and the
        // qualified name of its class once read.
        std::shared_ptr<InAppActionConditionsParameter> stored;
        std::string_view storedClass;
        bool storedClassRead = false;
    };

    // The parameter built for one content of an update, of the class that
    // content's strategy named then (null when that class is not registered).
    struct Built {
        std::size_t pending = static_cast<std::size_t>(-1);
        bool made = false;
        std::string nameSpace;
        std::string parameterClass;
        std::shared_ptr<InAppActionConditionsParameter> parameter;
    };

    // An update's working space, kept by the cache for the next update (its
    // capacity with it) and emptied after every update, after the lock.
    struct UpdateBuffer {
        std::vector<Pending> pending;
        Built built;
        ParameterStore::Dropped dropped;
    };
    class UpdateBufferLease;

    static Registered registeredOf(const std::shared_ptr<InAppActionConditions>& conditions);
    static Registration registrationOf(const std::shared_ptr<InAppActionConditions>& conditions);
    // Stores the registration's strategy, leaving in it the one it replaces
    // (empty when none), for the caller to release after the lock.
    void registerLocked(Registration& registration);
    Registered* strategyFor(const Pending& pending);
    // Updates the contents from `next` on, in order, until one needs code of
    // the host's (a class name to read, a parameter to build), which it
    // prepares; answers where it stopped (the end when it did them all).
    std::size_t updateLocked(UpdateBuffer& buffer, std::size_t next, std::size_t& unmatched);
    static std::shared_ptr<InAppActionConditionsParameter> buildParameter(
        std::string_view nameSpace, std::string_view parameterClass,
        const std::shared_ptr<PlaceInAppAction>& placeInAppAction);
    std::shared_ptr<InAppActionConditionsParameter> parameterFor(
        std::string_view nameSpace, std::string_view parameterClass,
        const std::shared_ptr<PlaceInAppAction>& placeInAppAction);

    mutable std::mutex mutex_;
    std::map<std::string, Registered, std::less<>> strategies_; // guarded by mutex_
    ParameterStore parameters_{lruCacheSize};
    // Lent to one update at a time; another at once uses a buffer of its own.
    std::atomic_flag updateBufferLent_;
    UpdateBuffer updateBuffer_;
};

} // namespace orvane
