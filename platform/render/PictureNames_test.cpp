// Walks the system's source folders for the picture names its code writes out and checks that
// each one is a picture: a file in resources/images or a line of the picture table. A name is
// found where it is a string literal passed as the picture argument of a call that takes a
// picture name (kPictureCalls). A name built as a literal prefix followed by something else
// ("top_corner" + number) is checked for the values kFormedNames lists for that prefix; a
// prefix not listed there fails the test, so a new one gets its values. Names held in
// variables or built from them (the guide pages' prefixes) are not followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/render/Image.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Calls and the positions of their picture-name arguments.
const std::map<std::string, std::vector<size_t>> kPictureCalls = {
    {"Image::named", {0}},
    {"setImage", {0}},
    {"setBackgroundImage", {0}},
    {"setHighlightedImage", {0}},
    {"navButton", {0, 1}},   // directory/HomePlayViewController:
                             // normal and selected picture
    {"makeButton", {2, 3}},  // core/util/AlertView: normal and highlighted background
};

// Prefixes that the code completes with a number, and every value it forms.
const std::map<std::string, std::vector<std::string>> kFormedNames = {
    {"top_corner", {"1", "2", "3"}},  // the rank marks of the first three rooms
};

const char* const kFolders[] = {"core",    "directory", "market", "liveaudio", "app",
                                "account", "messages",  "quotes", "room"};

// The text with comments blanked out (line breaks kept), string literals untouched.
std::string withoutComments(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            if (quote == '"' && i > 0 && s[i - 1] == 'R') {  // R"delim( ... )delim"
                const size_t open = s.find('(', i);
                const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
                i = s.find(close, open);
                if (i == std::string::npos) break;
                i += close.size() - 1;
                continue;
            }
            for (++i; i < s.size() && s[i] != quote; ++i)
                if (s[i] == '\\') ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(s.find("*/", i + 2), s.size() - 2) + 2;
            for (; i < end; ++i)
                if (s[i] != '\n') out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The arguments of a call whose '(' is at `open`, split at the commas of its own level.
std::vector<std::string> arguments(const std::string& s, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = open + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
            args.back() += s.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0) break;
        }
        if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return args;
}

struct Use {
    std::string where;  // file:line
    std::string name;   // the whole name, or the prefix of a formed one
    bool formed = false;
    size_t offset = 0;  // in the file
};

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Picture names in one file's code, in the file's order.
std::vector<Use> usesIn(const fs::path& file, const std::string& relative) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = withoutComments(text.str());
    // A whole literal, or a literal that something is added to.
    static const std::regex literal(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*(\+)?)re");
    std::vector<Use> uses;
    for (const auto& [function, positions] : kPictureCalls) {
        for (size_t at = code.find(function); at != std::string::npos;
             at = code.find(function, at + 1)) {
            size_t open = at + function.size();
            while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open])))
                ++open;
            if ((at > 0 && identifierChar(code[at - 1])) || open >= code.size() ||
                code[open] != '(')
                continue;
            const auto args = arguments(code, open);
            const auto line = 1 + std::count(code.begin(), code.begin() + long(at), '\n');
            for (size_t index : positions) {
                std::smatch m;
                if (index >= args.size() || !std::regex_search(args[index], m, literal)) continue;
                const bool formed = m[2].matched;
                if (!formed && m.suffix().str().find_first_not_of(" \t\n") != std::string::npos)
                    continue;  // a literal that is only part of the argument
                if (m[1].str().empty() && !formed) continue;  // clears the picture
                uses.push_back(
                    {relative + ":" + std::to_string(line), m[1].str(), formed, at + index});
            }
        }
    }
    std::sort(uses.begin(), uses.end(),
              [](const Use& a, const Use& b) { return a.offset < b.offset; });
    return uses;
}

TEST(PictureNames, EveryNameTheCodeUsesIsAPicture) {
    const fs::path root = FL_SOURCE_DIR;
    std::vector<Use> uses;
    for (const char* folder : kFolders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string file = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") ||
                file.ends_with("_test.cpp") || file.ends_with("_test.h"))
                continue;
            for (auto& use : usesIn(entry.path(), fs::relative(entry.path(), root).string()))
                uses.push_back(std::move(use));
        }
    }
    // The walk finds what it should (a broken scan would pass silently otherwise).
    ASSERT_GT(uses.size(), 40u);
    auto found = [&](const std::string& name, bool formed) {
        return std::any_of(uses.begin(), uses.end(),
                           [&](const Use& u) { return u.name == name && u.formed == formed; });
    };
    EXPECT_TRUE(found("live_check", false));
    EXPECT_TRUE(found("live_sort_press", false));
    EXPECT_TRUE(found("alert_left_press.png", false));
    EXPECT_TRUE(found("top_corner", true));

    for (const Use& use : uses) {
        std::vector<std::string> names{use.name};
        if (use.formed) {
            auto values = kFormedNames.find(use.name);
            if (values == kFormedNames.end()) {
                ADD_FAILURE() << use.where << ": a picture name is formed from \"" << use.name
                              << "\" + ...; list the values the code forms in kFormedNames";
                continue;
            }
            names.clear();
            for (const auto& v : values->second) names.push_back(use.name + v);
        }
        for (const auto& name : names)
            EXPECT_FALSE(Image::named(name)->isPlaceholder())
                << use.where << ": \"" << name
                << "\" is neither a picture file in resources/images nor listed in "
                   "resources/images/pictures.txt";
    }
}

TEST(PictureNames, TheWalkReadsLiteralsAndSkipsCommentsAndVariables) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("picture_names_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    std::ofstream(dir / "Sample.cpp")
        << "void f() {\n"
           "    a->setImage(\"one\");\n"
           "    // b->setImage(\"commented\");\n"
           "    /* c->setImage(\"blocked\"); */ d->setBackgroundImage(\"two.png\", State);\n"
           "    e->setImage(name);\n"
           "    e->setImage(prefix + \"start_btn\");\n"
           "    e->setImage(\"\");\n"
           "    g->setImage(\"top_corner\" + std::to_string(i + 1));\n"
           "    auto p = platform::Image::named(\"three\")->size();\n"
           "    navButton(\"four\", \"five\", \"标题\");\n"
           "    makeButton(0, x, \"six\", \"seven\", title);\n"
           "    h->setText(\"not a picture\");\n"
           "    k->setImage(f(\"nested\", 2));\n"
           "}\n";
    const auto uses = usesIn(dir / "Sample.cpp", "Sample.cpp");
    fs::remove_all(dir);
    std::vector<std::string> got;
    for (const auto& u : uses) got.push_back(u.where + " " + u.name + (u.formed ? " +" : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"Sample.cpp:2 one", "Sample.cpp:4 two.png",
                                             "Sample.cpp:8 top_corner +", "Sample.cpp:9 three",
                                             "Sample.cpp:10 four", "Sample.cpp:10 five",
                                             "Sample.cpp:11 six", "Sample.cpp:11 seven"}));
}

}  // namespace
}  // namespace platform
