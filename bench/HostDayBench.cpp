// Whole simulated days through the example host, each 86,400 ranging passes
// one second apart with five beacons of one UUID:
//  - a shopper's day: the beacons coming and going as she walks through a
//    mall, the app opened on arrival and pocketed on leaving;
//  - a day behind the store's counter: all five in view at every pass, the
//    app open all day (the heaviest day five beacons can give).
// Each day is generated from a small table below, parsed once, then played
// (the host built, run and torn down) with its account written, as text or
// with --json, into a stream that discards it. Reports the CPU time (user +
// system) of the day and per simulated hour. A last case plays one place of
// 1,000 to 5,000 contents entered once, and fits its CPU time to N.
//
//   bench_HostDayBench [benchmark flags]
//   bench_HostDayBench --write-shopper-day=PATH   writes that day as a
//   bench_HostDayBench --write-counter-day=PATH   scenario file, and exits
//   bench_HostDayBench --write-many-contents=PATH writes the place of as many
//                                                 contents as a catalogue may
//                                                 hold (100,000), and exits
#include "host/HostApp.hpp"
#include "host/ScenarioLoader.hpp"
#include "support/ProcessCpu.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUuid = "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5";
constexpr int kMinutesOfDay = 24 * 60;
// A run of passes in one event is at most an hour long.
constexpr int kMaxPassesPerEvent = 3600;

constexpr int at(int hour, int minute) {
    return hour * 60 + minute;
}

struct BeaconPlace {
    int minor;
    const char* name;
    const char* contentId; // null: no content
    const char* title;
};

const BeaconPlace kBeacons[] = {
    {1, "Cafe counter", "coffee-loyalty", "Your tenth coffee is on us"},
    {2, "Store entrance", "welcome", "Welcome to Harbor Outfitters"},
    {3, "Shoe aisle", "shoes-second-pair", "Second pair half price"},
    {4, "Checkout", nullptr, nullptr},
    {5, "Mall atrium", "atrium-events", "Live music at noon"},
};

// When a beacon is in view, in minutes of the day [from, to), and its signal
// then; the signal drifts a few dBm from one minute to the next.
struct Sighting {
    int minor;
    int from;
    int to;
    int rssi;
};

// What else happens, at the start of a minute, before that minute's pass:
// a scenario event without its "at".
struct Happening {
    int minute;
    nlohmann::ordered_json event;
};

nlohmann::ordered_json motion(const char* activity, const char* confidence) {
    return {{"type", "motion"}, {"activity", activity}, {"confidence", confidence}};
}

nlohmann::ordered_json region(const char* type) {
    return {{"type", type}, {"uuid", kUuid}};
}

struct Day {
    const char* name;
    const char* launchState;
    std::vector<Sighting> sightings;
    std::vector<Happening> happenings; // in time order
};

// A shopper's day: home and the car until nine, then the mall, walking from
// one beacon to the next (one or two in view at a time, with gaps), the app
// open from arrival to departure; home again at night, the app in the
// background. Beacons are in view for about ten of the 24 hours.
Day shopperDay() {
    return {"shopper",
            "background",
            {
                {5, at(9, 0), at(9, 30), -72},    // the atrium on arrival
                {2, at(9, 30), at(9, 35), -60},   // into the store
                {3, at(9, 33), at(10, 30), -66},  // shoes
                {4, at(10, 25), at(10, 40), -70}, // paying
                {1, at(10, 45), at(11, 45), -64}, // coffee
                {4, at(11, 45), at(11, 57), -71}, // back to the till
                {2, at(11, 55), at(12, 0), -61},  // out of the store
                {5, at(12, 30), at(13, 30), -68}, // lunch in the atrium
                {2, at(14, 0), at(14, 5), -59},   // the store again
                {3, at(14, 3), at(15, 10), -65},
                {1, at(15, 15), at(16, 40), -63}, // a long coffee
                {4, at(16, 40), at(16, 58), -69},
                {2, at(16, 55), at(17, 0), -62},
                {1, at(17, 0), at(19, 25), -67}, // waiting for a friend
                {2, at(19, 25), at(19, 30), -60},
                {5, at(19, 30), at(20, 0), -74}, // leaving
            },
            {
                {at(8, 30), motion("automotive", "high")},
                {at(8, 50), motion("walking", "high")},
                {at(8, 55), region("enterRegion")},
                {at(9, 0), {{"type", "foreground"}}},
                {at(12, 30), motion("stationary", "medium")},
                {at(13, 30), motion("walking", "high")},
                {at(20, 5), region("exitRegion")},
                {at(20, 10), motion("automotive", "high")},
                {at(20, 15), {{"type", "background"}}},
                {at(20, 40), motion("stationary", "high")},
            }};
}

