// Keeps the kit's log source paths true. A kit file that writes log lines
// names its source path once, in its anonymous namespace:
//   constexpr const char* kLogSource = "<its path from the repository root without extension>";
// and passes kLogSource to each line it writes. A file that writes a line on
// behalf of another file, under that file's path, names that path in a second
// constant kLogSource<Something>, listed in kOnBehalfSources below. A header
// that writes lines takes the source path from its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ORVANE_UNITY_ID {

#ifndef ORVANE_SOURCE_ROOT
#error "ORVANE_SOURCE_ROOT must name the repository root"
#endif

namespace {

namespace fs = std::filesystem;

// The folders of the kit's own sources, from the repository root.
const std::vector<std::string> kKitFolders{"common",          "connection", "provider",  "placedetection",
                                           "beacondetection", "actions",    "analytics", "platform"};

// A source path that a file passes for lines it writes on behalf of another
// file: the file, its constant's name and the path.
struct OnBehalfSource {
    // The path from the repository root, with extension, compared with the scanned path.
    std::string file;
    // The constant's full name, which starts with kLogSource.
    std::string constant;
    // The path the constant must hold, without extension.
    std::string path;
};

// Every second source path of the kit.
const std::vector<OnBehalfSource> kOnBehalfSources{
    // The nearby-place store's SQLite failure lines name the store with one e.
    {"analytics/VayloAnalytics/dao/TDNearbyPlaceeDao.cpp", "kLogSourceOfNearbyPlaceDao",
     "analytics/VayloAnalytics/dao/TDNearbyPlaceDao"},
};

// The text of a source file seen two ways, both of the same length: `code`
// without comments, and `bare` without comments and string contents (so that
// punctuation and names inside literals are not read as code).
struct Views {
    // Same length as the text, so a position found in one view indexes the other and the original.
    std::string code;
    std::string bare;
};

// The characters of a C++ identifier: letters, digits and underscore.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A single left-to-right pass. Comments are blanked in both views, but string and character
// contents only in bare. Newlines are never blanked, so line numbers still match the text.
Views views(const std::string& text) {
    Views v{text, text};
    // keepInCode leaves literal contents in code, so arguments can be read as they were written.
    auto blank = [&](std::size_t from, std::size_t to, bool keepInCode) {
        for (std::size_t k = from; k < to && k < text.size(); ++k) {
            if (text[k] == '\n') continue;
            v.bare[k] = ' ';
            if (!keepInCode) v.code[k] = ' ';
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '/' && next == '/') {
            const std::size_t end = text.find('\n', i);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            blank(i, stop, false);
            i = stop;
        } else if (c == '/' && next == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop, false);
            i = stop;
        } else if (c == '"' && i > 0 && text[i - 1] == 'R') {
            const std::size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
            const std::size_t end = text.find(close, open);
            const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
            // Blanks from after the opening quote to before the final quote, so both quotes stay
            // visible in bare.
            blank(i + 1, stop - 1, true);
            i = stop;
        } else if (c == '"' || (c == '\'' && (i == 0 || !isNameChar(text[i - 1])))) {
            std::size_t k = i + 1;
            while (k < text.size() && text[k] != c) k += text[k] == '\\' ? 2 : 1;
            blank(i + 1, k, true);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return v;
}

// The position of the bracket that closes the one at `open`, in `bare`.
std::size_t closing(const std::string& bare, std::size_t open) {
    // Counts all three bracket kinds together without matching kinds; run on bare, it ignores
    // brackets in strings and comments. Returns bare.size() if nothing closes.
    int depth = 0;
    for (std::size_t i = open; i < bare.size(); ++i) {
        if (bare[i] == '(' || bare[i] == '[' || bare[i] == '{') ++depth;
        if (bare[i] == ')' || bare[i] == ']' || bare[i] == '}') {
            if (--depth == 0) return i;
        }
    }
    return bare.size();
}

std::string trimmed(std::string text) {
    const auto blankChar = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blankChar));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blankChar).base(), text.end());
    return text;
}

