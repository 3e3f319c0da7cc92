/*
 * Test doubles for the notification filter tests. TestInterval and TestCampaign return the values
 * they were built with. TestPlaceContent is a CRTP base that answers a place content interface
 * from stored fields; its setters return the concrete class, so calls can be chained.
 * TestPlaceNotification adds a campaign to that base. RecordingFilter writes each callback as
 * "name.event" into a journal that several filters can share, so a test can check the order of
 * calls across filters. It also keeps the last notification, flag and parameters it received, and
 * writes its name into the TestHolder it loads from or saves into.
 */
#pragma once

#include "OrvaneActions/model/Campaign.hpp"
#include "OrvaneActions/model/Interval.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/notification/filters/NotificationFilter.hpp"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace actionstest {

// Reports the start and end given at construction; it does not check that start comes before end.
class TestInterval final : public orvane::Interval {
public:
    TestInterval(double start, double end) : start_(start), end_(end) {}
    double getStart() const override { return start_; }
    double getEnd() const override { return end_; }

private:
    double start_;
    double end_;
};

// A campaign whose filter map and intervals a test sets.
class TestCampaign final : public orvane::Campaign {
public:
    // The id, the filter map and the intervals are moved in; the start and end dates are always 0.
    explicit TestCampaign(std::string id, orvane::ValueMap filters = {},
                          std::vector<std::shared_ptr<orvane::Interval>> intervals = {})
        : id_(std::move(id)), filters_(std::move(filters)), intervals_(std::move(intervals)) {}
    std::string getId() const override { return id_; }
    double getStartDate() const override { return 0; }
    double getEndDate() const override { return 0; }
    orvane::ValueMap getFilters() const override { return filters_; }
    // The returned vector is a copy, but its shared_ptr elements point to the same Interval
    // objects the campaign holds.
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return intervals_; }

private:
    std::string id_;
    orvane::ValueMap filters_;
    std::vector<std::shared_ptr<orvane::Interval>> intervals_;
};

// The requirements of a place content, answered from fields a test sets:
// ids, texts, deep link, group, flags, proximity class, dwell time and the
// delivered date. `Derived` is the final class (setters chain on it),
// `Interface` the content interface it adopts.
template <typename Derived, typename Interface>
class TestPlaceContent : public Interface {
public:
    // Defaults until a setter changes them: title "title", description "body", hasContent true,
    // both flags false, proximity and dwell time 0, no delivered date.
    TestPlaceContent(std::string placeId, std::string uniqId, std::optional<std::string> group = std::nullopt)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)), group_(std::move(group)) {}

    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    // Copy-constructs the full Derived object rather than this base, so the duplicate keeps every
    // field set so far, including the delivered date. For TestPlaceNotification it also shares the
    // same campaign pointer.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
    std::string getTitle() const override { return title_; }
    std::string getDescription() const override { return description_; }
    std::string getTextToSpeech() const override { return textToSpeech_; }
    std::string getImage() const override { return image_; }
    // The thumbnail, tag, group id, coordinates and radius, and the tag, in-app and thumbnail
    // flags, are fixed empty, false or zero values that no setter can change.
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return deepLink_; }
    std::string getTag() const override { return ""; }
    std::optional<std::string> getGroup() const override { return group_; }
    std::string getGroupId() const override { return ""; }
    bool hasContent() const override { return hasContent_; }
    bool hasTag() const override { return false; }
    bool isInApp() const override { return false; }
    // Derived from the image string, so setImage("") switches hasImage off again.
    bool hasImage() const override { return !image_.empty(); }
    bool hasThumbnail() const override { return false; }
    int getPlaceProximity() const override { return placeProximity_; }
    double getLatitude() const override { return 0; }
    double getLongitude() const override { return 0; }
    bool getNotificationIsPersistent() const override { return persistent_; }
    bool getNotificationIsOnExit() const override { return onExit_; }
    int getRadius() const override { return 0; }
    int getDwellTime() const override { return dwellTime_; }
    std::optional<double> getDeliveredDate() const override { return deliveredDate_; }
    // The only override that changes state; passing std::nullopt clears the date.
    void setDeliveredDate(std::optional<double> date) override { deliveredDate_ = date; }

    // Each setter returns Derived&, so a chain such as setTitle(...).setDescription(...) keeps the
    // concrete type and can reach members that exist only on the derived class.
    Derived& setTitle(std::string title) {
        title_ = std::move(title);
        return self();
    }
    Derived& setDescription(std::string description) {
        description_ = std::move(description);
        return self();
    }
    Derived& setTextToSpeech(std::string textToSpeech) {
        textToSpeech_ = std::move(textToSpeech);
        return self();
    }
    Derived& setHasContent(bool hasContent) {
        hasContent_ = hasContent;
        return self();
    }
    Derived& setNotificationIsOnExit(bool onExit) {
        onExit_ = onExit;
        return self();
    }
    Derived& setNotificationIsPersistent(bool persistent) {
        persistent_ = persistent;
        return self();
    }
    Derived& setImage(std::string image) {
        image_ = std::move(image);
        return self();
    }
    Derived& setDeepLink(std::string deepLink) {
        deepLink_ = std::move(deepLink);
        return self();
    }
    Derived& setDwellTime(int dwellTime) {
        dwellTime_ = dwellTime;
        return self();
    }
    Derived& setPlaceProximity(int placeProximity) {
        placeProximity_ = placeProximity;
        return self();
    }