// A day behind the counter of the store: the app open all day and the five
// beacons in view at every pass, their signals drifting; the heaviest day
// the kit can be given with five beacons.
Day counterDay() {
    Day day{"counter", "foreground", {}, {}};
    const int rssi[] = {-78, -55, -66, -62, -74};
    for (int minor = 1; minor <= 5; ++minor) day.sightings.push_back({minor, 0, kMinutesOfDay, rssi[minor - 1]});
    day.happenings = {
        {at(0, 0), region("enterRegion")},
        {at(9, 0), motion("walking", "high")},
        {at(12, 0), motion("stationary", "medium")},
        {at(18, 0), motion("walking", "high")},
    };
    return day;
}

// The beacons seen during `minute`, in the table's order.
nlohmann::ordered_json beaconsAt(const Day& day, int minute) {
    nlohmann::ordered_json seen = nlohmann::ordered_json::array();
    for (const auto& sighting : day.sightings) {
        if (minute < sighting.from || minute >= sighting.to) continue;
        const int drift = (minute * 7 + sighting.minor * 3) % 9 - 4;
        seen.push_back({{"uuid", kUuid}, {"major", 1}, {"minor", sighting.minor}, {"rssi", sighting.rssi + drift}});
    }
    return seen;
}

// The day as a scenario file's text: a pass at every second of the day, the
// passes of equal beacons in one event.
std::string scenarioText(const Day& day) {
    using json = nlohmann::ordered_json;
    json places = json::array();
    for (const auto& beacon : kBeacons) {
        json contents = json::array();
        if (beacon.contentId != nullptr) contents.push_back({{"id", beacon.contentId}, {"title", beacon.title}});
        places.push_back({{"name", beacon.name},
                          {"beacon", {{"uuid", kUuid}, {"major", 1}, {"minor", beacon.minor}}},
                          {"contents", contents}});
    }

    json timeline = json::array();
    auto next = day.happenings.begin();
    json run;          // the beacons of the passes not yet written
    int runStart = -1; // their first minute
    const auto flush = [&](int end) {
        for (int start = runStart * 60; start < end * 60; start += kMaxPassesPerEvent) {
            timeline.push_back({{"at", start},
                                {"type", "rangeBeacons"},
                                {"repeat", std::min(kMaxPassesPerEvent, end * 60 - start)},
                                {"interval", 1},
                                {"beacons", run}});
        }
    };
    for (int minute = 0; minute < kMinutesOfDay; ++minute) {
        json seen = beaconsAt(day, minute);
        const bool eventNow = next != day.happenings.end() && next->minute == minute;
        if (runStart >= 0 && (eventNow || seen != run)) {
            flush(minute);
            runStart = -1;
        }
        for (; next != day.happenings.end() && next->minute == minute; ++next) {
            json event{{"at", minute * 60}};
            for (const auto& [key, value] : next->event.items()) event[key] = value;
            timeline.push_back(event);
        }
        if (runStart < 0) {
            run = std::move(seen);
            runStart = minute;
        }
    }
    flush(kMinutesOfDay);

    const json scenario{
        {"name", std::string("A ") + day.name + " day"},
        {"description", "Generated by bench/HostDayBench: one ranging pass a second for 24 hours."},
        {"settings",
         {{"launchState", day.launchState}, {"beacons", {{"uuids", {kUuid}}}}, {"provider", {{"latency", 0.5}}}}},
        {"catalogue", {{"places", places}}},
        {"timeline", timeline}};
    return scenario.dump(1) + "\n";
}