// The arguments of the call whose '(' is at `open`, as written in `code`.
std::vector<std::string> arguments(const Views& v, std::size_t open) {
    // Splits at commas at depth zero in bare but takes the text from code. For the first fixture,
    // the comma in "a, b (" is blank in bare and the ones inside the braces are at depth 1, so the
    // call yields four arguments.
    std::vector<std::string> args;
    const std::size_t close = closing(v.bare, open);
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = v.bare[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            args.push_back(trimmed(v.code.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last argument has no comma after it; empty parentheses yield one empty string.
    args.push_back(trimmed(v.code.substr(start, close - start)));
    return args;
}

// Counts the newlines before position; lines start at 1.
int lineOf(const std::string& text, std::size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

// Reads `text` (a bare view) token by token; blanks before a token are skipped.
struct Cursor {
    // Reads the bare view, so tokens inside strings or comments are never matched.
    const std::string& text;
    std::size_t at;

    void skipBlanks() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    // Advances only on a match, so a failed take leaves the cursor where it was, after any blanks.
    bool take(std::string_view token) {
        skipBlanks();
        if (text.compare(at, token.size(), token) != 0) return false;
        at += token.size();
        return true;
    }
    // Returns an empty string if no name starts at the cursor.
    std::string name() {
        skipBlanks();
        const std::size_t start = at;
        while (at < text.size() && isNameChar(text[at])) ++at;
        return text.substr(start, at - start);
    }
};

// Whether the code just before `position` reads "constexpr const char*".
bool declaredAsSourcePath(const std::string& bare, std::size_t position) {
    // Looks back to the last ';', '{' or '}' and collapses whitespace, joining a '*' to the word
    // before it. So "constexpr const char *" and "constexpr const char*" both match.
    const std::size_t from = bare.find_last_of(";{}", position);
    std::string words;
    for (std::size_t i = from == std::string::npos ? 0 : from + 1; i < position; ++i) {
        const char c = bare[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            if (c == '*' && !words.empty() && words.back() == ' ') words.pop_back();
            words += c;
        }
    }
    return trimmed(words) == "constexpr const char*";
}

// A header's source argument must be a plain name, such as a parameter, not a literal or an
// expression.
bool isIdentifier(const std::string& text) {
    return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), isNameChar);
}

struct Scan {
    // Set once any debug, warning or error call is found; it requires kLogSource and lets the
    // full-tree test see which files log.
    bool logs = false;
    std::vector<std::string> problems;
};

// Checks one kit file, named by its path from the repository root.
Scan scanFile(const std::string& path, const std::string& text, const std::vector<OnBehalfSource>& onBehalf) {
    Scan scan;
    const Views v = views(text);
    const std::string ext = fs::path(path).extension().string();
    const bool header = ext == ".hpp" || ext == ".h";
    // The path without its extension: provider/OrvaneProvider/Moved.cpp gives
    // provider/OrvaneProvider/Moved.
    const std::string ownSource = (fs::path(path).parent_path() / fs::path(path).stem()).generic_string();
    auto problem = [&](std::size_t position, const std::string& what) {
        // Each problem reads path:line: text, so a failure points at its source line.
        scan.problems.push_back(path + ":" + std::to_string(lineOf(text, position)) + ": " + what);
    };

    // The names of the code, in order: anonymous namespaces, source path
    // constants and uses of the logger.
    std::vector<std::pair<std::size_t, std::size_t>> anonymous; // [open, close] of each
    struct Constant {
        std::size_t position;
        std::string name, value;
    };
    std::vector<Constant> constants;
    struct Use {
        std::size_t position;
        std::string member; // empty: the logger held under a name
        std::size_t open;   // the '(' of a member call
    };
    std::vector<Use> uses;
    // Visits only word starts: positions inside a word are skipped, and after handling a word, i
    // resumes at its end.
    for (std::size_t i = 0; i < v.bare.size(); ++i) {
        if (!isNameChar(v.bare[i]) || (i > 0 && isNameChar(v.bare[i - 1]))) continue;
        Cursor c{v.bare, i};
        const std::string word = c.name();
        const std::size_t afterWord = c.at;
        if (word == "namespace") {
            // Only "namespace {" is recorded; a named namespace has its name before the brace, so
            // take fails.
            if (c.take("{")) anonymous.emplace_back(c.at - 1, closing(v.bare, c.at - 1));
        } else if (word.rfind("kLogSource", 0) == 0 && declaredAsSourcePath(v.bare, i)) {
            if (c.take("=")) {
                c.skipBlanks();
                // In bare the literal's contents are blanks, so the next quote is the closing one;
                // the value is read from code between them.
                const std::size_t close = v.bare.find('"', c.at + 1);
                if (c.at < v.bare.size() && v.bare[c.at] == '"' && close != std::string::npos) {
                    Cursor end{v.bare, close + 1};
                    // Recorded only when the initialiser is a single literal directly followed by
                    // ';'.
                    if (end.take(";")) constants.push_back({i, word, v.code.substr(c.at + 1, close - c.at - 1)});
                }
            }
        } else if (word == "GlobalLogger" && c.take("::") && c.name() == "shared" && c.take("(") && c.take(")")) {
            if (c.take("{")) continue; // the logger's own definition
            if (!c.take(".")) {
                // No member access follows, so the logger is bound to a name or passed on.
                uses.push_back({i, "", 0});
                continue;
            }
            const std::string member = c.name();
            // Every member call is kept here; calls that do not log are skipped below.
            if (c.take("(")) uses.push_back({i, member, c.at - 1});
        }
        // Resumes right after the first word even if the cursor read further, so later names in
        // the same statement are still visited.
        i = afterWord - 1;
    }

    for (const auto& constant : constants) {
        // A header may define no kLogSource constant at all, whatever its place or value.
        if (header) {
            problem(constant.position,
                    "a header defines " + constant.name + ": it takes the source path from its caller");
            continue;
        }
        const bool inAnonymous = std::any_of(anonymous.begin(), anonymous.end(), [&](const auto& range) {
            // Strictly inside the braces of an anonymous namespace, which may itself sit inside a
            // named one.
            return constant.position > range.first && constant.position < range.second;
        });
        if (!inAnonymous) problem(constant.position, constant.name + " is not in the file's anonymous namespace");
        // kLogSource must hold the file's own path; any other such constant must match a listed
        // entry by file, name and value.
        if (constant.name == "kLogSource") {
            if (constant.value != ownSource) {
                problem(constant.position,
                        "kLogSource is \"" + constant.value + "\", the file is \"" + ownSource + "\"");
            }
            continue;
        }
        const bool listed = std::any_of(onBehalf.begin(), onBehalf.end(), [&](const OnBehalfSource& entry) {
            return entry.file == path && entry.constant == constant.name && entry.path == constant.value;
        });
        if (!listed) {
            problem(constant.position,
                    constant.name + " = \"" + constant.value + "\" is not a listed on-behalf source path");
        }
    }
    const auto named = [&](const std::string& name) {
        return std::count_if(constants.begin(), constants.end(), [&](const auto& c) { return c.name == name; });
    };
    if (named("kLogSource") > 1) problem(0, "kLogSource is defined more than once");

    for (const auto& use : uses) {
        if (use.member.empty()) {
            problem(use.position,
                    "holds the logger under a name: write GlobalLogger::shared().debug/warning/error(...)");
            continue;
        }
        // Other members, such as setMinimumLevel, are settings and take no source.
        if (use.member != "debug" && use.member != "warning" && use.member != "error") continue; // a setting
        scan.logs = true;
        const auto args = arguments(v, use.open);
        // A logging call has four arguments with the source second; any other count leaves the
        // source empty, and that is reported.
        const std::string file = args.size() == 4 ? args[1] : std::string();
        if (header) {
            // In a header the source must be a plain name that does not start with kLogSource,
            // like the file parameter in the fixture.
            if (!isIdentifier(file) || file.rfind("kLogSource", 0) == 0) {
                problem(use.position, "a header passes " + file + " as the source path: take it from the caller");
            }
            continue;
        }
        // In a .cpp file it must name a kLogSource constant defined in the same file; that
        // constant's value was checked above.
        if (file.rfind("kLogSource", 0) != 0 || named(file) == 0) {
            problem(use.position, "passes " + (file.empty() ? std::string("no source path") : file) +
                                      " as the source path: pass kLogSource");
        }
    }
    // Reported once per file, naming the path kLogSource should hold.
    if (!header && scan.logs && named("kLogSource") == 0) {
        problem(0, "writes log lines but does not define kLogSource = \"" + ownSource + "\"");
    }
    return scan;
}

std::string read(const fs::path& file) {
    // Binary mode keeps the bytes as they are on disk, so positions and line counts match the
    // file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct FixtureCase {
    const char* name;
    const char* path;
    const char* text;
    const char* expected; // a problem containing this text, or "" for none
};

// A separate on-behalf list, so the fixture cases do not depend on the real one.
const std::vector<OnBehalfSource> kFixtureOnBehalf{
    {"provider/OrvaneProvider/Good.cpp", "kLogSourceOfSorter", "provider/OrvaneProvider/Sorter"}};

// Each case is a whole file in a raw string. The first four must raise nothing despite commas and
// brackets inside strings, a commented-out call, the logger's own definition, a setting and a
// header's parameter; each later case must raise a problem containing its expected text.
const FixtureCase kFixtureCases[] = {
    {"a line with kLogSource", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace orvane {
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
} // namespace
void f(int id) {
    GlobalLogger::shared().debug([&] { return LogItems{"a, b (", std::to_string(id)}; }, kLogSource, "f()", __LINE__);
}
})cpp",
     ""},
    {"a listed line on behalf of another file", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
constexpr const char* kLogSourceOfSorter = "provider/OrvaneProvider/Sorter";
}
void f() { GlobalLogger::shared().warning([] { return LogItems{"x"}; }, kLogSourceOfSorter, "f()", 3); })cpp",
     ""},
    {"settings and comments only", "common/OrvaneCommon/Setup.cpp", R"cpp(
// GlobalLogger::shared().debug([] { return LogItems{"x"}; }, "elsewhere", "f()", 1);
GlobalLogger& GlobalLogger::shared() { static GlobalLogger logger; return logger; }
void g() { GlobalLogger::shared().setMinimumLevel(LogLevel::debug); auto s = "GlobalLogger::shared();"; })cpp",
     ""},
    {"a header taking the caller's path", "common/OrvaneCommon/Reader.hpp", R"cpp(
template <typename P> void read(std::string_view file) {
    GlobalLogger::shared().warning([&] { return LogItems{"refused"}; }, file, "read()", 1);
})cpp",
     ""},
    {"kLogSource of another path", "provider/OrvaneProvider/Moved.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Old"; }
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1); })cpp",
     "kLogSource is \"provider/OrvaneProvider/Old\", the file is \"provider/OrvaneProvider/Moved\""},
    {"a line without kLogSource", "beacondetection/OrvaneBeaconDetection/Old.cpp", R"cpp(
namespace { constexpr const char* kFile = "beacondetection/OrvaneBeaconDetection/Old"; }
void f() { GlobalLogger::shared().error([] { return LogItems{"x"}; }, kFile, "f()", 1); })cpp",
     "does not define kLogSource"},
    {"a bare path beside kLogSource", "provider/OrvaneProvider/Bare.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Bare"; }
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, "provider/OrvaneProvider/Bare", "f()", 1); })cpp",
     "passes \"provider/OrvaneProvider/Bare\" as the source path"},
    {"kLogSource outside the anonymous namespace", "provider/OrvaneProvider/Open.cpp", R"cpp(
namespace orvane {
constexpr const char* kLogSource = "provider/OrvaneProvider/Open";
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1); }
})cpp",
     "kLogSource is not in the file's anonymous namespace"},
    {"the logger held under a name", "provider/OrvaneProvider/Held.cpp", R"cpp(
namespace { constexpr const char* kLogSource = "provider/OrvaneProvider/Held"; }
void f() {
    auto& logger = GlobalLogger::shared();
    logger.debug([] { return LogItems{"x"}; }, kLogSource, "f()", 1);
})cpp",
     "holds the logger under a name"},
    {"an unlisted second path", "provider/OrvaneProvider/Good.cpp", R"cpp(
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/Good";
constexpr const char* kLogSourceOfMerger = "placedetection/OrvaneDetection/Merger";
}
void f() { GlobalLogger::shared().debug([] { return LogItems{"x"}; }, kLogSourceOfMerger, "f()", 1); })cpp",
     "kLogSourceOfMerger = \"placedetection/OrvaneDetection/Merger\" is not a listed on-behalf source path"},
    {"a header with its own path", "common/OrvaneCommon/Reader.hpp", R"cpp(
inline void read() {
    GlobalLogger::shared().warning([] { return LogItems{"x"}; }, "common/OrvaneCommon/Reader", "read()", 1);
})cpp",
     "a header passes \"common/OrvaneCommon/Reader\" as the source path"},
};