private:
    // The static_cast is valid only because Derived inherits from this exact instantiation, as
    // TestPlaceNotification does.
    Derived& self() { return static_cast<Derived&>(*this); }

    std::string placeId_;
    std::string uniqId_;
    std::optional<std::string> group_;
    std::optional<double> deliveredDate_;
    std::string title_ = "title";
    std::string description_ = "body";
    std::string textToSpeech_;
    std::string deepLink_;
    std::string image_;
    bool hasContent_ = true;
    bool onExit_ = false;
    bool persistent_ = false;
    int placeProximity_ = 0;
    int dwellTime_ = 0;
};

// A place notification with a uniq id, a place id, an optional campaign and
// an optional group; the texts, flags and dwell time that notifications are
// made from can be set.
class TestPlaceNotification final : public TestPlaceContent<TestPlaceNotification, orvane::PlaceNotification> {
public:
    // The campaign defaults to null, and getCampaign then returns null; the group is passed
    // through to the content base.
    TestPlaceNotification(std::string placeId, std::string uniqId, std::shared_ptr<orvane::Campaign> campaign = nullptr,
                          std::optional<std::string> group = std::nullopt)
        : TestPlaceContent(std::move(placeId), std::move(uniqId), std::move(group)), campaign_(std::move(campaign)) {}

    // The delay is always 0, whatever the test sets.
    int getDelay() const override { return 0; }
    std::shared_ptr<orvane::Campaign> getCampaign() const override { return campaign_; }

private:
    std::shared_ptr<orvane::Campaign> campaign_;
};

// Builds a notification with place id "place", uniq id "n1" unless another is given, no campaign
// and no group.
inline std::shared_ptr<orvane::PlaceNotification> notification(const std::string& uniqId = "n1") {
    return std::make_shared<TestPlaceNotification>("place", uniqId);
}

// A holder that remembers which filters loaded from and saved into it.
struct TestHolder {
    // Filter names are recorded in call order; a repeated load or save appends the name again.
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
};

// A filter that answers as told and records every call it receives, in order,
// into a journal that several filters may share ("A.create", "B.reset", ...).
class RecordingFilter final : public orvane::NotificationFilter<TestHolder> {
public:
    // The journal must be non-null, because every callback writes to it; passing one shared vector
    // to several filters interleaves their entries in call order.
    RecordingFilter(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}

    // Tests set these public fields to choose what createNewNotification and
    // deleteCurrentNotification return.
    bool allowCreation = true;
    bool allowDeletion = true;
    std::shared_ptr<orvane::PlaceNotification> lastNotification;
    // Both the created and the deleted callback write this one field, so it holds the flag of
    // whichever came last.
    std::optional<bool> lastFlag;
    std::any lastParameters;

    // Only later journal entries carry the new name; entries already written keep the old one.
    void rename(std::string name) { name_ = std::move(name); }

    std::string getName() override { return name_; }
    // The call is journalled and the notification kept before the scripted answer is returned.
    bool createNewNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        note("create", placeNotification);
        return allowCreation;
    }
    bool deleteCurrentNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        note("delete", placeNotification);
        return allowDeletion;
    }
    void onNotificationCreated(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                               bool created) override {
        note("created", placeNotification);
        lastFlag = created;
    }
    void onNotificationDeleted(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                               bool deleted) override {
        note("deleted", placeNotification);
        lastFlag = deleted;
    }
    // The background, foreground, parameter and reset callbacks write only to the journal; they
    // leave lastNotification and lastFlag unchanged.
    void onBackground() override { journal_->push_back(name_ + ".background"); }
    void onForeground() override { journal_->push_back(name_ + ".foreground"); }
    // Writes the journal entry first, then the filter name into the holder; the holder must be
    // non-null.
    void load(const std::shared_ptr<TestHolder>& holder) override {
        journal_->push_back(name_ + ".load");
        holder->loaded.push_back(name_);
    }
    void save(const std::shared_ptr<TestHolder>& holder) override {
        journal_->push_back(name_ + ".save");
        holder->saved.push_back(name_);
    }
    // Keeps a copy of the std::any, so a test can any_cast it afterwards.
    void updateParameters(const std::any& parameters) override {
        journal_->push_back(name_ + ".parameters");
        lastParameters = parameters;
    }
    void reset() override { journal_->push_back(name_ + ".reset"); }

private:
    // Builds the entry as name + "." + what; a filter named "A" noting "create" writes "A.create".
    // It also replaces lastNotification.
    void note(const char* what, const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
        journal_->push_back(name_ + "." + what);
        lastNotification = placeNotification;
    }

    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

} // namespace actionstest