// Takes everything, keeps the count.
class DiscardingOutput final : public std::streambuf {
public:
    std::uint64_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes += static_cast<std::uint64_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// Plays `day` once per iteration: the host built, run and torn down.
void playDay(benchmark::State& state, const Day& day, host::Account::Format format) {
    const auto loaded = host::ScenarioLoader::parse(scenarioText(day), std::string(day.name) + " day", ".");
    if (!loaded.scenario) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    host::HostApp::Options options;
    options.format = format;

    DiscardingOutput discarded;
    std::ostream out(&discarded);
    double cpu = 0;
    double simulated = 0;
    std::string failure;
    for (auto _ : state) {
        const double start = orvane::bench::processCpuSeconds();
        try {
            host::HostApp app(*loaded.scenario, out, options);
            app.run();
            simulated = app.elapsed();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        cpu += orvane::bench::processCpuSeconds() - start;
        if (!failure.empty() || !out) break;
    }
    if (failure.empty() && !out) failure = "the account could not be written";
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const double days = static_cast<double>(state.iterations());
    state.counters["day_cpu_s"] = cpu / days;
    state.counters["cpu_ms_per_sim_hour"] = cpu / days * 1000.0 / 24.0;
    state.counters["us_per_pass"] = cpu / days / (kMinutesOfDay * 60) * 1e6;
    state.counters["sim_hours"] = simulated / 3600.0;
    state.counters["account_MB"] = static_cast<double>(discarded.bytes) / days / 1e6;
    state.SetLabel(std::string(day.name) + " day: 86400 ranging passes, 5 beacons, " +
                   (format == host::Account::Format::json ? "--json" : "text") + " account discarded; CPU user+sys");
}

void BM_ShopperDay(benchmark::State& state) {
    playDay(state, shopperDay(), host::Account::Format::text);
}
void BM_CounterDay(benchmark::State& state) {
    playDay(state, counterDay(), host::Account::Format::text);
}
void BM_ShopperDayJson(benchmark::State& state) {
    playDay(state, shopperDay(), host::Account::Format::json);
}
// One place of N contents, each of its own campaign, entered once in the
// background: every content is scheduled as a notification and delivered.
// The host's recording centre looks each request up by its identifier and
// the kit's content lists look each content up by its uniq id, so the time
// grows linearly with N (the fitted complexity is reported).
std::string placeOfManyContents(int contents) {
    using json = nlohmann::ordered_json;
    json list = json::array();
    for (int i = 0; i < contents; ++i) {
        const std::string id = "c" + std::to_string(i);
        list.push_back({{"id", id}, {"title", "Offer " + id}, {"campaign", {{"id", "k" + id}}}});
    }
    const json scenario{
        {"name", "A place of many contents"},
        {"settings", {{"launchState", "background"}, {"provider", {{"latency", 0}}}}},
        {"catalogue", {{"places", {{{"placeId", "p"}, {"contents", list}}}}}},
        {"timeline",
         {{{"at", 1}, {"type", "places"}, {"places", {{{"id", "p"}}}}}, {{"at", 60}, {"type", "advance"}}}}};
    return scenario.dump() + "\n";
}

void BM_PlaceOfManyContents(benchmark::State& state) {
    const auto contents = static_cast<int>(state.range(0));
    const auto loaded = host::ScenarioLoader::parse(placeOfManyContents(contents), "many contents", ".");
    if (!loaded.scenario) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    DiscardingOutput discarded;
    std::ostream out(&discarded);
    std::string failure;
    for (auto _ : state) {
        try {
            host::HostApp app(*loaded.scenario, out, {});
            app.run();
        } catch (const std::exception& error) {
            failure = error.what();
            break;
        }
    }
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.SetComplexityN(state.range(0));
    state.counters["account_MB"] = static_cast<double>(discarded.bytes) / static_cast<double>(state.iterations()) / 1e6;
    state.SetLabel("one place of N contents entered once in the background");
}

BENCHMARK(BM_ShopperDay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterDay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopperDayJson)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceOfManyContents)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Complexity(benchmark::oN);

// The most contents a catalogue may hold.
constexpr int kCatalogueCap = 100000;

bool writeScenario(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) std::cerr << "bench_HostDayBench: cannot write " << path << "\n";
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    // --write-DAY-day=PATH writes that day as a scenario file and exits;
    // --write-many-contents=PATH the place of the catalogue's cap of contents.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        const std::string_view many = "--write-many-contents=";
        if (argument.rfind(many, 0) == 0) {
            return writeScenario(std::string(argument.substr(many.size())), placeOfManyContents(kCatalogueCap)) ? 0 : 1;
        }
        for (const Day& day : {shopperDay(), counterDay()}) {
            const std::string option = std::string("--write-") + day.name + "-day=";
            if (argument.rfind(option, 0) != 0) continue;
            return writeScenario(std::string(argument.substr(option.size())), scenarioText(day)) ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