TEST(LogSourceTest, TheRulesCatchEachKindOfFault) {
    for (const auto& c : kFixtureCases) {
        SCOPED_TRACE(c.name);
        const Scan scan = scanFile(c.path, c.text, kFixtureOnBehalf);
        // An empty expected text means the fixture must raise no problem at all.
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(scan.problems.empty()) << ::testing::PrintToString(scan.problems);
        } else {
            const bool found = std::any_of(scan.problems.begin(), scan.problems.end(), [&](const std::string& p) {
                return p.find(c.expected) != std::string::npos;
            });
            EXPECT_TRUE(found) << ::testing::PrintToString(scan.problems);
        }
    }
}

TEST(LogSourceTest, EveryKitFileThatLogsNamesItsOwnPath) {
    const fs::path root(ORVANE_SOURCE_ROOT);
    std::vector<std::string> problems;
    std::set<std::string> logging;
    for (const auto& folder : kKitFolders) {
        // A missing folder stops the test, so a renamed folder cannot pass by reading nothing.
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
            // Relative and with forward slashes, the same form as the kLogSource values and the
            // listed files.
            const std::string path = fs::relative(entry.path(), root).generic_string();
            const Scan scan = scanFile(path, read(entry.path()), kOnBehalfSources);
            problems.insert(problems.end(), scan.problems.begin(), scan.problems.end());
            if (scan.logs) logging.insert(path);
        }
    }
    // Problems from all files are printed together in one failure.
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // The scan sees the kit's lines at all.
    EXPECT_TRUE(logging.contains("provider/OrvaneProvider/PlaceContentResolver.cpp"))
        << ::testing::PrintToString(logging);
    EXPECT_TRUE(logging.contains("connection/VayloConnection/ServerTimeProvider.cpp"))
        << ::testing::PrintToString(logging);
    // A listed file must still write lines, so an entry that no longer applies fails.
    for (const auto& entry : kOnBehalfSources) {
        EXPECT_TRUE(logging.contains(entry.file)) << entry.file << " is listed but writes no line";
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
