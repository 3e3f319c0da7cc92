/*
 * Exercises the simulated notification centre of a sim World against a Recorder delegate that logs
 * each callback as a line and completes at once. An add is checked and logged, and its completion
 * is posted to the world's task loop, never called inside add(); an accepted request is pending at
 * once and fires when virtual time reaches its interval, then is listed as delivered and presented
 * only while the application is active. Queries, authorization answers and user actions are posted
 * too, read state when they run and reach the delegate set then. Attachments are copied into the
 * centre's own files.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::ApplicationState;
using platform::Notification;
using platform::NotificationError;
using platform::NotificationRequest;
using platform::NotificationResponse;
using platform::TimeIntervalTrigger;
using platform::sim::SimNotificationCenter;

// With no seconds the request gets no trigger, which the centre delivers as soon as it is added;
// with seconds it gets a TimeIntervalTrigger with the given repeat flag. The title lets a test
// tell a replaced request from its replacement.
NotificationRequest request(const std::string& identifier, std::optional<double> seconds, bool repeats = false,
                            const std::string& title = "") {
    NotificationRequest r;
    r.identifier = identifier;
    r.content.title = title;
    if (seconds) r.trigger = TimeIntervalTrigger{*seconds, repeats};
    return r;
}

// Keeps list order, so tests can compare the order of pending or delivered entries as plain
// strings.
std::vector<std::string> identifiers(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> ids;
    for (const auto& r : requests) ids.push_back(r.identifier);
    return ids;
}

std::vector<std::string> identifiers(const std::vector<Notification>& notifications) {
    std::vector<std::string> ids;
    for (const auto& n : notifications) ids.push_back(n.request.identifier);
    return ids;
}

// Records each add() completion as "<tag>:ok" or "<tag>:<error code>".
struct Completions {
    std::vector<std::string> calls;

    // The completion captures this and a copy of the tag, so the Completions must outlive it; the
    // result string joins the tag and either ok or the error's code.
    platform::NotificationCenter::AddCompletion operator()(std::string tag) {
        return [this, tag](std::optional<NotificationError> error) {
            calls.push_back(tag + ":" + (error ? std::to_string(error->code) : "ok"));
        };
    }
};

// Writes every callback as one line and answers at once.
class Recorder : public platform::NotificationCenterDelegate {
public:
    std::vector<std::string> events;

    bool handlesWillPresent() const override { return true; }
    void willPresent(const Notification& notification,
                     std::function<void(platform::NotificationPresentationOptions)> completion) override {
        events.push_back("present " + notification.request.identifier);
        // Completes at once with sound and alert but no badge; the presentations log later shows
        // this choice, with alert set and one completion counted.
        completion({.badge = false, .sound = true, .alert = true});
    }
    bool handlesDidReceive() const override { return true; }
    void didReceive(const NotificationResponse& response, std::function<void()> completion) override {
        // Any action other than the default one is logged as a dismiss, so only a tap logs "tap".
        const bool tapped = response.actionIdentifier == NotificationResponse::defaultActionIdentifier;
        events.push_back("receive " + response.notification.request.identifier + (tapped ? " tap" : " dismiss"));
        completion();
    }
    bool handlesOpenSettings() const override { return true; }
    void openSettings(const std::optional<Notification>& notification) override {
        // A settings call without a notification is logged as "none".
        events.push_back("settings " + (notification ? notification->request.identifier : std::string("none")));
    }
};

class SimNotificationCenterTest : public ::testing::Test {
protected:
    platform::sim::World world;
    SimNotificationCenter& centre = world.notifications();
    // The fixture holds this strong reference; one test resets it to show the centre then skips
    // callbacks rather than keeping the delegate alive.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Completions completions;
    // Virtual time when the fixture was built; delivery dates are checked as offsets from it. It
    // is declared after world, so world exists when it is read.
    const double epoch = world.now();

    // Installed before every test body, so every delivery or user action has a delegate unless a
    // test replaces or drops it.
    void SetUp() override { centre.setDelegate(recorder); }
};

TEST_F(SimNotificationCenterTest, RefusedRequestsAreAnsweredLaterWithTheirErrorAndNeverFire) {
    struct Case {
        const char* name;
        NotificationRequest request;
        bool allowed;
        bool armed;
        int code;
    };
    // NaN and infinity are refused with the same code as zero and negative intervals.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"no identifier", request("", 10), true, false, SimNotificationCenter::invalidIdentifierErrorCode},
        {"zero seconds", request("zero", 0), true, false, SimNotificationCenter::invalidTriggerErrorCode},
        {"negative seconds", request("negative", -5, true), true, false,
         SimNotificationCenter::invalidTriggerErrorCode},
        {"NaN seconds", request("nan", nan), true, false, SimNotificationCenter::invalidTriggerErrorCode},
        {"infinite seconds", request("inf", inf), true, false, SimNotificationCenter::invalidTriggerErrorCode},
        {"not allowed", request("denied", 10), false, false, SimNotificationCenter::notAllowedErrorCode},
        {"not allowed, no trigger", request("denied-now", std::nullopt), false, false,
         SimNotificationCenter::notAllowedErrorCode},
        {"scripted refusal of a valid request", request("scripted", 10), true, true, 42},
    };
    // One centre serves all cases; authorization is set anew each time and the completion log
    // cleared, while addedRequests and refusalCount keep growing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions.calls.clear();
        centre.setAuthorization(c.allowed);
        // Arms a refusal for the next add only, with an error the test makes up; the request
        // itself is valid and allowed.
        if (c.armed) centre.refuseNextAdds(1, NotificationError{42, "scripted"});
        centre.add(c.request, completions("add"));
        EXPECT_TRUE(completions.calls.empty()); // never inside add()
        // Advancing 100 seconds passes every 10-second trigger, so a refused request that had been
        // scheduled anyway would show up as delivered.
        world.advance(100);
        world.runUntilIdle();
        EXPECT_EQ(completions.calls, (std::vector<std::string>{"add:" + std::to_string(c.code)}));
        EXPECT_TRUE(centre.pending().empty());
        EXPECT_TRUE(centre.delivered().empty());
        ASSERT_FALSE(centre.addedRequests().empty());
        EXPECT_TRUE(centre.addedRequests().back().refused());
        EXPECT_EQ(centre.addedRequests().back().request.identifier, c.request.identifier);
    }
    // Every case was refused once, the scripted one included.
    EXPECT_EQ(centre.refusalCount(), cases.size());

    // The armed refusal was used up: the same request now goes through.
    centre.setAuthorization(true);
    // A null completion is accepted, and the request is pending as soon as add returns, before the
    // loop runs.
    centre.add(request("scripted", 10), nullptr);
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"scripted"}));
    // Refused adds count too: eight cases plus this one make nine.
    EXPECT_EQ(centre.addCount(), cases.size() + 1);
    EXPECT_FALSE(centre.addedRequests().back().refused());
}

TEST_F(SimNotificationCenterTest, ARequestFiresAtItsVirtualTimeAndNotBefore) {
    // Background keeps presentation out of the picture; listing as delivered happens in any state.
    world.application().setApplicationState(ApplicationState::background);
    centre.add(request("later", 10), completions("later"));
    centre.add(request("now", std::nullopt), completions("now"));
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"later", "now"}));

    // Completions run in add order. Draining the loop delivers the trigger-less request with the
    // epoch as its date and leaves the timed one pending.
    world.runUntilIdle();
    EXPECT_EQ(completions.calls, (std::vector<std::string>{"later:ok", "now:ok"}));
    EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"now"})); // no trigger: at once
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"later"}));

    // 9.75 seconds is still short of the 10-second interval; the next quarter second reaches it
    // exactly, so the delivery date is epoch plus 10.
    world.advance(9.75);
    EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"now"}));
    world.advance(0.25);
    ASSERT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"now", "later"}));
    EXPECT_DOUBLE_EQ(centre.delivered()[0].date, epoch);
    EXPECT_DOUBLE_EQ(centre.delivered()[1].date, epoch + 10);
    EXPECT_TRUE(centre.pending().empty());
}

TEST_F(SimNotificationCenterTest, RemovalAndReplacementCancelTheEarlierFiring) {
    centre.add(request("a", 10, false, "first"), nullptr);
    centre.add(request("b", 10), nullptr);
    world.advance(5);
    // Re-adding an identifier replaces the pending request: its content becomes the new one, its
    // firing moves to 5 + 20 = 25 seconds after the epoch, and it goes behind b in the pending
    // list.
    centre.add(request("a", 20, false, "second"), nullptr); // replaces: fires 20 s from now
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"b", "a"}));
    ASSERT_TRUE(centre.pendingRequest("a"));
    EXPECT_EQ(centre.pendingRequest("a")->content.title, "second");
    // Removing an unknown identifier is not an error; the call is logged as given, unknown name
    // included, and counted once.
    centre.removePendingNotificationRequests({"b", "unknown"});
    EXPECT_FALSE(centre.pendingRequest("b"));
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"a"}));

    // At 24.5 seconds nothing has fired: the first a, due at 10, was cancelled by the replacement
    // and b by the removal. Half a second more reaches 25.
    world.advance(19.5);
    EXPECT_TRUE(centre.delivered().empty());
    world.advance(0.5);
    ASSERT_EQ(centre.delivered().size(), 1u);
    EXPECT_EQ(centre.delivered()[0].request.content.title, "second");
    EXPECT_DOUBLE_EQ(centre.delivered()[0].date, epoch + 25);
    world.advance(100);
    EXPECT_EQ(centre.delivered().size(), 1u);
    // One presentation was made, so the application state the world starts with lets deliveries be
    // presented.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"present a"}));

    EXPECT_EQ(centre.pendingRemovalCount(), 1u);
    EXPECT_EQ(centre.removedPendingIdentifiers(), (std::vector<std::string>{"b", "unknown"}));
}

TEST_F(SimNotificationCenterTest, ARepeatingRequestFiresEveryIntervalUntilRemoved) {
    centre.add(request("tick", 5, true), nullptr);
    // Fifteen seconds at a 5-second interval fire at 5, 10 and 15; a repeating request stays
    // pending after each firing.
    world.advance(15);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"present tick", "present tick", "present tick"}));
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"tick"}));
    ASSERT_EQ(centre.delivered().size(), 1u); // the newest delivery replaces the listed one
    EXPECT_DOUBLE_EQ(centre.delivered()[0].date, epoch + 15);

    // Removal stops the repeats: twenty more seconds add no presentation.
    centre.removePendingNotificationRequests({"tick"});
    world.advance(20);
    EXPECT_EQ(recorder->events.size(), 3u);
}

TEST_F(SimNotificationCenterTest, ListAndAuthorisationAnswersArePostedAndDescribeTheStateWhenTheyRun) {
    std::vector<std::vector<std::string>> pendingAnswers, deliveredAnswers;
    const auto askPending = [&] {
        centre.getPendingNotificationRequests(
            [&](std::vector<NotificationRequest> requests) { pendingAnswers.push_back(identifiers(requests)); });
    };
    centre.add(request("a", 10), nullptr);
    centre.add(request("b", 10), nullptr);
    askPending();
    EXPECT_TRUE(pendingAnswers.empty());
    // The posted answer reads the pending list when it runs, so it already misses a.
    centre.removePendingNotificationRequests({"a"}); // before the answer runs
    world.runUntilIdle();
    EXPECT_EQ(pendingAnswers, (std::vector<std::vector<std::string>>{{"b"}}));

    // At 10 seconds b fires, a having been removed; the remote request is listed at once without
    // going through pending.
    world.advance(10);
    centre.deliverRemote(request("remote", std::nullopt));
    centre.getDeliveredNotifications(
        [&](std::vector<Notification> notifications) { deliveredAnswers.push_back(identifiers(notifications)); });
    EXPECT_TRUE(deliveredAnswers.empty());
    // The delivered answer runs here, before the removal below, so it still lists b; the removal
    // itself edits the list at once.
    world.runUntilIdle();
    centre.removeDeliveredNotifications({"b", "unknown"});
    EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"remote"})); // at once
    // b has fired, so this pending answer is empty.
    askPending();
    world.runUntilIdle();
    EXPECT_EQ(deliveredAnswers, (std::vector<std::vector<std::string>>{{"b", "remote"}}));
    EXPECT_EQ(pendingAnswers.back(), std::vector<std::string>{});

    std::vector<std::string> grants;
    const auto askAuthorization = [&] {
        centre.requestAuthorization([&](bool granted, std::optional<NotificationError> error) {
            grants.push_back(std::string(granted ? "granted" : "denied") +
                             (error ? " " + error->localizedDescription : ""));
        });
    };
    askAuthorization();
    // Changing authorization before the answers run makes both answer with the new state, the
    // first request's included.
    centre.setAuthorization(false, NotificationError{7, "no"});
    askAuthorization();
    EXPECT_TRUE(grants.empty());
    world.runUntilIdle();
    EXPECT_EQ(grants, (std::vector<std::string>{"denied no", "denied no"}));

    EXPECT_EQ(centre.pendingQueryCount(), 2u);
    EXPECT_EQ(centre.deliveredQueryCount(), 1u);
    EXPECT_EQ(centre.deliveredRemovalCount(), 1u);
    EXPECT_EQ(centre.removedDeliveredIdentifiers(), (std::vector<std::string>{"b", "unknown"}));
    EXPECT_EQ(centre.authorizationRequestCount(), 2u);
}

TEST_F(SimNotificationCenterTest, HeldCompletionsWaitForTheReleaseThenRunInAddOrder) {
    // While holding, add completions are kept rather than posted; a refused add's completion is
    // held too.
    centre.holdAddCompletions(true);
    centre.add(request("a", 10), completions("a"));
    centre.add(request("", 10), completions("refused"));
    centre.add(request("now", std::nullopt), completions("now"));
    world.runUntilIdle();
    EXPECT_TRUE(completions.calls.empty());
    EXPECT_EQ(centre.completionsHeld(), 3u);
    // Held completions hold back no request.
    EXPECT_EQ(identifiers(centre.pending()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"now"}));

    centre.holdAddCompletions(false);
    // With holding off, a new add's completion is posted as usual and runs while the three earlier
    // ones stay held.
    centre.add(request("c", 10), completions("c"));
    world.runUntilIdle();
    EXPECT_EQ(completions.calls, (std::vector<std::string>{"c:ok"}));
    EXPECT_EQ(centre.completionsHeld(), 3u);

    // Release returns how many completions it let go and posts them in add order; they run on the
    // next drain, after c's, which already ran.
    EXPECT_EQ(centre.releaseAddCompletions(), 3u);
    EXPECT_EQ(centre.completionsHeld(), 0u);
    EXPECT_EQ(completions.calls.size(), 1u); // posted, not called
    world.runUntilIdle();
    EXPECT_EQ(completions.calls, (std::vector<std::string>{"c:ok", "a:ok", "refused:3", "now:ok"}));
    // Nothing is held any more, so a second release finds none.
    EXPECT_EQ(centre.releaseAddCompletions(), 0u);
}

TEST_F(SimNotificationCenterTest, DeliveriesArePresentedOnlyWhileTheApplicationIsActive) {
    struct Case {
        ApplicationState state;
        bool presented;
    };
    // One centre serves all states: clearing the delivered list and the recorder's events each
    // round makes every round start empty.
    for (const auto& c : {Case{ApplicationState::active, true}, Case{ApplicationState::inactive, false},
                          Case{ApplicationState::background, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        recorder->events.clear();
        centre.clearAllDelivered();
        world.application().setApplicationState(c.state);
        centre.add(request("local", 1), nullptr);
        // A remote request ignores its trigger: it is listed at once even with 1000 seconds given,
        // while the local one waits its one second.
        centre.deliverRemote(request("remote", 1000));
        EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"remote"})); // remote: listed at once
        // Presentation is posted, so even in the active state nothing is shown until time advances
        // and the loop runs.
        EXPECT_TRUE(recorder->events.empty());
        world.advance(1);
        EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"remote", "local"}));
        EXPECT_EQ(identifiers(centre.pending()), std::vector<std::string>{});
        const std::vector<std::string> shown = {"present remote", "present local"};
        EXPECT_EQ(recorder->events, c.presented ? shown : std::vector<std::string>{});
    }
    // Only presentations made are logged: the two from the active round, remote then local, and
    // none from the inactive or background rounds.
    const auto presentations = centre.presentations();
    ASSERT_EQ(presentations.size(), 2u);
    EXPECT_EQ(presentations[1].identifier, "local");
    EXPECT_EQ(presentations[1].completions, 1u);
    EXPECT_TRUE(presentations[1].options.alert);
}

TEST_F(SimNotificationCenterTest, TheUserTapsDismissesAndClearsDeliveredNotifications) {
    world.application().setApplicationState(ApplicationState::background);
    // Remote requests are delivered, never pending, so all four are listed and nothing waits.
    for (const char* id : {"a", "b", "c", "d"}) centre.deliverRemote(request(id, std::nullopt));
    EXPECT_EQ(identifiers(centre.pending()), std::vector<std::string>{});

    // A tap keeps the notification listed, while dismiss and clearDelivered take it off, so a
    // second try on the same identifier fails.
    EXPECT_TRUE(centre.tap("a"));
    EXPECT_TRUE(centre.dismiss("b"));
    EXPECT_FALSE(centre.dismiss("b"));
    EXPECT_FALSE(centre.tap("unknown"));
    EXPECT_TRUE(centre.clearDelivered("c"));
    EXPECT_FALSE(centre.clearDelivered("c"));
    // The first delivered entry is a, so the first settings event names a.
    centre.openSettings(centre.delivered()[0]);
    centre.openSettings(std::nullopt);
    EXPECT_TRUE(recorder->events.empty()); // callbacks are posted
    EXPECT_EQ(identifiers(centre.delivered()), (std::vector<std::string>{"a", "d"}));
    // Looked up by identifier: listed ones only.
    ASSERT_TRUE(centre.deliveredNotification("d"));
    EXPECT_EQ(centre.deliveredNotification("d")->request.identifier, "d");
    EXPECT_FALSE(centre.deliveredNotification("b"));
    EXPECT_FALSE(centre.pendingRequest("d"));
    ASSERT_TRUE(centre.latestDelivered());
    EXPECT_EQ(centre.latestDelivered()->request.identifier, "d");

    // Responses and settings calls reach the delegate in the order they were made.
    world.runUntilIdle();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"receive a tap", "receive b dismiss", "settings a", "settings none"}));
    const auto responses = centre.responses();
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[1].actionIdentifier, NotificationResponse::dismissActionIdentifier);
    // The Recorder completes each response once, so the completions add up to two.
    EXPECT_EQ(responses[0].completions + responses[1].completions, 2u);

    // Returns how many were listed, a and d; afterwards no identifier can be tapped and nothing is
    // latest.
    EXPECT_EQ(centre.clearAllDelivered(), 2u);
    EXPECT_FALSE(centre.tap("a"));
    EXPECT_FALSE(centre.latestDelivered());
    world.runUntilIdle();
    EXPECT_EQ(recorder->events.size(), 4u);
}

TEST_F(SimNotificationCenterTest, CallbacksGoToTheDelegateOfWhenTheyRunAndSkipOneThatIsGone) {
    // Delivered in the world's starting state, so a presentation is posted for the current
    // delegate.
    centre.deliverRemote(request("a", std::nullopt)); // presentation posted for the recorder
    EXPECT_TRUE(centre.tap("a"));
    // Dropping the fixture's reference leaves no delegate by the time the loop runs: both posted
    // callbacks are skipped and neither is logged.
    recorder.reset();
    world.runUntilIdle();
    EXPECT_TRUE(centre.presentations().empty());
    EXPECT_TRUE(centre.responses().empty());

    auto next = std::make_shared<Recorder>();
    centre.setDelegate(next);
    EXPECT_TRUE(centre.tap("a"));
    auto last = std::make_shared<Recorder>();
    // The delegate is read when the posted response runs, so it goes to last, set after the tap,
    // and next gets nothing.
    centre.setDelegate(last);
    world.runUntilIdle();
    EXPECT_TRUE(next->events.empty());
    EXPECT_EQ(last->events, (std::vector<std::string>{"receive a tap"}));
}

TEST_F(SimNotificationCenterTest, TheWorldInstallsItsCentre) {
    // The world registers its centre with the shared platform services, so code that goes through
    // services() reaches this simulated one.
    EXPECT_EQ(platform::services()->notifications.get(), &world.notifications());
}

// Attachments: the centre keeps its own copy of each file.
class SimNotificationAttachmentTest : public SimNotificationCenterTest {
protected:
    // A temporary folder from the world's file system, holding the originals the centre must copy.
    const std::filesystem::path folder = world.files().temporaryDirectory();
    // Begins with the eight-byte PNG signature, and the GIF string with a GIF header; the refused
    // cases below cut or replace these bytes.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";
    const std::string gif = "GIF89a and more";

    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }

    static std::string contentOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static NotificationRequest withAttachments(const std::string& identifier,
                                               std::vector<platform::NotificationAttachment> attachments) {
        // A 5-second trigger: advancing five seconds fires it.
        NotificationRequest r = request(identifier, 5);
        r.content.attachments = std::move(attachments);
        return r;
    }
};

TEST_F(SimNotificationAttachmentTest, AnAcceptedImageIsCopiedSoTheApplicationMayDeleteItsFile) {
    const auto picture = write("image.png", png);
    const auto animation = write("image.gif", gif);
    centre.add(withAttachments("pic", {{"first", picture}, {"second", animation}}), completions("pic"));
    // The originals are deleted before the request fires, so the delivered attachments can only be
    // read from the centre's copies.
    std::filesystem::remove(picture);
    std::filesystem::remove(animation);
    world.advance(5);
    EXPECT_EQ(completions.calls, (std::vector<std::string>{"pic:ok"}));

    ASSERT_EQ(centre.delivered().size(), 1u);
    const auto attachments = centre.delivered()[0].request.content.attachments;
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].identifier, "first");
    EXPECT_EQ(contentOf(attachments[0].file), png);
    EXPECT_EQ(contentOf(attachments[1].file), gif);
    // Copies live in a folder other than the originals', one folder shared by both attachments,
    // and are readable and writable by the owner only.
    EXPECT_NE(attachments[0].file.parent_path(), folder);
    EXPECT_EQ(attachments[0].file.parent_path(), attachments[1].file.parent_path());
    struct stat info {};
    ASSERT_EQ(::stat(attachments[0].file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The request as handed is kept as it was.
    EXPECT_EQ(centre.addedRequests().back().request.content.attachments[0].file, picture);

    // The same file name again gets a copy of its own.
    centre.add(withAttachments("again", {{"first", write("image.png", "GIF87a other")}}), nullptr);
    // Only again is pending; pic was delivered earlier.
    ASSERT_EQ(centre.pending().size(), 1u);
    // Same file name, different content: the new copy gets its own path and the earlier copy keeps
    // the PNG bytes.
    const auto second = centre.pending()[0].content.attachments[0].file;
    EXPECT_NE(second, attachments[0].file);
    EXPECT_EQ(contentOf(attachments[0].file), png);
}

TEST_F(SimNotificationAttachmentTest, UnusableFilesAreRefusedAndLeaveNoCopy) {
    const auto good = write("good.png", png);
    // Cases: a missing file, a directory, a symbolic link even though it points at a good image,
    // text, an empty file and a PNG signature one byte short.
    std::filesystem::create_directory(folder / "folder.png");
    std::filesystem::create_symlink(good, folder / "link.png");
    const struct {
        const char* name;
        std::filesystem::path file;
    } cases[] = {
        {"missing", folder / "missing.png"},         {"a folder", folder / "folder.png"},
        {"a link to an image", folder / "link.png"}, {"text", write("page.png", "<html>404</html>")},
        {"empty", write("empty.png", "")},           {"a signature cut short", write("short.png", png.substr(0, 7))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions.calls.clear();
        // A good attachment before the bad one is not kept either.
        centre.add(withAttachments("bad", {{"good", good}, {"bad", c.file}}), completions("bad"));
        world.runUntilIdle();
        // Each bad file refuses the whole add with the attachment error, so nothing becomes
        // pending.
        EXPECT_EQ(completions.calls, (std::vector<std::string>{
                                         "bad:" + std::to_string(SimNotificationCenter::invalidAttachmentErrorCode)}));
        EXPECT_TRUE(centre.pending().empty());
    }
    // The copies folder under the world's file root is either absent or empty, so no refusal left
    // a copy of the good attachment behind.
    const auto copies = world.files().root() / "Notification Attachments";
    EXPECT_TRUE(!std::filesystem::exists(copies) || std::filesystem::is_empty(copies));
    // Ten seconds passes every 5-second trigger; nothing was scheduled, so nothing is delivered.
    world.advance(10);
    EXPECT_TRUE(centre.delivered().empty());
}

} // namespace

namespace {

TEST_F(SimNotificationCenterTest, TheStatusIsAnsweredLaterAsItIsThenAndDecidesWhetherAddsAreAllowed) {
    using platform::NotificationAuthorizationStatus;
    std::vector<NotificationAuthorizationStatus> answers;
    const auto ask = [&] {
        centre.getAuthorizationStatus([&](NotificationAuthorizationStatus status) { answers.push_back(status); });
    };
    ask();
    // The status answer is read when it runs, so the change made after asking is what it reports.
    centre.setAuthorizationStatus(NotificationAuthorizationStatus::provisional); // before the answer runs
    EXPECT_TRUE(answers.empty());
    world.runUntilIdle();
    EXPECT_EQ(answers, std::vector{NotificationAuthorizationStatus::provisional});

    // Only notDetermined and denied refuse adds, with the not-allowed code; authorized,
    // provisional and ephemeral allow them.
    const struct {
        NotificationAuthorizationStatus status;
        bool allowed;
    } cases[] = {{NotificationAuthorizationStatus::notDetermined, false},
                 {NotificationAuthorizationStatus::denied, false},
                 {NotificationAuthorizationStatus::authorized, true},
                 {NotificationAuthorizationStatus::provisional, true},
                 {NotificationAuthorizationStatus::ephemeral, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        completions.calls.clear();
        centre.setAuthorizationStatus(c.status);
        centre.add(request("r", 10), completions("add"));
        world.runUntilIdle();
        EXPECT_EQ(completions.calls,
                  (std::vector<std::string>{
                      c.allowed ? "add:ok" : "add:" + std::to_string(SimNotificationCenter::notAllowedErrorCode)}));
    }
    // setAuthorization sets the status too: the first ask here reads authorized because
    // setAuthorization(true) ran before its answer did.
    centre.setAuthorization(false);
    ask();
    centre.setAuthorization(true);
    ask();
    world.runUntilIdle();
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], NotificationAuthorizationStatus::authorized); // read when the answer runs
}

} // namespace

} // namespace ORVANE_UNITY_ID
